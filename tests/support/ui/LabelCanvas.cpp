/*
 * Builds a small node tree: a root carrying a rectangle and the canvas, with further nodes below
 * it. AddLabel goes through AddNode, so labels and bare nodes are placed the same way.
 */
#include "tests/support/ui/LabelCanvas.h"

#include "engine/ui/RectTransform.h"

namespace zorvan::test {

LabelCanvas::LabelCanvas() : root(engine::Node::Create("Canvas")) {
    root->AddComponent<engine::RectTransform>();
    canvas = root->AddComponent<engine::Canvas>();
}

engine::Node* LabelCanvas::AddNode(const std::string& name, engine::Vector2 size, engine::Vector2 position,
                                   engine::Node* parent) {
    // A null parent falls back to the root, so the position is then relative to the canvas;
    // passing a node returned earlier nests the new one.
    engine::Node* node = engine::Node::Create(name, parent ? parent : root);
    auto* rect = node->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return node;
}

engine::Text* LabelCanvas::AddLabel(const std::string& name, const std::string& text, engine::Vector2 size,
                                    engine::Vector2 position, engine::Node* parent) {
    auto* label = AddNode(name, size, position, parent)->AddComponent<engine::Text>();
    label->SetText(text);
    return label;
}

}  // namespace zorvan::test
