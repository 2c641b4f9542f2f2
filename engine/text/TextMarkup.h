#pragma once
// Markup of a label's text: <b> <i> <color=#RRGGBB[AA]> <size=N> and their closing tags.
// Anything else that looks like a tag, and a closing tag with nothing open, stays as text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"

namespace zorvan::engine::detail {

struct StyleRun {
    uint32_t begin = 0, end = 0;  // byte range of the visible text
    int size = 0;                 // 0: the base size
    bool bold = false, italic = false;
    bool hasColor = false;
    Color32 color{255, 255, 255, 255};
    bool SameStyle(const StyleRun& o) const {
        return size == o.size && bold == o.bold && italic == o.italic && hasColor == o.hasColor && color == o.color;
    }
};

// Splits text into its visible characters and the style runs over them. Without markup the
// text is one run. The outputs are cleared first, and keep their capacity.
void ParseMarkup(std::string_view text, bool richText, std::string& visible, std::vector<StyleRun>& runs,
                 std::vector<Color32>& colorStack, std::vector<int>& sizeStack);

}  // namespace zorvan::engine::detail
