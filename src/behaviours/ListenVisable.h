#pragma once
// Reports when the object's renderer comes into or leaves the camera's view.
#include <functional>

#include "engine/core/Component.h"

namespace zorvan {

class ListenVisable final : public engine::Component {
public:
    ListenVisable() = default;
    ListenVisable(const ListenVisable& other) : Component(other) {}

    std::function<void()> onVisable;
    std::function<void()> onInvisable;

    void OnBecameVisible() override {
        if (onVisable) onVisable();
    }
    void OnBecameInvisible() override {
        if (onInvisable) onInvisable();
    }
};

}  // namespace zorvan
