#pragma once
// Small UI scenes for tests: an overlay canvas the size of the screen, rectangles with an
// image on them, an event system, and a pointer driven through Input frame by frame.
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace zorvan::test {

// A root overlay canvas (lower-left of the screen is its local (-w/2, -h/2)).
inline engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    engine::Node* node = engine::Node::Create(name);
    node->AddComponent<engine::RectTransform>();
    auto* canvas = node->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    return canvas;
}

// A rectangle anchored at its parent's lower-left corner, covering screen pixels
// (x, y)..(x + w, y + h) when the parent is a canvas or a rectangle of the same frame.
inline engine::RectTransform* MakeRect(const std::string& name, engine::Node* parent, float x, float y, float w,
                                       float h, bool withImage = true) {
    engine::Node* node = engine::Node::Create(name, parent);
    auto* rect = node->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({x, y});
    if (withImage) node->AddComponent<engine::Image>();
    return rect;
}

// A dropdown at (0, 0, 400, 100) with a caption, and an inactive template above it holding
// one row: a toggle with the label "Item Label" that reads "Toggle" until filled.
inline engine::Dropdown* MakeDropdown(engine::Node* parent, const std::vector<std::string>& options) {
    using namespace engine;
    Node* node = MakeRect("dropdown", parent, 0, 0, 400, 100)->GetNode();
    auto* dd = node->AddComponent<Dropdown>();
    dd->SetCaptionText(MakeRect("Label", node, 0, 0, 400, 100, false)->GetNode()->AddComponent<Text>());
    Node* templ = MakeRect("Template", node, 0, 200, 400, 600, false)->GetNode();
    Node* item = MakeRect("Item", templ, 0, 0, 400, 100)->GetNode();
    item->AddComponent<Toggle>();
    Text* label = MakeRect("Item Label", item, 0, 0, 400, 100, false)->GetNode()->AddComponent<Text>();
    label->SetText("Toggle");
    dd->SetTemplate(templ->GetComponent<RectTransform>());
    dd->SetItemText(label);
    templ->SetActive(false);
    dd->AddOptions(options);
    return dd;
}

inline void SetTouch(engine::Vector2 at, engine::TouchPhase phase, engine::Vector2 delta = {}) {
    const engine::Touch t{0, at, delta, phase};
    engine::Input::SetTouches({&t, 1});
}

}  // namespace zorvan::test
