/*
 * Checks how a camera is chosen as the main one and how it converts between world, screen and
 * viewport positions. The fixture places a tagged camera of fixed pixel size, and the tests
 * compare its answers with values worked out by hand, first orthographic and then in perspective.
 * The z of a screen or viewport point is the distance in front of the camera, which is what lets a
 * point be converted back.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/render2d/Camera.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class CameraTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Node* node = Node::Create("Main Camera");
        node->SetTag(Camera::MainCameraTag);
        // The camera looks along +z, so points in the plane z = 0 lie at distance 10.
        node->SetPosition({0, 0, -10});
        camera = node->AddComponent<Camera>();
        camera->SetPixelSize(800, 400);
    }
    Camera* camera = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::Main(), camera);
    Node::Create("other")->AddComponent<Camera>();  // untagged
    EXPECT_EQ(Camera::Main(), camera);
    // The untagged camera is still enabled, yet it is not used as a fallback.
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, OrthographicMapsWorldScreenAndViewport) {
    // Size 5: the view is 10 high and 20 wide (aspect 2).
    EXPECT_FLOAT_EQ(camera->Aspect(), 2.f);
    ExpectNear(camera->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
    ExpectNear(camera->WorldToViewportPoint({10, 5, 0}), {1, 1, 10});
    ExpectNear(camera->WorldToScreenPoint({-10, -5, 2}), {0, 0, 12});
    // Pixel 600 of 800 is 0.75 across, and (0.75 - 0.5) * 20 = 5; likewise 300 of 400 gives 2.5.
    ExpectNear(camera->ScreenToWorldPoint({600, 300, 10}), {5, 2.5f, 0});
    ExpectNear(camera->ViewportToWorldPoint(camera->WorldToViewportPoint({3, -1, 4})), {3, -1, 4});
    const Ray ray = camera->ScreenPointToRay({400, 200});
    ExpectNear(ray.direction, {0, 0, 1});
    // An orthographic ray starts on the near plane, not at the camera's position.
    ExpectNear(ray.origin, {0, 0, -10 + camera->NearClipPlane()});
}

TEST_F(CameraTest, PerspectiveRaysLeaveTheEye) {
    camera->SetOrthographic(false);
    camera->SetFieldOfView(90);
    // At distance 10 the half height is 10 and the half width 20.
    ExpectNear(camera->WorldToViewportPoint({20, 10, 0}), {1, 1, 10});
    ExpectNear(camera->ScreenToWorldPoint({800, 400, 10}), {20, 10, 0});
    const Ray ray = camera->ScreenPointToRay({800, 400});
    ExpectNear(ray.origin, {0, 0, -10});
    // GetPoint takes a length along a unit direction, so the eye-to-corner distance, about 24.5,
    // must land exactly on the corner.
    ExpectNear(ray.GetPoint(Vector3{20, 10, 10}.Magnitude()), {20, 10, 0});
}

TEST_F(CameraTest, FollowsTheDisplayUnlessSizedAndRefusesBadSettings) {
    // Zero by zero drops the fixed size and goes back to the display's.
    camera->SetPixelSize(0, 0);
    EXPECT_GT(camera->PixelWidth(), 0);
    EXPECT_THROW(camera->SetPixelSize(-1, 5), std::invalid_argument);
    EXPECT_THROW(camera->SetOrthographicSize(0), std::invalid_argument);
    // At 180 degrees the half angle is 90, whose tangent has no finite value.
    EXPECT_THROW(camera->SetFieldOfView(180), std::invalid_argument);
    EXPECT_THROW(camera->SetClipPlanes(5, 1), std::invalid_argument);
}
