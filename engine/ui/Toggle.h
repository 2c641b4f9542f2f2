#pragma once
// An on/off switch. A click flips it; listeners hear every change of state in the order they
// were added, except changes made without notify. The graphic (a check mark) is shown while
// on. A toggle that is not active and enabled, or not interactable, ignores clicks.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace zorvan::engine {

class Toggle : public Component, public IPointerClickHandler {
public:
    class ToggleEvent {
    public:
        using Listener = std::function<void(bool)>;
        using Token = Event<bool>::Token;
        Token AddListener(Listener listener) { return event.Add(std::move(listener)); }
        void RemoveListener(Token token) { event.Remove(token); }
        void RemoveAllListeners() { event.Clear(); }
        size_t ListenerCount() const { return event.Count(); }
        void Invoke(bool value) { event.Invoke(value); }

    private:
        Event<bool> event;
    };

    Toggle() = default;
    // A copy keeps no listeners: they belong to whoever added them.
    Toggle(const Toggle& other)
        : Component(other), isOn(other.isOn), interactable(other.interactable), graphic(other.graphic) {}

    bool IsOn() const { return isOn; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    Graphic* GetGraphic() const { return graphic.Get(); }
    void SetGraphic(Graphic* value);
    ToggleEvent& OnValueChanged() { return onValueChanged; }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnEnable() override { ShowGraphic(); }
    void VisitFields(FieldVisitor& visitor) override;

private:
    void ShowGraphic();

    bool isOn = false;
    bool interactable = true;
    Ref<Graphic> graphic;
    ToggleEvent onValueChanged;
};

}  // namespace zorvan::engine
