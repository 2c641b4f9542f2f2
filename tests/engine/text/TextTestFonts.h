#pragma once
// Fonts and settings the text tests share.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextGenerationSettings.h"

namespace zorvan::test {

inline engine::Font* BuiltinFont() {
    engine::Font* font = engine::Font::GetBuiltinResource("LegacyRuntime.ttf");
    if (!font) ADD_FAILURE() << "no built-in font installed";
    return font;
}

inline engine::TextGenerationSettings Settings(engine::Font* font, int size, engine::Vector2 extents) {
    engine::TextGenerationSettings s;
    s.font = font;
    s.fontSize = size;
    s.generationExtents = extents;
    s.pivot = {0, 1};  // the rectangle hangs down and right from the origin
    return s;
}

}  // namespace zorvan::test
