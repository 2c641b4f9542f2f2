#pragma once
// A screen-space canvas to place labels on: each label gets its own node with a rectangle of
// the given size, centred at a position in the canvas (or in a parent node).
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Vector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace zorvan::test {

class LabelCanvas {
public:
    LabelCanvas();

    engine::Node* Root() const { return root; }
    engine::Canvas* GetCanvas() const { return canvas; }
    // A node with a rectangle under parent (the canvas when null).
    engine::Node* AddNode(const std::string& name, engine::Vector2 size, engine::Vector2 position = {},
                          engine::Node* parent = nullptr);
    engine::Text* AddLabel(const std::string& name, const std::string& text, engine::Vector2 size,
                           engine::Vector2 position = {}, engine::Node* parent = nullptr);

private:
    engine::Node* root;
    engine::Canvas* canvas;
};

}  // namespace zorvan::test
