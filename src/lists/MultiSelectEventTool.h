#pragma once
// Turns a single-choice dropdown into a multi-choice one. The controller owns the set of
// selected option texts and raises SelectionChanged with a copy of it; every option row the
// dropdown clones carries a MultiSelectDropdownToggleTool that registers the row's toggle
// here, and the toggles then act as check boxes. Rows whose text marks them as select-all
// ("全选", "全部" or selectAllText) or select-none ("不选") act on all options at once. The
// caption reads "多选".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "src/collections/MyList.h"

namespace zorvan {

class MultiSelectEventTool : public engine::Component {
public:
    static constexpr const char* Caption = "多选";
    // The label of an option row the dropdown has not filled yet.
    static constexpr const char* PlaceholderLabel = "Toggle";

    using Selection = MyList<std::string>;
    using SelectionEvent = engine::Event<const std::vector<std::string>&>;

    struct ToggleBinding {
        engine::Ref<engine::Toggle> toggle;
        std::string value;
        bool selectAll = false;
        bool selectNone = false;
        engine::Toggle::ToggleEvent::Token listener = 0;
    };

    int selectAllIndex = 0;
    std::string selectAllText = "全选";
    bool enableSelectAllOption = true;
    bool enableSelectNoneOption = true;

    MultiSelectEventTool() = default;
    // A copy takes the settings; selection, bindings and subscribers stay with the original.
    MultiSelectEventTool(const MultiSelectEventTool& other);

    SelectionEvent& SelectionChanged() { return selectionChanged; }
    engine::Dropdown* Dropdown() const { return multiSelectDropdown.Get(); }
    void SetDropdown(engine::Dropdown* dropdown) { multiSelectDropdown = dropdown; }
    bool EnableSelectAllOption() const { return enableSelectAllOption; }
    bool EnableSelectNoneOption() const { return enableSelectNoneOption; }
    const std::shared_ptr<Selection>& myValues() const { return selectedValues; }
    void SetMyValues(std::shared_ptr<Selection> values);
    const std::shared_ptr<Selection>& lookValues() const { return lookValuesRef; }
    const std::vector<engine::Ref<engine::Toggle>>& multiSelectToggle() const { return toggles; }

    // The enabled controller of `dropdown`, or null.
    static MultiSelectEventTool* FindFor(const engine::Dropdown* dropdown);
    bool RegisterToggle(engine::Toggle* toggle);
    void UnregisterToggle(engine::Toggle* toggle);
    std::vector<std::string> GetSelectedValues() const;
    void SetSelectedValues(const std::vector<std::string>& values);
    void SetAllSelected(bool selected) { SetAll(selected); }
    bool AreAllOptionsSelected() const;
    void RefreshToggles();

    // The text of a row: its child "Label", else the first label below it; empty without one.
    static std::string LabelText(const engine::Toggle& toggle);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    engine::Dropdown* ResolveDropdown();
    bool IsSelectAllText(const std::string& text) const;
    bool IsSelectNoneText(const std::string& text) const;
    int SelectAllSearch() const;
    std::vector<std::string> OptionValues() const;
    void Apply(ToggleBinding& binding);
    void OnToggleChanged(const std::shared_ptr<ToggleBinding>& binding, bool selected);
    void OnValuesChanged();
    void SetAll(bool selected);
    void Raise();
    void Attach();
    void Detach();
    void UnbindAll();

    std::shared_ptr<Selection> selectedValues = std::make_shared<Selection>();
    engine::Ref<engine::Dropdown> multiSelectDropdown;
    std::shared_ptr<Selection> lookValuesRef;
    std::vector<engine::Ref<engine::Toggle>> toggles;
    SelectionEvent selectionChanged;
    std::vector<std::shared_ptr<ToggleBinding>> bindings;
    bool applying = false;
    bool valuesAttached = false;
    Selection::Listeners::Token valuesToken = 0;
};

}  // namespace zorvan
