/*
 * Binds one row's toggle to its controller and takes it out again. OnEnable and Configure both
 * lead to TryRegister, which runs at most one RegisterSoon task at a time; that task repeats its
 * attempt over several frames until RegisterToggle accepts the row. Disabling stops the task
 * before it unregisters, so no later attempt can bind a disabled row.
 */
#include "src/lists/MultiSelectDropdownToggleTool.h"

#include "engine/core/Node.h"

namespace zorvan {

using namespace engine;

// The toggle reference is left out so that a clone looks up the toggle on its own node instead of
// registering the one it was copied from.
MultiSelectDropdownToggleTool::MultiSelectDropdownToggleTool(const MultiSelectDropdownToggleTool& other)
    : Component(other), multiSelectEventTool(other.multiSelectEventTool), multiSelectDropdown(other.multiSelectDropdown) {}

// Replaces only dead references, so configured ones win. The dropdown comes last because it may be
// taken from the controller found just before.
void MultiSelectDropdownToggleTool::ResolveReferences() {
    if (!multiSelectToggle.Alive()) multiSelectToggle = GetComponent<Toggle>();
    if (!multiSelectEventTool.Alive()) {
        MultiSelectEventTool* c = GetNode()->GetComponentInParent<MultiSelectEventTool>();
        multiSelectEventTool = c ? c : MultiSelectEventTool::FindFor(multiSelectDropdown.Get());
    }
    if (!multiSelectDropdown.Alive())
        if (MultiSelectEventTool* c = multiSelectEventTool.Get()) multiSelectDropdown = c->Dropdown();
}

bool MultiSelectDropdownToggleTool::IsTemplateToggle() const {
    const Dropdown* dropdown = multiSelectDropdown.Get();
    const RectTransform* templ = dropdown ? dropdown->Template() : nullptr;
    return templ && GetNode()->IsChildOf(templ->GetNode());
}

void MultiSelectDropdownToggleTool::Configure(MultiSelectEventTool* controller, Dropdown* dropdown) {
    // Must run before the assignment below: Unregister goes through the stored reference, and the
    // old controller would otherwise keep its binding.
    if (multiSelectEventTool.Get() && multiSelectEventTool.Get() != controller) Unregister();
    multiSelectEventTool = controller;
    multiSelectDropdown = dropdown;
    ResolveReferences();
    if (IsActiveAndEnabled()) TryRegister();
}

void MultiSelectDropdownToggleTool::TryRegister() {
    ResolveReferences();
    if (registered || !multiSelectEventTool.Alive() || !multiSelectToggle.Alive() || IsTemplateToggle() ||
        registerRetry.IsRunning() || !IsActiveAndEnabled())
        return;
    registerRetry = StartTask(this, RegisterSoon());
}

Task MultiSelectDropdownToggleTool::RegisterSoon() {
    co_await NextFrame();
    // The dropdown fills the row's label a frame or more after making the row.
    for (int attempt = 0; attempt < RegisterAttempts; ++attempt) {
        // Looked up again on each attempt, since objects can appear or die between frames.
        ResolveReferences();
        if (IsTemplateToggle()) co_return;
        MultiSelectEventTool* controller = multiSelectEventTool.Get();
        Toggle* toggle = multiSelectToggle.Get();
        if (controller && toggle) {
            const std::string label = MultiSelectEventTool::LabelText(*toggle);
            if (!label.empty() && label != MultiSelectEventTool::PlaceholderLabel)
                registered = controller->RegisterToggle(toggle);
        }
        if (registered) co_return;
        co_await NextFrame();
    }
}

void MultiSelectDropdownToggleTool::StopRegisterRetry() {
    StopTask(registerRetry);
    registerRetry = {};
}

void MultiSelectDropdownToggleTool::Unregister() {
    if (registered)
        if (MultiSelectEventTool* c = multiSelectEventTool.Get()) c->UnregisterToggle(multiSelectToggle.Get());
    registered = false;
}

void MultiSelectDropdownToggleTool::OnDisable() {
    StopRegisterRetry();
    Unregister();
}

void MultiSelectDropdownToggleTool::VisitFields(FieldVisitor& visitor) {
    visitor.Field("multiSelectEventTool", multiSelectEventTool);
    visitor.Field("multiSelectDropdown", multiSelectDropdown);
}

}  // namespace zorvan
