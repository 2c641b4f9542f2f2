// Toggle, Dropdown and Scrollbar, driven through the event system where a user would click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan::engine;
using zorvan::test::MakeCanvas;
using zorvan::test::MakeRect;
using zorvan::test::SetTouch;

namespace {

// Every test here starts with a running player, an event system and an empty canvas that fills
// root. Input set through SetTouch is acted on during Step, so a test must step before it checks
// the outcome.
class ControlsTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        root = MakeCanvas("Canvas")->GetNode();
    }
    // Press and release each get their own frame, so the event system sees both halves of the
    // click. Both use the same point, so a tap never turns into a drag.
    void Tap(Vector2 at) {
        SetTouch(at, TouchPhase::Began);
        Step();
        SetTouch(at, TouchPhase::Ended);
        Step();
    }
    Dropdown* MakeDropdown() { return zorvan::test::MakeDropdown(root, {"A", "B", "C"}); }
    Node* root = nullptr;
};

// The dropdown must be open, since the list is used without a null check. The inactive "Item" row
// kept in the list does not appear in the result.
std::vector<std::string> RowLabels(const Dropdown& dd) {
    std::vector<std::string> out;
    for (Toggle* t : dd.List()->GetComponentsInChildren<Toggle>())
        out.push_back(t->GetNode()->Name() + "=" + t->GetNode()->Find("Item Label")->GetComponent<Text>()->GetText());
    return out;
}

}  // namespace

TEST_F(ControlsTest, ToggleFlipsOnClickAndNotifiesInOrder) {
    Node* node = MakeRect("toggle", root, 0, 0, 100, 100)->GetNode();
    auto* toggle = node->AddComponent<Toggle>();
    Graphic* check = MakeRect("check", node, 0, 0, 10, 10)->GetNode()->GetComponent<Graphic>();
    toggle->SetGraphic(check);
    std::vector<std::string> heard;
    toggle->OnValueChanged().AddListener([&](bool on) { heard.push_back(std::string("1:") + (on ? "on" : "off")); });
    const auto second = toggle->OnValueChanged().AddListener([&](bool on) { heard.push_back(on ? "2:on" : "2:off"); });
    EXPECT_EQ(check->GetCanvasRenderer().GetAlpha(), 0.f);
    // This point lies on the check mark, a child of the toggle, so the click has to climb to the
    // parent. The later taps at 50,50 hit the toggle itself.
    Tap({5, 5});
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(check->GetCanvasRenderer().GetAlpha(), 1.f);
    toggle->OnValueChanged().RemoveListener(second);
    Tap({50, 50});
    EXPECT_FALSE(toggle->IsOn());
    // The silent setter has already turned the toggle on, so SetIsOn(true) finds nothing to change
    // and heard stays at three entries.
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOn(true);  // no change, no notice
    EXPECT_EQ(heard, (std::vector<std::string>{"1:on", "2:on", "1:off"}));
    toggle->SetInteractable(false);
    Tap({50, 50});
    EXPECT_TRUE(toggle->IsOn());
}

TEST_F(ControlsTest, DropdownClonesRowsFillsLabelsLaterAndClosesOnPick) {
    Dropdown* dd = MakeDropdown();
    // No option has index -1, so a callback that never ran cannot pass for a pick.
    int picked = -1;
    dd->OnValueChanged().Add([&](int v) { picked = v; });
    EXPECT_EQ(dd->CaptionText()->GetText(), "A");
    Tap({200, 50});
    ASSERT_TRUE(dd->IsExpanded());
    // Rows exist at once, still with the template's text; labels come a frame later.
    Node* list = dd->List();
    EXPECT_EQ(list->Find("Item")->ActiveSelf(), false);
    Step();
    EXPECT_EQ(RowLabels(*dd), (std::vector<std::string>{"Item 0: A=A", "Item 1: B=B", "Item 2: C=C"}));
    // Rows go down from the template's row (200..300): row 1 covers 100..200.
    Tap({200, 150});
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(dd->CaptionText()->GetText(), "B");
    EXPECT_FALSE(dd->IsExpanded());
    // The dropdown reports itself closed within the tap, but the list object is looked up only
    // after one more frame.
    Step();
    EXPECT_EQ(root->Find("dropdown/Dropdown List"), nullptr) << "closing destroys the list";
}

TEST_F(ControlsTest, DropdownWithoutTemplateLogsAndShowsNothing) {
    Dropdown* dd = MakeDropdown();
    Destroy(dd->Template()->GetNode());
    // Destroy takes effect during the frame, so this step must come before Show for the template
    // to be gone.
    Step();
    LogCapture log;
    dd->Show();
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "has no template"));
    // With options A, B and C the last index is 2, so 99 is clamped to 2, even without a template.
    dd->SetValue(99);
    EXPECT_EQ(dd->Value(), 2);
    dd->ClearOptions();
    EXPECT_EQ(dd->CaptionText()->GetText(), "");
}

TEST_F(ControlsTest, ScrollbarClampsAndNotifies) {
    auto* bar = MakeRect("bar", root, 0, 0, 20, 200)->GetNode()->AddComponent<Scrollbar>();
    std::vector<float> heard;
    bar->OnValueChanged().Add([&](float v) { heard.push_back(v); });
    // 0.5 is reported, 7 is clamped to 1 and reported, and the following 1 changes nothing. The
    // size is clamped from -3 to 0 without adding to heard.
    bar->SetValue(0.5f);
    bar->SetValue(7);
    bar->SetValue(1);
    bar->SetSize(-3);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.f}));
    EXPECT_EQ(bar->Size(), 0.f);
    EXPECT_THROW(bar->SetValue(NAN), std::invalid_argument);
    bar->SetTargetGraphic(bar->GetNode()->GetComponent<Graphic>());
    EXPECT_NE(bar->TargetGraphic(), nullptr);
}
