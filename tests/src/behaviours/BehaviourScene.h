#pragma once
// A UI scene for behaviour tests: an overlay canvas, an event system and a finger driven
// through Input frame by frame on the manual clock.
#include "engine/core/Node.h"
#include "engine/render2d/Camera.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

namespace zorvan::test {

// The main camera at `at`, looking along +z, with a render target of the given size.
inline engine::Camera* MakeMainCamera(engine::Vector3 at, int width = 400, int height = 200) {
    engine::Node* node = engine::Node::Create("Main Camera");
    node->SetTag(engine::Camera::MainCameraTag);
    node->SetPosition(at);
    auto* camera = node->AddComponent<engine::Camera>();
    camera->SetPixelSize(width, height);
    return camera;
}

class BehaviourScene : public PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        engine::Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = MakeCanvas("Canvas")->GetNode();
    }
    // Frames of dt with the finger held at `at` (touches last one frame).
    void Hold(engine::Vector2 at, int frames, double dt) {
        for (int i = 0; i < frames; ++i) {
            SetTouch(at, engine::TouchPhase::Stationary);
            Step(1, dt);
        }
    }
    void Press(engine::Vector2 at, double dt = 1.0 / 60) {
        SetTouch(at, engine::TouchPhase::Began);
        Step(1, dt);
    }
    void Release(engine::Vector2 at, double dt = 1.0 / 60) {
        SetTouch(at, engine::TouchPhase::Ended);
        Step(1, dt);
    }
    void Move(engine::Vector2 at, engine::Vector2 delta, double dt = 1.0 / 60) {
        SetTouch(at, engine::TouchPhase::Moved, delta);
        Step(1, dt);
    }
    engine::Node* canvas = nullptr;
};

}  // namespace zorvan::test
