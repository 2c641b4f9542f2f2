// Sprite atlases, tile maps, particle playback time and animation clip events.
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/render2d/AnimationClip.h"
#include "engine/render2d/ParticleSystem.h"
#include "engine/render2d/SpriteAtlas.h"
#include "engine/render2d/Tilemap.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

// Sets just the two fields these tests compare; the rest of the event keeps its defaults.
AnimationEvent At(float time, const char* name) {
    AnimationEvent e;
    e.time = time;
    e.functionName = name;
    return e;
}

class ScenePiecesTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
};

}  // namespace

TEST_F(ScenePiecesTest, AtlasListsAllAndNamedSprites) {
    Texture2D texture(64, 64);
    SpriteAtlas atlas("icons");
    // "coin" appears twice on purpose, since an atlas accepts duplicate names. The loop lets go of
    // its own handle each time round, so the atlas has to keep the sprites alive.
    for (const char* name : {"coin", "gem", "coin"}) {
        auto s = Sprite::Create(&texture, {0, 0, 16, 16}, {0.5f, 0.5f});
        s->SetName(name);
        atlas.Add(s);
    }
    EXPECT_EQ(atlas.SpriteCount(), 3);
    // GetSprites fills the slots it is given and returns how many it wrote, so the vectors are
    // sized beforehand and start out null.
    std::vector<Sprite*> all(3, nullptr), coins(3, nullptr), two(2, nullptr);
    EXPECT_EQ(atlas.GetSprites(all), 3);
    EXPECT_EQ(all[1]->Name(), "gem");
    EXPECT_EQ(atlas.GetSprites(coins, "coin"), 2);
    // With two matches for three slots, the last slot is left as it was.
    EXPECT_EQ(coins[2], nullptr);
    // Three sprites don't fit in two slots; the result is the number written, not the number held.
    EXPECT_EQ(atlas.GetSprites(two), 2);
    EXPECT_EQ(atlas.GetSprite("gem"), all[1]);
    EXPECT_EQ(atlas.GetSprite("none"), nullptr);
    EXPECT_THROW(atlas.Add(nullptr), std::invalid_argument);
}

TEST_F(ScenePiecesTest, TileMapCellCentresFollowGridAndNode) {
    Node* gridNode = Node::Create("grid");
    gridNode->SetPosition({10, 0, 0});
    auto* grid = gridNode->AddComponent<Grid>();
    grid->SetCellSize({2, 1, 0});
    grid->SetCellGap({0.5f, 0, 0});
    // The map has no grid of its own and takes the cell layout from its parent node.
    auto* map = Node::Create("map", gridNode)->AddComponent<Tilemap>();
    const Vector3 c = map->GetCellCenterWorld({1, 2, 0});
    // Cells repeat every size plus gap, 2 + 0.5 = 2.5. Cell 1 therefore starts at 10 + 2.5, and
    // its centre is half a cell, not half a step, further on.
    EXPECT_FLOAT_EQ(c.x, 10 + 2.5f + 1);
    EXPECT_FLOAT_EQ(c.y, 2.5f);
    // Without a grid: unit cells.
    auto* loose = Node::Create("loose")->AddComponent<Tilemap>();
    // Cell -1 covers -1 to 0, so its centre is at -0.5.
    EXPECT_EQ(loose->GetCellCenterWorld({-1, 0, 0}), (Vector3{-0.5f, 0.5f, 0}));
    EXPECT_THROW(grid->SetCellSize({-1, 1, 0}), std::invalid_argument);
    // A negative gap may overlap cells, but -3 with a cell 2 wide would make the step -1.
    EXPECT_THROW(grid->SetCellGap({-3, 0, 0}), std::invalid_argument);
}

TEST_F(ScenePiecesTest, ParticlePlaybackTimeRunsWrapsAndStops) {
    auto* ps = Node::Create("fx")->AddComponent<ParticleSystem>();
    ps->SetDuration(1);
    Step(3, 0.25);  // plays on start, and runs from its first frame
    EXPECT_NEAR(ps->GetTime(), 0.75f, 1e-5f);
    Step(3, 0.25);
    // Six steps of 0.25 make 1.5, which wraps to 0.5 in a duration of 1.
    EXPECT_NEAR(ps->GetTime(), 0.5f, 1e-5f) << "looping wraps";
    ps->SetLoop(false);
    // One more second takes the time from 0.5 past the end, so without looping the system stops
    // and its time returns to 0.
    Step(4, 0.25);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->GetTime(), 0.f);
    ps->Play();
    ps->Simulate(0.4f);
    ps->Pause();
    // Half a second of frames goes by while paused, and the simulated 0.4 must not move.
    Step(2, 0.25);
    EXPECT_NEAR(ps->GetTime(), 0.4f, 1e-5f);
    EXPECT_THROW(ps->SetDuration(0), std::invalid_argument);
    EXPECT_THROW(ps->SetTime(NAN), std::invalid_argument);
}

TEST_F(ScenePiecesTest, ClipEventsStayInTimeOrderAndReadAsCopies) {
    // Events are sorted by time as they are added. The two at 1.5 keep the order in which they
    // were added, so "Step" comes before "Dust".
    AnimationClip clip("walk", 2);
    clip.AddEvent(At(1.5f, "Step"));
    clip.AddEvent(At(0.5f, "Lift"));
    clip.AddEvent(At(1.5f, "Dust"));
    auto events = clip.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].functionName, "Lift");
    EXPECT_EQ(events[1].functionName, "Step");
    EXPECT_EQ(events[2].functionName, "Dust");
    // Changes the returned list alone; the clip's own event must keep its name.
    events[0].functionName = "changed";
    EXPECT_EQ(clip.Events()[0].functionName, "Lift");
    // Replaces the earlier events and sorts the new ones, which are passed in reverse order.
    clip.SetEvents({At(1, "B"), At(0, "A")});
    EXPECT_EQ(clip.Events()[0].functionName, "A");
    // NaN compares false with every number, so such an event would have no place in the order.
    EXPECT_THROW(clip.AddEvent(At(NAN, "x")), std::invalid_argument);
    EXPECT_THROW(clip.SetLength(-1), std::invalid_argument);
}
