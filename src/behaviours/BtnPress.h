#pragma once
// A press-and-hold button: while the pointer is down on the node, `press` repeats every
// gapMills ms (the first repeat gapMills after the press), each with a short scale punch.
// Repeats are timed on the real-time clock, which never jumps with the wall clock.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"

namespace zorvan {

class BtnPress final : public engine::Component {
public:
    BtnPress() = default;
    BtnPress(const BtnPress& other) : Component(other), gapMills(other.gapMills) {}

    void OnPressStart(std::function<void()> action, int64_t gap);
    void OnPreeDown(std::function<void()> a) { down = std::move(a); }
    void OnPreeUp(std::function<void()> a) { up = std::move(a); }
    void OnPressCancel(std::function<void()> a) { cancel = std::move(a); }
    // Ends the repeats of the current press without a release notice.
    void PressOff() { onpree = false; }
    bool Pressed() const { return onpree; }

    void Start() override;
    void Update() override;

private:
    void Down();
    void Release();

    std::function<void()> press, up, down, cancel;
    int64_t gapMills = 0;
    bool onpree = false;
    bool havePress = false;
    engine::Vector3 oldScale{1, 1, 1};
    int64_t last = 0;
};

}  // namespace zorvan
