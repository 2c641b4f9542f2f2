#pragma once
// Reports every enable (true) and disable or deactivation (false) of itself.
#include <functional>

#include "engine/core/Component.h"

namespace zorvan {

class ObjectActiveListener final : public engine::Component {
public:
    ObjectActiveListener() = default;
    ObjectActiveListener(const ObjectActiveListener& other) : Component(other) {}

    std::function<void(bool)> enableEvent;

    void ListenEnableDisableEvent(std::function<void(bool)> a) { enableEvent = std::move(a); }
    void OnEnable() override {
        if (enableEvent) enableEvent(true);
    }
    void OnDisable() override {
        if (enableEvent) enableEvent(false);
    }
};

namespace _ObjectActiveListener {

// The listener on the object (added when missing) now reports to `active`.
ObjectActiveListener* ListenActiveEvent(engine::Node* obj, std::function<void(bool)> active);

}  // namespace _ObjectActiveListener
}  // namespace zorvan
