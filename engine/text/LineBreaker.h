#pragma once
// Where lines may break (UAX #14 through ICU): between ideographs, after spaces and hyphens,
// never before closing punctuation. One iterator is kept and reused for every text.
#include <cstdint>
#include <string_view>
#include <vector>

struct UBreakIterator;

namespace zorvan::engine::detail {

class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // Byte offsets of valid UTF-8 text before which a line may start, ascending (0 excluded).
    // False when ICU refuses the text; out is then empty.
    bool Find(std::string_view utf8, std::vector<uint32_t>& out);

private:
    UBreakIterator* iterator = nullptr;
};

}  // namespace zorvan::engine::detail
