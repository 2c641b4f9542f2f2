#pragma once
// The demo canvas's input widgets: a joystick and a press-and-hold button, both driven by a
// scripted finger, and a frame-animated sprite. When the script has played it logs what the
// joystick reported (its eight-way directions) and how often the button repeated.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/input/InputPlayer.h"
#include "engine/render2d/Sprite.h"
#include "engine/render2d/Texture2D.h"

namespace zorvan::engine {
class Node;
}

namespace zorvan::demo {

class DemoBehaviours {
public:
    explicit DemoBehaviours(engine::Node* canvas);
    DemoBehaviours(const DemoBehaviours&) = delete;
    DemoBehaviours& operator=(const DemoBehaviours&) = delete;

    // Once a frame; logs the results when the script has ended.
    void Tick();
    bool Done() const { return done; }

private:
    void BuildJoystick(engine::Node* canvas);
    void BuildButton(engine::Node* canvas);
    void BuildWalker();
    void Report();

    engine::InputPlayer script;
    engine::Vector2 ringCentre, buttonCentre;
    std::vector<engine::Vector2Int> directions;
    int repeats = 0;
    int framesShown = 0;
    int framesAfterScript = 0;
    bool done = false;
    std::unique_ptr<engine::Texture2D> walkTexture;
    std::vector<std::shared_ptr<engine::Sprite>> walkFrames;
};

}  // namespace zorvan::demo
