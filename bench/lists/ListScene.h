#pragma once
// A player on a manual clock with an overlay canvas holding a vertical scroll view (viewport
// first child of the scroll node, content first child of the viewport) and an inactive
// 100-high item template, for the list benchmarks.
#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace zorvan::bench {

struct ListScene {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
    engine::Node* scrollNode = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    engine::Node* item = nullptr;

    ListScene(float width, float height) {
        using namespace engine;
        player.Start();
        Node* root = Node::Create("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        scrollNode = Rect("list", root, width, height, {0, 0}, {0, 0}, {0, 0});
        scroll = scrollNode->AddComponent<ScrollRect>();
        Node* viewport = Rect("Viewport", scrollNode, width, height, {0, 0}, {0, 0}, {0, 0});
        content = Rect("Content", viewport, 0, height, {0, 1}, {1, 1}, {0.5f, 1})->GetComponent<RectTransform>();
        scroll->SetViewport(viewport->GetComponent<RectTransform>());
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetInertia(false);
        item = Rect("item", root, width, 100, {0, 0}, {0, 0}, {0, 0});
        item->SetActive(false);
    }
    static engine::Node* Rect(const char* name, engine::Node* parent, float w, float h, engine::Vector2 aMin,
                              engine::Vector2 aMax, engine::Vector2 pivot) {
        engine::Node* n = engine::Node::Create(name, parent);
        auto* r = n->AddComponent<engine::RectTransform>();
        r->SetAnchorMin(aMin);
        r->SetAnchorMax(aMax);
        r->SetPivot(pivot);
        r->SetSizeDelta({w, h});
        r->SetAnchoredPosition({0, 0});
        return n;
    }
    void Frame() {
        clock->Advance(1.0 / 60);
        player.Frame();
    }
};

}  // namespace zorvan::bench
