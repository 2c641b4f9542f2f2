#pragma once
// A UI scene for behaviour tests: an overlay canvas, an event system and a finger driven
// through Input frame by frame on the manual clock.
#include "engine/core/Node.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

namespace zorvan::test {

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
