#pragma once
// A scroll view on an overlay canvas for the list tests: the scroll view's node is the
// viewport's parent, the viewport fills it, and the content is its first child, anchored to
// the viewport's top (vertical) or left (horizontal) edge. The item template is an inactive
// 100 x 100 rectangle under the canvas.
#include "engine/ui/ScrollRect.h"
#include "tests/support/UiScene.h"

namespace zorvan::test {

struct ListScene {
    engine::Node* root = nullptr;
    engine::Node* scrollNode = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* viewport = nullptr;
    engine::RectTransform* content = nullptr;
    engine::Node* item = nullptr;

    explicit ListScene(float width, float height, bool vertical = true) {
        using namespace engine;
        root = MakeCanvas("Canvas")->GetNode();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        scrollNode = MakeRect("list", root, 0, 0, width, height)->GetNode();
        scroll = scrollNode->AddComponent<ScrollRect>();
        viewport = MakeRect("Viewport", scrollNode, 0, 0, width, height, false);
        content = MakeRect("Content", viewport->GetNode(), 0, 0, width, height, false);
        const Vector2 edge = vertical ? Vector2{0.5f, 1} : Vector2{0, 0.5f};
        content->SetAnchorMin(vertical ? Vector2{0, 1} : Vector2{0, 0});
        content->SetAnchorMax(vertical ? Vector2{1, 1} : Vector2{0, 1});
        content->SetPivot(edge);
        content->SetSizeDelta(vertical ? Vector2{0, height} : Vector2{width, 0});
        content->SetAnchoredPosition({0, 0});
        scroll->SetViewport(viewport);
        scroll->SetContent(content);
        scroll->SetHorizontal(!vertical);
        scroll->SetVertical(vertical);
        scroll->SetInertia(false);
        item = MakeRect("item", root, 0, 0, 100, 100, false)->GetNode();
        item->SetActive(false);
    }
};

}  // namespace zorvan::test
