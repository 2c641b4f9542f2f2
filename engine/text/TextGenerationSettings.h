#pragma once
// What a text generation is asked for. Sizes are in layout units; the generator multiplies
// font sizes and extents by the scale factor and lays out in pixels.
#include "engine/core/Color.h"
#include "engine/core/Vector.h"
#include "engine/text/TextEnums.h"

namespace zorvan::engine {

class Font;

struct TextGenerationSettings {
    Font* font = nullptr;
    Color color = Color::White();
    // 0 (or less): the font's own size. A font that is not dynamic always uses its own size.
    int fontSize = 0;
    float lineSpacing = 1.f;
    bool richText = true;
    float scaleFactor = 1.f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool updateBounds = false;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    Vector2 generationExtents;
    Vector2 pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;

    bool operator==(const TextGenerationSettings&) const = default;
};

}  // namespace zorvan::engine
