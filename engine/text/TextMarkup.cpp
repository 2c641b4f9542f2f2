/*
 * Splits label text into visible bytes and style runs in one left-to-right pass. An accepted tag
 * changes a depth counter or a stack, and the resulting style is compared with that of the open
 * run, so a run closes only when the style changes. A rejected tag gives up just its '<' as text,
 * and scanning resumes right after it. Runs come out in order and without gaps, as offsets into
 * the visible text.
 */
#include "engine/text/TextMarkup.h"

#include <charconv>

namespace zorvan::engine::detail {
namespace {

// Tag sizes above this are taken as text: nothing larger can be drawn.
constexpr int MaxTagSize = 1024;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseColor(std::string_view v, Color32& out) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') return false;
    uint8_t ch[4] = {0, 0, 0, 255};
    // "#FF8000" takes three rounds (i = 0, 2, 4) and gives 255, 128, 0 with alpha left at 255; a
    // nine-character value adds a fourth round that overwrites alpha.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        const int hi = HexDigit(v[i + 1]), lo = HexDigit(v[i + 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

bool ParseSize(std::string_view v, int& out) {
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end check refuses trailing characters, so "12px" fails instead of reading as 12; out is
    // untouched on failure.
    if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > MaxTagSize) return false;
    out = n;
    return true;
}

}  // namespace

void ParseMarkup(std::string_view text, bool richText, std::string& visible, std::vector<StyleRun>& runs,
                 std::vector<Color32>& colorStack, std::vector<int>& sizeStack) {
    visible.clear();
    runs.clear();
    colorStack.clear();
    sizeStack.clear();
    if (!richText || text.find('<') == std::string_view::npos) {
        visible.assign(text);
        runs.push_back({0, static_cast<uint32_t>(text.size())});
        return;
    }
    int boldDepth = 0, italicDepth = 0;
    StyleRun current;
    auto restyle = [&] {
        StyleRun next;
        next.bold = boldDepth > 0;
        next.italic = italicDepth > 0;
        next.hasColor = !colorStack.empty();
        if (next.hasColor) next.color = colorStack.back();
        next.size = sizeStack.empty() ? 0 : sizeStack.back();
        // A second bold tag inside bold changes only the depth, so the open run goes on.
        if (next.SameStyle(current)) return;
        current.end = static_cast<uint32_t>(visible.size());
        // Tags with no text between them leave an empty run, which is dropped; the next run starts
        // at the same offset.
        if (current.end > current.begin) runs.push_back(current);
        next.begin = current.end;
        current = next;
    };
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('<', i);
        const size_t stop = open == std::string_view::npos ? text.size() : open;
        visible.append(text.substr(i, stop - i));
        if (open == std::string_view::npos) break;
        // The nearest '>' may belong to a later tag. The name then matches nothing, the '<'
        // becomes text, and the later tag is still found on its own.
        const size_t close = text.find('>', open + 1);
        bool taken = false;
        if (close != std::string_view::npos) {
            std::string_view tag = text.substr(open + 1, close - open - 1);
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing) tag.remove_prefix(1);
            const size_t eq = tag.find('=');
            const std::string_view name = tag.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view{} : tag.substr(eq + 1);
            const bool hasValue = eq != std::string_view::npos;
            Color32 color;
            int size = 0;
            if (closing && !hasValue) {
                // Each kind closes independently: closing bold while an inner italic is open ends
                // bold and leaves italic running.
                if (name == "b" && boldDepth > 0)
                    taken = (--boldDepth, true);
                else if (name == "i" && italicDepth > 0)
                    taken = (--italicDepth, true);
                else if (name == "color" && !colorStack.empty())
                    taken = (colorStack.pop_back(), true);
                else if (name == "size" && !sizeStack.empty())
                    taken = (sizeStack.pop_back(), true);
            } else if (!closing) {
                if (name == "b" && !hasValue)
                    taken = (++boldDepth, true);
                else if (name == "i" && !hasValue)
                    taken = (++italicDepth, true);
                else if (name == "color" && ParseColor(value, color))
                    taken = (colorStack.push_back(color), true);
                else if (name == "size" && ParseSize(value, size))
                    taken = (sizeStack.push_back(size), true);
            }
        }
        if (taken) {
            restyle();
            i = close + 1;
        } else {
            visible.push_back('<');
            i = open + 1;
        }
    }
    current.end = static_cast<uint32_t>(visible.size());
    // Text made of tags alone yields one empty run, so runs is never empty on return.
    if (current.end > current.begin || runs.empty()) runs.push_back(current);
}

}  // namespace zorvan::engine::detail
