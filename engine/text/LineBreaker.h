#pragma once
// Where lines may break (UAX #14 through ICU): between ideographs, after spaces and hyphens,
// never before closing punctuation. Asked only near the ends of lines, so a long paragraph
// costs one lookup per line rather than a walk over every character.
#include <cstdint>
#include <string_view>

struct UBreakIterator;
struct UText;

namespace zorvan::engine::detail {

class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // Valid UTF-8 that stays alive and unchanged until the next SetText. False when ICU refuses it.
    bool SetText(std::string_view utf8);
    // The last byte offset before `offset` at which a line may start (0 excluded), or -1.
    int32_t Preceding(uint32_t offset);

private:
    UBreakIterator* iterator = nullptr;
    UText* text = nullptr;
    bool ready = false;
};

}  // namespace zorvan::engine::detail
