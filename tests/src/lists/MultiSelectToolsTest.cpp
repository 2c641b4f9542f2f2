#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "src/lists/MultiSelectDropdownToggleTool.h"
#include "src/lists/MultiSelectEventTool.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan;
using namespace zorvan::engine;
using Strings = std::vector<std::string>;

namespace {

class MultiSelectTest : public zorvan::test::PlayerFixture {
protected:
    void Make(const Strings& options) {
        StartPlayer();
        Node* root = zorvan::test::MakeCanvas("Canvas")->GetNode();
        dropdown = zorvan::test::MakeDropdown(root, options);
        tool = dropdown->GetNode()->AddComponent<MultiSelectEventTool>();
        tool->SelectionChanged().Add([this](const Strings& s) { raised.push_back(s); });
    }
    // Opens the list and waits for its rows to register; false if they never do.
    bool Open() {
        if (dropdown->IsExpanded()) return true;
        Step();  // a list closed this frame is destroyed at its end
        dropdown->Show();
        list = dropdown->List();
        const size_t rows = dropdown->Options().size();
        return StepUntil([&] { return tool->multiSelectToggle().size() == rows; }, 8);
    }
    // Picking a row closes the list; its rows stay readable until the frame ends.
    Toggle* Row(const std::string& text) {
        if (!list.Alive()) return nullptr;
        for (Toggle* t : list->GetComponentsInChildren<Toggle>())
            if (t->GetNode()->Name().ends_with(": " + text)) return t;
        return nullptr;
    }
    void Click(const std::string& text) {
        ASSERT_TRUE(Open());
        Toggle* t = Row(text);
        ASSERT_NE(t, nullptr) << text;
        t->SetIsOn(!t->IsOn());
    }
    // The checks as the open rows show them, in option order.
    std::string Checks() {
        std::string out;
        for (const auto& o : dropdown->Options()) {
            Toggle* t = Row(o.text);
            out += o.text + (t && t->IsOn() ? "+ " : "- ");
        }
        return out;
    }

    Dropdown* dropdown = nullptr;
    Ref<Node> list;
    MultiSelectEventTool* tool = nullptr;
    std::vector<Strings> raised;
};

}  // namespace

TEST_F(MultiSelectTest, CaptionAndTemplateRowAreSetUp) {
    Make({"全部", "A", "B", "不选"});
    EXPECT_EQ(dropdown->CaptionText()->GetText(), "多选");
    auto* rowTool = dropdown->Template()->GetNode()->Find("Item")->GetComponent<MultiSelectDropdownToggleTool>();
    ASSERT_NE(rowTool, nullptr);
    EXPECT_TRUE(rowTool->IsTemplateToggle());
    EXPECT_FALSE(rowTool->Registered());
    EXPECT_EQ(MultiSelectEventTool::FindFor(dropdown), tool);
    EXPECT_EQ(MultiSelectEventTool::FindFor(nullptr), nullptr);
    tool->SetEnabled(false);
    EXPECT_EQ(MultiSelectEventTool::FindFor(dropdown), nullptr);
}

TEST_F(MultiSelectTest, SelectAllSelectNoneAndOrdinaryRows) {
    Make({"全部", "A", "B", "不选"});
    struct Case {
        const char* click;
        const char* checks;
        Strings selection;
    };
    const Case cases[] = {
        {"全部", "全部+ A+ B+ 不选- ", {"A", "B"}},
        {"不选", "全部- A- B- 不选+ ", {}},
        // Unchecking "不选" on an empty selection: it returns to checked.
        {"不选", "全部- A- B- 不选+ ", {}},
        {"A", "全部- A+ B- 不选- ", {"A"}},
        // Every option chosen by hand checks the select-all row too.
        {"B", "全部+ A+ B+ 不选- ", {"A", "B"}},
        {"A", "全部- A- B+ 不选- ", {"B"}},
    };
    for (const Case& c : cases) {
        Click(c.click);
        EXPECT_EQ(Checks(), c.checks) << "after " << c.click;
        EXPECT_EQ(tool->GetSelectedValues(), c.selection) << "after " << c.click;
    }
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back(), Strings{"B"});
    // Reopening shows the same checks: the selection lives in the controller.
    Step();
    ASSERT_TRUE(Open());
    EXPECT_EQ(Checks(), "全部- A- B+ 不选- ");
}

TEST_F(MultiSelectTest, SetSelectedValuesAndSwappingTheList) {
    Make({"全部", "A", "B", "不选"});
    ASSERT_TRUE(Open());
    tool->SetSelectedValues({"B", "C", "C"});
    EXPECT_EQ(tool->GetSelectedValues(), (Strings{"B", "C"}));
    EXPECT_EQ(Checks(), "全部- A- B+ 不选- ") << "A is not selected, so neither is 全部";
    raised.clear();
    auto other = std::make_shared<MultiSelectEventTool::Selection>();
    other->Add("A");
    tool->SetMyValues(other);
    EXPECT_EQ(raised, std::vector<Strings>{{"A"}});
    tool->SetMyValues(other);
    EXPECT_EQ(raised.size(), 1u) << "the same list changes nothing";
    // Changes made to the list by others refresh the rows and are raised.
    other->Add("B");
    EXPECT_EQ(Checks(), "全部+ A+ B+ 不选- ");
    EXPECT_EQ(raised.back(), (Strings{"A", "B"}));
    tool->SetMyValues(nullptr);
    EXPECT_TRUE(tool->GetSelectedValues().empty());
}

TEST_F(MultiSelectTest, DuplicateOptionsCountOnceAndPlaceholderRowsNeverRegister) {
    Make({"全选", "A", "A", "B", "Toggle"});
    Step();
    dropdown->Show();
    Step(8);
    // The row whose label stays "Toggle" gives up after four tries.
    EXPECT_EQ(tool->multiSelectToggle().size(), 4u);
    tool->SetAllSelected(true);
    EXPECT_EQ(tool->GetSelectedValues(), (Strings{"A", "B"}));
    EXPECT_TRUE(tool->AreAllOptionsSelected());
    EXPECT_FALSE(tool->RegisterToggle(nullptr));
    // Closing the list destroys the rows, which unregister.
    dropdown->Hide();
    Step();
    EXPECT_TRUE(tool->multiSelectToggle().empty());
}
