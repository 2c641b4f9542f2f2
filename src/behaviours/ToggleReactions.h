#pragma once
// Components that react to the platform toggle on their own node: show or hide objects,
// recolour graphics or a label. Each listens from its start.
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace zorvan {

// Shows Object while the toggle is on.
class ToggleChange_BottomUI final : public engine::Component {
public:
    ToggleChange_BottomUI() = default;
    ToggleChange_BottomUI(const ToggleChange_BottomUI& other) : Component(other), Object(other.Object) {}

    engine::Ref<engine::Node> Object;

    void Start() override;
};

// Each object is shown when the toggle's state equals its flag, hidden otherwise.
class ToggleChange_BottomUIs final : public engine::Component {
public:
    ToggleChange_BottomUIs() = default;
    ToggleChange_BottomUIs(const ToggleChange_BottomUIs& other) : Component(other), Objects(other.Objects) {}

    std::vector<std::pair<engine::Ref<engine::Node>, bool>> Objects;

    void Start() override;
};

class ToggleColorChange final : public engine::Component {
public:
    ToggleColorChange() = default;
    ToggleColorChange(const ToggleColorChange& other) : Component(other), on(other.on), off(other.off), gs(other.gs) {}

    engine::Color on = engine::Color::White();
    engine::Color off = engine::Color::White();
    std::vector<engine::Ref<engine::Graphic>> gs;

    void Notify(bool isOn);
    void Start() override;
};

class ToggleTextChange final : public engine::Component {
public:
    ToggleTextChange() = default;
    ToggleTextChange(const ToggleTextChange& other)
        : Component(other), on(other.on), off(other.off), text(other.text) {}

    engine::Color on{0, 0, 0, 0};
    engine::Color off{0, 0, 0, 0};
    engine::Ref<engine::Text> text;

    void Start() override;
};

}  // namespace zorvan
