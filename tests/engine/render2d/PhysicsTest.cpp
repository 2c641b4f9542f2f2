/*
 * Casts rays at box and sphere colliders and checks which one is hit, where, and which are passed
 * over. Most casts use one ray that starts at y = 10 and points straight down, so the expected
 * hits follow from each collider's top. The filters build on each other within a test: layers,
 * triggers, then disabled or inactive objects. The trigger setting is shared by all queries and
 * therefore has to be back at its default when a test starts.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/core/Quaternion.h"
#include "engine/render2d/Physics.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class PhysicsTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        // One of the tests below turns this setting off, and without a reset the later ones would
        // inherit that.
        EXPECT_TRUE(Physics::QueriesHitTriggers()) << "reset with the previous engine instance";
    }
    // The size is the full extent, not half: size 2 at y = 5 spans 4 to 6.
    static BoxCollider* Box(const char* name, Vector3 at, Vector3 size, int layer = 0) {
        Node* n = Node::Create(name);
        n->SetPosition(at);
        n->SetLayer(layer);
        auto* b = n->AddComponent<BoxCollider>();
        b->SetSize(size);
        return b;
    }
    const Ray down{{0, 10, 0}, {0, -1, 0}};
};

}  // namespace

TEST_F(PhysicsTest, NearestColliderWinsWithPointNormalAndTag) {
    Box("far", {0, 0, 0}, {2, 2, 2});
    BoxCollider* near = Box("near", {0, 5, 0}, {2, 2, 2});
    near->GetNode()->SetTag("Ground");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_TRUE(hit.collider->GetNode()->CompareTag("Ground"));
    // The near box's top is 5 + 1 = 6, and 10 - 6 = 4 is the distance. The far box, topping out at
    // 1, is hidden behind it.
    EXPECT_NEAR(hit.point.y, 6, 1e-4f);
    EXPECT_NEAR(hit.distance, 4, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    // Too short a ray reaches nothing.
    EXPECT_FALSE(Physics::Raycast(down, hit, 3.5f));
}

TEST_F(PhysicsTest, LayerMaskTriggersAndDisabledCollidersAreSkipped) {
    // This box hides the other from the ray, so a hit on "b" means "a" was filtered out.
    BoxCollider* a = Box("a", {0, 5, 0}, {2, 2, 2}, 3);
    BoxCollider* b = Box("b", {0, 0, 0}, {2, 2, 2}, 2);  // Ignore Raycast
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, a);
    // Layer 2 is left out of the default mask, so masking layer 3 too leaves nothing.
    EXPECT_FALSE(Physics::Raycast(down, hit, Mathf::Infinity, Physics::DefaultRaycastLayers & ~(1 << 3)));
    ASSERT_TRUE(Physics::Raycast(down, hit, Mathf::Infinity, Physics::AllLayers & ~(1 << 3)));
    EXPECT_EQ(hit.collider, b);
    a->SetIsTrigger(true);
    ASSERT_TRUE(Physics::Raycast(down, hit, Mathf::Infinity, Physics::AllLayers));
    EXPECT_EQ(hit.collider, a);
    // The argument overrides the shared setting for this one cast.
    ASSERT_TRUE(Physics::Raycast(down, hit, Mathf::Infinity, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, b);
    // With no argument given, the cast falls back on the shared setting, so the trigger is now
    // skipped here too.
    Physics::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast(down, hit, Mathf::Infinity, Physics::AllLayers));
    EXPECT_EQ(hit.collider, b);
    // Deactivating the node is enough; its collider stays enabled.
    b->GetNode()->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(down, hit, Mathf::Infinity, Physics::AllLayers));
}

TEST_F(PhysicsTest, RotatedScaledBoxesAndSpheres) {
    BoxCollider* box = Box("box", {0, 0, 0}, {1, 1, 1});
    box->GetNode()->SetLocalScale({4, 4, 4});
    box->GetNode()->SetRotation(Quaternion::Euler(0, 0, 45));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(down, hit));
    // A diamond: its top corner is 2 * sqrt(2) up.
    EXPECT_NEAR(hit.point.y, 2 * std::sqrt(2.f), 1e-3f);
    // Leaves the ball as the only collider that can be hit.
    box->SetEnabled(false);

    Node* ball = Node::Create("ball");
    ball->SetPosition({0, 3, 0});
    ball->SetLocalScale({2, 1, 1});
    auto* sphere = ball->AddComponent<SphereCollider>();
    // The ball's top is then 3 + 2 = 5.
    sphere->SetRadius(1);  // scaled by the largest axis: 2
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, sphere);
    EXPECT_NEAR(hit.point.y, 5, 1e-4f);
    // Pointing away, or from inside.
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 10, 0}, {0, 1, 0}}, hit));
    // A ray that starts inside a collider counts as a hit at distance 0.
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 3, 0}, {1, 0, 0}}, hit));
    EXPECT_EQ(hit.distance, 0.f);
    // A NaN length is a miss rather than an exception, unlike the bad radius below.
    EXPECT_FALSE(Physics::Raycast(down, hit, NAN));
    EXPECT_THROW(sphere->SetRadius(-1), std::invalid_argument);
}
