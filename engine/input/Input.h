#pragma once
// What the player's fingers, mouse and keys do this frame. Tests and the scripted input player
// write it; game code and the event system read it. Touches last one frame: whoever feeds
// them sets them again every frame. Mouse and keys keep their state until changed; the
// down/up edges compare with the state at the end of the previous frame.
#include <cstdint>
#include <span>

#include "engine/core/Vector.h"

namespace zorvan::engine {

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode : int32_t { None = 0, Escape = 27 };

namespace Input {

inline constexpr int MouseButtonCount = 3;
inline constexpr int MaxTouches = 10;

int TouchCount();
// Throws std::out_of_range for an index outside 0..TouchCount()-1.
Touch GetTouch(int index);
Vector3 MousePosition();
// True once the mouse was fed (position or button) since the last reset: a touch-only device
// has none.
bool MousePresent();
// Buttons 0 (left), 1 (right), 2 (middle); any other number is never pressed.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);

// Feeding side. Throws std::invalid_argument for more than MaxTouches touches, a non-finite
// position or delta, or a phase outside the enumeration.
void SetTouches(std::span<const Touch> touches);
// Throws std::invalid_argument for a non-finite position.
void SetMousePosition(Vector2 position);
void SetMouseButton(int button, bool held);
void SetKey(KeyCode key, bool held);
// Nothing touched, pressed or held; called when the engine instance tears down.
void Reset();

}  // namespace Input
}  // namespace zorvan::engine
