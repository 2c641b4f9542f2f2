#pragma once
// A running engine with a canvas, and helpers to step the tween runtime by exact times.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/UIAnimationManager.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan::test {

class TweenFixture : public PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        canvas = engine::Node::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
    }

    // One runtime step with the same scaled and unscaled time, outside the frame loop.
    static void Tick(float dt) { UIAnimationManager::Instance()->TickAll(dt, dt); }
    static void Tick(float dt, int count) {
        for (int i = 0; i < count; ++i) Tick(dt);
    }
    static UIAnimationManager& Manager() { return *UIAnimationManager::Instance(); }

    engine::Node* MakeNode(const char* name = "node", engine::Node* parent = nullptr) {
        return engine::Node::Create(name, parent ? parent : canvas);
    }
    template <typename T>
    T* MakeUI(const char* name = "ui", engine::Node* parent = nullptr) {
        engine::Node* n = MakeNode(name, parent);
        n->AddComponent<engine::RectTransform>();
        return n->AddComponent<T>();
    }

    engine::Node* canvas = nullptr;
};

// Records every value a float tween delivers.
struct ValueLog {
    std::vector<float> values;
    std::function<void(float)> Receiver() {
        return [this](float v) { values.push_back(v); };
    }
};

}  // namespace zorvan::test
