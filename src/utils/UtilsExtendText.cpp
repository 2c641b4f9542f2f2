/*
 * Measures, wraps and strips text held as UTF-8. Width and wrapping decode to code points first,
 * so that a multi-byte character counts once and is never split, while the digit helpers work on
 * raw bytes.
 */
#include "src/utils/UtilsExtendText.h"

#include <algorithm>

#include "engine/codec/Utf8.h"
#include "src/utils/NumberText.h"

namespace zorvan::UtilsExtend {

namespace Utf8 = engine::codec::Utf8;

namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
}  // namespace

int CharsetLengthCount(const std::string& line) {
    int width = 0;
    // "a1中" measures 1 + 2 + 3 = 6.
    for (char32_t c : Utf8::Decode(line)) width += IsDigit(c) ? 2 : IsChineseCharacter(c) ? 3 : 1;
    return width;
}

bool IsChineseCharacter(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

std::string StringSplitByGap(const std::string& str, int gap) {
    // A negative gap is never reached: no breaks.
    if (gap < 0) return str;
    std::string out;
    out.reserve(str.size() + str.size() / static_cast<size_t>(gap + 1) + 1);
    int count = 0;
    for (char32_t c : Utf8::Decode(str)) {
        if (count == gap) {
            // The character after a break starts the next line uncounted.
            out += '\n';
            count = 0;
        } else {
            ++count;
        }
        Utf8::Append(out, c);
    }
    return out;
}

std::string GapLine(const std::string& line, int gap) { return StringSplitByGap(line, gap); }

// Clamped before the cast, since a negative count would turn into a huge size_t.
std::string StringNeedSizeGapStringBy(int cnt) { return std::string(static_cast<size_t>(std::max(cnt, 0)), ' '); }

std::string replaceAllDigt(const std::string& line) {
    std::string out = line;
    // Byte-wise removal cannot damage a character: every byte of a multi-byte UTF-8 sequence is
    // 0x80 or above.
    std::erase_if(out, [](char c) { return c >= '0' && c <= '9'; });
    return out;
}

int FindDigit(const std::string& name) {
    std::string digits;
    std::copy_if(name.begin(), name.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    // "a12b3" gives "123" and so 123.
    return digits.empty() ? 0 : detail::ParseInt32(digits, "FindDigit");
}

}  // namespace zorvan::UtilsExtend
