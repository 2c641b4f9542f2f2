/*
 * Presses buttons and records which listeners ran in a shared log. The cases cover listener order,
 * the states that block a press, changes to the list during a press, and what a copied button
 * carries over. Listeners write to the fixture's log through captured pointers or references, so
 * the log has to outlive the presses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Buttons : public test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
    std::vector<std::string> log;
};

TEST_F(Buttons, PressRunsListenersInOrderUnlessItCannotBeClicked) {
    Node* node = Node::Create("btn");
    auto* button = node->AddComponent<Button>();
    button->OnClick().AddListener([this] { log.push_back("a"); });
    button->OnClick().AddListener([this] { log.push_back("b"); });
    button->Press();
    EXPECT_THAT(log, ElementsAre("a", "b"));
    button->SetEnabled(false);
    button->Press();
    // Enabled again before the node is switched off, so the next press is blocked by the inactive
    // node alone.
    button->SetEnabled(true);
    node->SetActive(false);
    button->Press();
    EXPECT_THAT(log, ElementsAre("a", "b"));
    // With the node active and the button enabled, the last press could run listeners again; the
    // unchanged log shows that the list really is empty.
    node->SetActive(true);
    button->OnClick().RemoveAllListeners();
    EXPECT_EQ(button->OnClick().ListenerCount(), 0u);
    button->Press();
    EXPECT_THAT(log, ElementsAre("a", "b"));
}

TEST_F(Buttons, ListenerMayClearTheListWhileItRuns) {
    auto* button = Node::Create("btn")->AddComponent<Button>();
    // The first listener empties the list while it is being run. The second must then be skipped
    // in that same press, and the next press finds nothing, which leaves one entry after two
    // presses.
    button->OnClick().AddListener([&] {
        log.push_back("first");
        button->OnClick().RemoveAllListeners();
    });
    button->OnClick().AddListener([this] { log.push_back("second"); });
    button->Press();
    button->Press();
    EXPECT_THAT(log, ElementsAre("first"));
}

TEST_F(Buttons, CopiesKeepNoListenersAndPrefabsNameTheType) {
    Node* node = Node::Create("btn");
    node->AddComponent<Button>()->OnClick().AddListener([this] { log.push_back("original"); });
    Node* copy = Instantiate(*node);
    copy->GetComponent<Button>()->Press();
    // The listener belongs to the original alone; had the copy shared it, "original" would be in
    // the log.
    EXPECT_THAT(log, IsEmpty());
    EXPECT_TRUE(ComponentRegistry::Has("Button"));
    EXPECT_EQ(ComponentRegistry::NameOf(*copy->GetComponent<Button>()), "Button");
}

}  // namespace
}  // namespace zorvan::engine
