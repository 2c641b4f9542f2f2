/*
 * Checks when a sprite counts as visible to the main camera, and that its node hears of each
 * change once. Every test starts with a camera, one sprite in the middle of its view and a
 * component that records the notices. Moving a node or changing a camera takes effect at the next
 * Step, where visibility is worked out again, whereas disabling a renderer takes effect at once.
 * The last test uses the same stepping to check the order of animation and late updates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render2d/Animator.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/SpriteRenderer.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

// Records the notices its node receives.
class VisibilityLog final : public Component {
public:
    void OnBecameVisible() override { seen.push_back("visible"); }
    void OnBecameInvisible() override { seen.push_back("invisible"); }
    // Kept in order of arrival, so that a test can compare the whole history.
    std::vector<std::string> seen;
};

class SpriteVisibilityTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Node* cam = Node::Create("Main Camera");
        cam->SetTag(Camera::MainCameraTag);
        cam->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->SetPixelSize(400, 200);  // orthographic size 5: x in [-10, 10], y in [-5, 5]
        // At the default 100 pixels per unit, the sprite made from this texture is 1 by 1 in the
        // world.
        texture = std::make_unique<Texture2D>(100, 100);
        sprite = Sprite::Create(texture.get(), {0, 0, 100, 100}, {0.5f, 0.5f});
        node = Node::Create("sprite");
        renderer = node->AddComponent<SpriteRenderer>();
        renderer->SetSprite(sprite.get());
        // The log shares the renderer's node, since notices go to the components there.
        log = node->AddComponent<VisibilityLog>();
    }
    Camera* camera = nullptr;
    // Declared before the sprite and so destroyed after it, which keeps the texture alive for as
    // long as the fixture's sprite points to it.
    std::unique_ptr<Texture2D> texture;
    std::shared_ptr<Sprite> sprite;
    Node* node = nullptr;
    SpriteRenderer* renderer = nullptr;
    VisibilityLog* log = nullptr;
};

}  // namespace

TEST_F(SpriteVisibilityTest, NoticesFollowTheMainCameraView) {
    Step();
    EXPECT_TRUE(renderer->IsVisible());
    EXPECT_EQ(log->seen, (std::vector<std::string>{"visible"}));
    Step();
    EXPECT_EQ(log->seen.size(), 1u);  // no repeat while it stays in view

    // The 1x1 sprite centred at 10.4 still overlaps the right edge; at 10.6 it is out.
    node->SetPosition({10.4f, 0, 0});
    Step();
    EXPECT_TRUE(renderer->IsVisible());
    node->SetPosition({10.6f, 0, 0});
    Step();
    EXPECT_FALSE(renderer->IsVisible());
    // x and y are in the middle of the view, so depth alone hides the sprite. It was already out
    // of view, so no second notice follows.
    node->SetPosition({0, 0, -20});  // behind the camera
    Step();
    EXPECT_FALSE(renderer->IsVisible());
    node->SetPosition({0, 0, 0});
    Step();
    camera->SetEnabled(false);  // no main camera: nothing is seen
    Step();
    // Seven steps give four notices, one for each real change.
    EXPECT_EQ(log->seen, (std::vector<std::string>{"visible", "invisible", "visible", "invisible"}));
}

TEST_F(SpriteVisibilityTest, TiledSizeCountsAndDisablingReportsInvisible) {
    // At its normal width the sprite spans 11.5 to 12.5, wholly outside. The log stays empty, as a
    // sprite that starts out of view has not become invisible.
    node->SetPosition({12, 0, 0});
    Step();
    EXPECT_FALSE(renderer->IsVisible());
    renderer->SetDrawMode(SpriteDrawMode::Tiled);
    renderer->SetSize({6, 1});  // reaches back to x = 9
    // Half of the tiled 6 by 1 size, because the pivot is in the centre; the single sprite would
    // give -0.5 for x.
    EXPECT_EQ(renderer->LocalMin(), (Vector2{-3, -0.5f}));
    Step();
    EXPECT_TRUE(renderer->IsVisible());
    renderer->SetEnabled(false);
    // No Step comes before this check: disabling clears the state and sends the notice by itself.
    EXPECT_FALSE(renderer->IsVisible());
    EXPECT_EQ(log->seen, (std::vector<std::string>{"visible", "invisible"}));
    Step();
    // The next frame must not report the same change again.
    EXPECT_EQ(log->seen.size(), 2u);
    EXPECT_THROW(renderer->SetSize({-1, 1}), std::invalid_argument);
    EXPECT_THROW(renderer->SetSize({1, std::nanf("")}), std::invalid_argument);
}

TEST_F(SpriteVisibilityTest, ASpriteRendererWithoutSpriteOrWithABrokenTransformIsNotSeen) {
    renderer->SetSprite(nullptr);
    Step();
    EXPECT_FALSE(renderer->IsVisible());
    renderer->SetSprite(sprite.get());
    // With a NaN scale the edges are NaN as well and can't be compared with the view, so the
    // sprite counts as not seen.
    node->SetLocalScale({std::nanf(""), 1, 1});
    Step();
    EXPECT_FALSE(renderer->IsVisible());
}

TEST_F(SpriteVisibilityTest, ANoticeMayDestroyOrDisableOtherRenderers) {
    Node* other = Node::Create("other");
    auto* second = other->AddComponent<SpriteRenderer>();
    second->SetSprite(sprite.get());
    // Acts from within a notice, while the frame's visibility pass is still under way, on a
    // renderer that is in view in that same pass. Both sprites are at the origin, so without the
    // disabling both would end up visible.
    struct Disabler final : Component {
        SpriteRenderer* victim = nullptr;
        void OnBecameVisible() override {
            if (victim) victim->SetEnabled(false);
        }
    };
    // The victim is set before the first Step, because "visible" is sent just once while the
    // sprite stays in view.
    node->AddComponent<Disabler>()->victim = second;
    Step();
    EXPECT_TRUE(renderer->IsVisible());
    EXPECT_FALSE(second->IsVisible());
}

TEST_F(SpriteVisibilityTest, AnimatorWritesItsPoseEachUpdateBeforeLateUpdate) {
    Node* joint = Node::Create("joint");
    auto* animator = Node::Create("character")->AddComponent<Animator>();
    animator->SetPose(joint, Quaternion::Euler(0, 0, 30));
    struct LateReader final : Component {
        Node* joint = nullptr;
        // Starts at a value none of the checks expect, so a LateUpdate that did not run can't pass
        // for a rotation of 0.
        float seen = -1;
        void LateUpdate() override { seen = joint->LocalEulerAngles().z; }
    };
    auto* reader = Node::Create("reader")->AddComponent<LateReader>();
    reader->joint = joint;
    Step();
    // The reader sees the pose in the frame it was written, so the animator must run before the
    // late updates.
    EXPECT_NEAR(reader->seen, 30, 1e-3);
    joint->SetLocalRotation(Quaternion::Identity());  // a correction from last frame is overwritten
    animator->SetPose(joint, Quaternion::Euler(0, 0, 45));
    Step();
    EXPECT_NEAR(reader->seen, 45, 1e-3);
    // A disabled animator stops writing, so the rotation set by hand survives the frame and reads
    // as 0 instead of 45.
    animator->SetEnabled(false);
    joint->SetLocalRotation(Quaternion::Identity());
    Step();
    EXPECT_NEAR(reader->seen, 0, 1e-3);
    EXPECT_THROW(animator->SetPose(nullptr, Quaternion::Identity()), std::invalid_argument);
    EXPECT_THROW(animator->SetPose(joint, Quaternion{std::nanf(""), 0, 0, 1}), std::invalid_argument);
}
