/*
 * Keeps three things in step: the list of selected texts, the checks on the bound toggles and the
 * subscribers. A click enters at OnToggleChanged and edits the list; the list's change event then
 * leads through OnValuesChanged to a refresh of the toggles and one notification. Bulk edits set
 * the shared `applying` flag, which silences that path, and then refresh and notify once at the
 * end. Enabled controllers are also kept in a static list, through which a row can find the one
 * for its dropdown.
 */
#include "src/lists/MultiSelectEventTool.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "src/lists/MultiSelectDropdownToggleTool.h"

namespace zorvan {

using namespace engine;

namespace {

// Entries are in the order of enabling and may refer to destroyed controllers, so check each
// before use.
std::vector<Ref<MultiSelectEventTool>>& activeControllers() {
    static std::vector<Ref<MultiSelectEventTool>> controllers;
    return controllers;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Marks the controller as changing toggles or values itself, also when that throws.
struct Applying {
    explicit Applying(bool& flag) : flag(flag), before(flag) { flag = true; }
    // Puts back the earlier value instead of false, so the end of an inner guard does not lift an
    // outer one.
    ~Applying() { flag = before; }
    bool& flag;
    bool before;
};

}  // namespace

MultiSelectEventTool::MultiSelectEventTool(const MultiSelectEventTool& other)
    : Component(other),
      selectAllIndex(other.selectAllIndex),
      selectAllText(other.selectAllText),
      enableSelectAllOption(other.enableSelectAllOption),
      enableSelectNoneOption(other.enableSelectNoneOption),
      multiSelectDropdown(other.multiSelectDropdown) {}

std::string MultiSelectEventTool::LabelText(const Toggle& toggle) {
    const Node* node = toggle.GetNode();
    if (!node) return {};
    for (int i = 0; i < node->ChildCount(); ++i) {
        const Node* child = node->Child(i);
        if (child->Name() == "Label")
            if (const Text* t = child->GetComponent<Text>()) return t->GetText();
    }
    for (int i = 0; i < node->ChildCount(); ++i)
        if (const Text* t = node->Child(i)->GetComponentInChildren<Text>(true)) return t->GetText();
    return {};
}

// Searches only when the reference is dead: first the own node, then below it, then above it.
engine::Dropdown* MultiSelectEventTool::ResolveDropdown() {
    if (!multiSelectDropdown.Alive()) {
        const Node* node = GetNode();
        engine::Dropdown* found = node->GetComponent<engine::Dropdown>();
        if (!found) found = node->GetComponentInChildren<engine::Dropdown>(true);
        if (!found) found = node->GetComponentInParent<engine::Dropdown>();
        multiSelectDropdown = found;
    }
    return multiSelectDropdown.Get();
}

void MultiSelectEventTool::Awake() { ResolveDropdown(); }

void MultiSelectEventTool::OnEnable() {
    auto& controllers = activeControllers();
    if (std::none_of(controllers.begin(), controllers.end(), [this](const auto& c) { return c.Get() == this; }))
        controllers.emplace_back(this);
    Attach();
    engine::Dropdown* dropdown = ResolveDropdown();
    if (dropdown) {
        if (Text* caption = dropdown->CaptionText()) caption->SetText(Caption);
        RectTransform* templ = dropdown->Template();
        Toggle* rowToggle = templ ? templ->GetNode()->GetComponentInChildren<Toggle>(true) : nullptr;
        if (rowToggle) {
            Node* row = rowToggle->GetNode();
            auto* tool = row->GetComponent<MultiSelectDropdownToggleTool>();
            // The tool is put on the template's row, so rows cloned later bring it along, with
            // this controller and dropdown already set by its copy constructor.
            if (!tool) tool = row->AddComponent<MultiSelectDropdownToggleTool>();
            tool->Configure(this, dropdown);
        }
    }
    RefreshToggles();
}

// Only ends the lookup through FindFor. Bindings and the subscription to the values stay until
// OnDestroy, so a change to the list still reaches subscribers while the controller is disabled.
void MultiSelectEventTool::OnDisable() {
    std::erase_if(activeControllers(), [this](const auto& c) { return !c.Alive() || c.Get() == this; });
}

void MultiSelectEventTool::OnDestroy() {
    UnbindAll();
    Detach();
    OnDisable();
    selectionChanged.Clear();
}

MultiSelectEventTool* MultiSelectEventTool::FindFor(const engine::Dropdown* dropdown) {
    if (!dropdown) return nullptr;
    auto& controllers = activeControllers();
    // Runs backwards so that erasing a dead entry does not shift those still to be visited. It
    // also means that the controller enabled last wins when two share a dropdown.
    for (size_t i = controllers.size(); i-- > 0;) {
        MultiSelectEventTool* c = controllers[i].Get();
        if (!c) {
            controllers.erase(controllers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (c->IsActiveAndEnabled() && c->multiSelectDropdown.Get() == dropdown) return c;
    }
    return nullptr;
}

void MultiSelectEventTool::Attach() {
    if (!selectedValues) selectedValues = std::make_shared<Selection>();
    lookValuesRef = selectedValues;
    // OnEnable comes here each time; a second subscription would notify twice for one change.
    if (valuesAttached) return;
    // The listener captures a bare `this`, and the list is shared and can outlive the controller,
    // so Detach has to run before the controller dies.
    valuesToken = selectedValues->myListChangedEvent.Add([this](bool, const std::string&) { OnValuesChanged(); });
    valuesAttached = true;
}

void MultiSelectEventTool::Detach() {
    if (valuesAttached && selectedValues) selectedValues->myListChangedEvent.Remove(valuesToken);
    valuesAttached = false;
    valuesToken = 0;
}

// Null stands for a new empty list, and passing the current list again does nothing, not even
// notify. Detach must come before the swap, because the token belongs to the old list.
void MultiSelectEventTool::SetMyValues(std::shared_ptr<Selection> values) {
    if (!values) values = std::make_shared<Selection>();
    if (values == selectedValues) return;
    Detach();
    selectedValues = std::move(values);
    Attach();
    RefreshToggles();
    Raise();
}

// The two fixed words match anywhere in the text, so an option such as "全部商品" also counts as
// select-all and is no value of its own.
bool MultiSelectEventTool::IsSelectAllText(const std::string& text) const {
    return text == selectAllText || Contains(text, "全选") || Contains(text, "全部");
}

bool MultiSelectEventTool::IsSelectNoneText(const std::string& text) const { return Contains(text, "不选"); }

// selectAllIndex is only a hint and counts if the option there has a select-all text. With index 0
// and the options "A", "全选", the check on "A" fails and the search returns 1. The result is -1
// when the feature is off or nothing matches.
int MultiSelectEventTool::SelectAllSearch() const {
    const engine::Dropdown* dropdown = multiSelectDropdown.Get();
    if (!enableSelectAllOption || !dropdown || dropdown->Options().empty()) return -1;
    const auto& options = dropdown->Options();
    if (selectAllIndex >= 0 && selectAllIndex < static_cast<int>(options.size()) &&
        IsSelectAllText(options[static_cast<size_t>(selectAllIndex)].text))
        return selectAllIndex;
    for (size_t i = 0; i < options.size(); ++i)
        if (IsSelectAllText(options[i].text)) return static_cast<int>(i);
    return -1;
}

// Lists the real choices in option order, without special rows, blanks, placeholders and repeats:
// "全选", "不选", "A", "B", "A" gives "A", "B".
std::vector<std::string> MultiSelectEventTool::OptionValues() const {
    std::vector<std::string> values;
    const engine::Dropdown* dropdown = multiSelectDropdown.Get();
    if (!dropdown) return values;
    const int skip = SelectAllSearch();
    const auto& options = dropdown->Options();
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& t = options[i].text;
        if (static_cast<int>(i) == skip || t.empty() || t == PlaceholderLabel || IsSelectAllText(t) ||
            IsSelectNoneText(t) || std::find(values.begin(), values.end(), t) != values.end())
            continue;
        values.push_back(t);
    }
    return values;
}

bool MultiSelectEventTool::AreAllOptionsSelected() const {
    const auto values = OptionValues();
    // all_of is true for an empty range, so without this test the select-all row would be checked
    // when there is nothing to select.
    return !values.empty() &&
           std::all_of(values.begin(), values.end(), [this](const std::string& v) { return selectedValues->Contains(v); });
}

// False means that the row has no usable label yet, and the row's tool then tries again on a later
// frame. Registering a known toggle again adds no second listener.
bool MultiSelectEventTool::RegisterToggle(Toggle* toggle) {
    if (!toggle) return false;
    ResolveDropdown();
    const std::string text = LabelText(*toggle);
    if (text.empty() || text == PlaceholderLabel) return false;
    auto it = std::find_if(bindings.begin(), bindings.end(), [toggle](const auto& b) { return b->toggle.Get() == toggle; });
    std::shared_ptr<ToggleBinding> binding;
    if (it != bindings.end()) {
        binding = *it;
    } else {
        binding = std::make_shared<ToggleBinding>();
        binding->toggle = toggle;
        bindings.push_back(binding);
        if (std::none_of(toggles.begin(), toggles.end(), [toggle](const auto& t) { return t.Get() == toggle; }))
            toggles.emplace_back(toggle);
        // The listener holds the binding weakly, so a toggle that outlives it does not keep it
        // alive. A click then does nothing once the binding or the controller is gone; while a
        // click is handled, the locked pointer keeps the binding valid even if it is unregistered
        // meanwhile.
        const std::weak_ptr<ToggleBinding> weak = binding;
        const Ref<MultiSelectEventTool> self(this);
        binding->listener = toggle->OnValueChanged().AddListener([self, weak](bool selected) {
            MultiSelectEventTool* c = self.Get();
            if (const auto b = weak.lock(); c && b) c->OnToggleChanged(b, selected);
        });
    }
    // Done for known toggles too, so a row whose label has changed gets its value and kind worked
    // out again.
    binding->value = text;
    const int allIndex = SelectAllSearch();
    const engine::Dropdown* dropdown = multiSelectDropdown.Get();
    const bool isAllOption = allIndex >= 0 && dropdown && dropdown->Options()[static_cast<size_t>(allIndex)].text == text;
    binding->selectAll = enableSelectAllOption && (IsSelectAllText(text) || isAllOption);
    binding->selectNone = enableSelectNoneOption && IsSelectNoneText(text);
    Apply(*binding);
    return true;
}

void MultiSelectEventTool::UnregisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (auto it = bindings.begin(); it != bindings.end();) {
        if ((*it)->toggle.Get() != toggle) {
            ++it;
            continue;
        }
        // The token is stored in the binding, so the listener has to be removed before the binding
        // is erased.
        toggle->OnValueChanged().RemoveListener((*it)->listener);
        it = bindings.erase(it);
    }
    std::erase_if(toggles, [toggle](const auto& t) { return !t.Alive() || t.Get() == toggle; });
}

void MultiSelectEventTool::UnbindAll() {
    for (const auto& b : bindings)
        if (Toggle* t = b->toggle.Get()) t->OnValueChanged().RemoveListener(b->listener);
    bindings.clear();
    toggles.clear();
}

std::vector<std::string> MultiSelectEventTool::GetSelectedValues() const { return selectedValues->Items(); }

// Derives the check from the selection alone. Select-none requires an entirely empty list, so even
// a selected value that no option shows unchecks it, while select-all looks only at the current
// options.
void MultiSelectEventTool::Apply(ToggleBinding& binding) {
    Toggle* toggle = binding.toggle.Get();
    if (!toggle) return;
    const bool checked = binding.selectAll    ? AreAllOptionsSelected()
                         : binding.selectNone ? selectedValues->Count() == 0
                                              : selectedValues->Contains(binding.value);
    const Applying guard(applying);
    toggle->SetIsOnWithoutNotify(checked);
}

void MultiSelectEventTool::RefreshToggles() {
    // Bindings of rows the dropdown has destroyed go on the way.
    std::erase_if(bindings, [](const auto& b) { return !b->toggle.Alive(); });
    for (const auto& b : bindings) Apply(*b);
}

void MultiSelectEventTool::Raise() {
    // Subscribers get a copy, so one that changes the selection during the call does not alter the
    // list that the others are reading.
    const std::vector<std::string> copy = selectedValues->Items();
    selectionChanged.Invoke(copy);
}

// Ordinary rows only edit the list; refresh and notification follow from its change event.
void MultiSelectEventTool::OnToggleChanged(const std::shared_ptr<ToggleBinding>& binding, bool selected) {
    if (applying) return;
    if (binding->selectAll) {
        SetAll(selected);
    } else if (binding->selectNone) {
        if (selected) SetAll(false);
        else RefreshToggles();
    } else if (selected) {
        selectedValues->Add(binding->value);
    } else {
        selectedValues->Remove(binding->value);
    }
}

void MultiSelectEventTool::OnValuesChanged() {
    // Drops the events of single values during a bulk edit, whose caller notifies once when it is
    // done.
    if (applying) return;
    RefreshToggles();
    Raise();
}

// The inner block ends the guard before Raise. Were the flag still set, a subscriber's own change
// to the selection would be ignored by OnValuesChanged.
void MultiSelectEventTool::SetAll(bool selected) {
    {
        const Applying guard(applying);
        // Touches only the values of current options; other entries in the selection stay, also
        // when clearing.
        for (const std::string& v : OptionValues()) {
            if (selected) selectedValues->Add(v);
            else selectedValues->Remove(v);
        }
        for (const auto& b : bindings) {
            Toggle* t = b->toggle.Get();
            if (!t) continue;
            t->SetIsOnWithoutNotify(b->selectAll ? selected : b->selectNone ? !selected : selectedValues->Contains(b->value));
        }
    }
    RefreshToggles();
    Raise();
}

// Edits the list by difference, so values in both sets are not removed in between. From A, B, C to
// B, D it removes C, then A, and then passes B and D to Add. Subscribers are notified even if
// nothing changed.
void MultiSelectEventTool::SetSelectedValues(const std::vector<std::string>& values) {
    {
        const Applying guard(applying);
        const auto& current = selectedValues->Items();
        for (size_t i = current.size(); i-- > 0;) {
            // A copy, because removing the entry may destroy the string that a reference would
            // point to.
            const std::string v = current[i];
            if (std::find(values.begin(), values.end(), v) == values.end()) selectedValues->Remove(v);
        }
        for (const std::string& v : values) selectedValues->Add(v);
    }
    RefreshToggles();
    Raise();
}

// Only settings are visited; the selection and the bindings are runtime state.
void MultiSelectEventTool::VisitFields(FieldVisitor& visitor) {
    visitor.Field("multiSelectDropdown", multiSelectDropdown);
    visitor.Field("selectAllIndex", selectAllIndex);
    visitor.Field("selectAllText", selectAllText);
    visitor.Field("enableSelectAllOption", enableSelectAllOption);
    visitor.Field("enableSelectNoneOption", enableSelectNoneOption);
}

}  // namespace zorvan
