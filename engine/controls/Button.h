#pragma once
// A clickable button: listeners run in the order they were added when it is pressed. A
// disabled button, or one whose node is inactive, ignores presses.
#include <cstddef>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace zorvan::engine {

class ButtonClickedEvent {
public:
    using Listener = std::function<void()>;

    void AddListener(Listener listener) { event.Add(std::move(listener)); }
    void RemoveAllListeners() { event.Clear(); }
    size_t ListenerCount() const { return event.Count(); }
    void Invoke() { event.Invoke(); }

private:
    Event<> event;
};

class Button : public Component {
public:
    Button() = default;
    // A copy (prefab instantiation) keeps no listeners: they belong to whoever added them.
    Button(const Button& other) : Component(other) {}

    ButtonClickedEvent& OnClick() { return onClick; }
    // What a click does: the listeners run, unless the button cannot be clicked now.
    void Press();

private:
    ButtonClickedEvent onClick;
};

}  // namespace zorvan::engine
