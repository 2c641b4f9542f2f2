#pragma once
// Sits on the toggle of a dropdown's option row. Every row the dropdown clones from its
// template carries one: on its first frames it registers the row's toggle with the
// controller, once the dropdown has filled the row's label (a frame or more after the row
// was made; up to four tries), and it unregisters when the row goes.
#include "engine/core/Component.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "src/lists/MultiSelectEventTool.h"

namespace zorvan {

class MultiSelectDropdownToggleTool : public engine::Component {
public:
    static constexpr int RegisterAttempts = 4;

    MultiSelectDropdownToggleTool() = default;
    // Rows cloned from the template keep the controller and dropdown; nothing else.
    MultiSelectDropdownToggleTool(const MultiSelectDropdownToggleTool& other);

    void Configure(MultiSelectEventTool* controller, engine::Dropdown* dropdown);
    void TryRegister();
    void Unregister();
    void StopRegisterRetry();
    void ResolveReferences();
    bool IsTemplateToggle() const;
    bool Registered() const { return registered; }
    MultiSelectEventTool* Controller() const { return multiSelectEventTool.Get(); }

    void OnEnable() override { TryRegister(); }
    void OnDisable() override;
    void OnDestroy() override { Unregister(); }
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    engine::Task RegisterSoon();

    engine::Ref<MultiSelectEventTool> multiSelectEventTool;
    engine::Ref<engine::Toggle> multiSelectToggle;
    engine::Ref<engine::Dropdown> multiSelectDropdown;
    bool registered = false;
    engine::TaskHandle registerRetry;
};

}  // namespace zorvan
