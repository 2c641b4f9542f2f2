/*
 * Checks textures, the sprites cut from them and the renderer that shows a sprite. A sprite takes
 * a rectangle and a pivot from a texture and derives its world size from them; a renderer then
 * refers to the sprite without owning it. Bad input has to throw when the object is made or set,
 * so that a stored value can be relied on later. The last test makes a renderer by name and also
 * copies one along with its node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/render2d/Sprite.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/render2d/Texture2D.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class SpriteTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
};

}  // namespace

TEST_F(SpriteTest, TextureSidesAreChecked) {
    Texture2D t(256, 128, "atlas");
    EXPECT_EQ(t.Width(), 256);
    EXPECT_EQ(t.Height(), 128);
    EXPECT_EQ(t.Name(), "atlas");
    // Each pair has one side out of range, just past the limit in the zero and MaxSize cases.
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-4, 4}, {Texture2D::MaxSize + 1, 1}})
        EXPECT_THROW(Texture2D(w, h), std::invalid_argument) << w << "x" << h;
    // The limit itself is allowed.
    EXPECT_NO_THROW(Texture2D(Texture2D::MaxSize, 1));
}

TEST_F(SpriteTest, SpriteKeepsItsRectPivotAndUnits) {
    Texture2D texture(256, 128, "atlas");
    auto sprite = Sprite::Create(&texture, {64, 0, 128, 64}, {0.5f, 0.25f});
    EXPECT_EQ(sprite->Texture(), &texture);
    EXPECT_EQ(sprite->GetRect(), Rect(64, 0, 128, 64));
    // The pivot goes in as a fraction of the rectangle and comes out in pixels: 128 * 0.5 = 64 and
    // 64 * 0.25 = 16. It is measured from the rectangle's corner, so the rectangle's own x of 64
    // is not added.
    EXPECT_EQ(sprite->Pivot(), Vector2(64, 16));
    EXPECT_EQ(sprite->PixelsPerUnit(), 100.f);
    // Size is pixels divided by units: 128 / 100 = 1.28 and 64 / 100 = 0.64.
    EXPECT_EQ(sprite->Size(), Vector2(1.28f, 0.64f));
    // Until it is given a name, a sprite goes by its texture's.
    EXPECT_EQ(sprite->Name(), "atlas");
    sprite->SetName("hero_0");
    EXPECT_EQ(sprite->Name(), "hero_0");
}

TEST_F(SpriteTest, SpriteRefusesBadInput) {
    Texture2D texture(64, 64);
    const float nan = NAN;
    struct Case {
        const char* what;
        Rect rect;
        Vector2 pivot;
        float ppu;
    };
    // Each case breaks one thing and keeps the rest valid, so a missing throw points to one check.
    // "outside" starts within the texture but ends at 32 + 64 = 96, past its width of 64.
    for (const Case& c : {Case{"empty", {0, 0, 0, 10}, {0.5f, 0.5f}, 100},
                          Case{"negative size", {10, 10, -5, 5}, {0.5f, 0.5f}, 100},
                          Case{"outside", {32, 0, 64, 64}, {0.5f, 0.5f}, 100},
                          Case{"below origin", {-1, 0, 8, 8}, {0.5f, 0.5f}, 100},
                          Case{"nan rect", {nan, 0, 8, 8}, {0.5f, 0.5f}, 100},
                          Case{"nan pivot", {0, 0, 8, 8}, {nan, 0.5f}, 100},
                          Case{"zero ppu", {0, 0, 8, 8}, {0.5f, 0.5f}, 0},
                          Case{"infinite ppu", {0, 0, 8, 8}, {0.5f, 0.5f}, INFINITY}})
        EXPECT_THROW(Sprite::Create(&texture, c.rect, c.pivot, c.ppu), std::invalid_argument) << c.what;
    EXPECT_THROW(Sprite::Create(nullptr, {0, 0, 8, 8}, {0.5f, 0.5f}), std::invalid_argument);
    // A rectangle that covers the whole texture is also accepted: the far edges may touch 64 but
    // not pass it.
    EXPECT_NO_THROW(Sprite::Create(&texture, {0, 0, 64, 64}, {2, -1}));  // pivots may lie outside
}

TEST_F(SpriteTest, RendererHoldsSpriteWeaklyAndColour) {
    Texture2D texture(64, 64);
    auto sprite = Sprite::Create(&texture, {0, 0, 32, 32}, {0.5f, 0.5f});
    auto* renderer = Node::Create("hero")->AddComponent<SpriteRenderer>();
    EXPECT_EQ(renderer->GetSprite(), nullptr);
    EXPECT_EQ(renderer->GetColor(), Color::White());
    renderer->SetSprite(sprite.get());
    EXPECT_EQ(renderer->GetSprite(), sprite.get());
    // Drops the last owner. The renderer must then report null instead of a pointer to a destroyed
    // sprite.
    sprite.reset();
    EXPECT_EQ(renderer->GetSprite(), nullptr);

    renderer->SetColor({2, -1, 0.5f, 1});  // tints may leave [0, 1]
    EXPECT_EQ(renderer->GetColor(), Color(2, -1, 0.5f, 1));
    EXPECT_THROW(renderer->SetColor({NAN, 0, 0, 1}), std::invalid_argument);
    // The refused colour has to leave the earlier one whole, with no channel already overwritten.
    EXPECT_EQ(renderer->GetColor(), Color(2, -1, 0.5f, 1));
}

TEST_F(SpriteTest, RendererIsRegisteredAndCopiesWithItsNode) {
    auto made = ComponentRegistry::Create("SpriteRenderer");
    ASSERT_NE(made, nullptr);
    // The registry returns a general component, so the cast is what proves that the name led to
    // the right type.
    EXPECT_NE(dynamic_cast<SpriteRenderer*>(made.get()), nullptr);

    Texture2D texture(64, 64);
    auto sprite = Sprite::Create(&texture, {0, 0, 32, 32}, {0.5f, 0.5f});
    Node* node = Node::Create("hero");
    auto* renderer = node->AddComponent<SpriteRenderer>();
    renderer->SetSprite(sprite.get());
    renderer->SetColor({0.25f, 0.5f, 0.75f, 1});
    renderer->SetFlipX(true);
    Node* copy = Instantiate(*node);
    auto* copied = copy->GetComponent<SpriteRenderer>();
    ASSERT_NE(copied, nullptr);
    // The copy points at the same sprite; the picture is shared, not duplicated.
    EXPECT_EQ(copied->GetSprite(), sprite.get());
    EXPECT_EQ(copied->GetColor(), Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_TRUE(copied->FlipX());
}
