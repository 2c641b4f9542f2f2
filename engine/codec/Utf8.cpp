/*
 * Encodes and decodes UTF-8, replacing invalid input instead of failing. Decoding, validation,
 * repair and counting all walk the text through ForEach, which asks Next for one step at a time,
 * so they agree on where sequences start and end. FromBytes strips a byte-order mark before
 * repairing; ToBytes copies the text as it is, without validating it.
 */
#include "engine/codec/Utf8.h"

#include <algorithm>

namespace zorvan::engine::codec::Utf8 {

namespace {

// Decodes one code point at `at`. On an invalid sequence gives Replacement and the length
// of the maximal subpart that was valid so far (at least 1).
struct Step {
    char32_t codePoint;
    size_t length;
    bool valid;
};

// The lead byte fixes how many continuation bytes must follow. On failure the length covers only
// the bytes accepted so far, so the offending byte starts the next step: E2 82 41 gives one
// replacement of length 2, then 'A'. The offset must lie inside the text.
Step Next(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};

    size_t need;
    char32_t cp;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    // C0 and C1 could only start overlong forms of ASCII; they, stray continuation bytes and F5 to
    // FF end in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return {Replacement, 1, false};
    }

    size_t i = 1;
    for (; i <= need; ++i) {
        if (at + i >= text.size()) return {Replacement, i, false};
        uint8_t b = byte(at + i);
        uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) return {Replacement, i, false};
        cp = cp << 6 | (b & 0x3F);
    }
    // The loop has run one past need, so i equals the whole sequence length: E2 82 AC gives 0x20AC
    // with length 3.
    return {cp, i, true};
}

template <typename Visit>
void ForEach(std::string_view text, Visit visit) {
    for (size_t at = 0; at < text.size();) {
        Step step = Next(text, at);
        visit(step, at);
        // The length is at least 1 even for invalid input, which is what makes the loop end.
        at += step.length;
    }
}

}  // namespace

void Append(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = Replacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints) Append(out, cp);
    return out;
}

std::u32string Decode(std::string_view text) {
    std::u32string out;
    // Each step consumes at least one byte, so the byte count bounds the number of code points.
    out.reserve(text.size());
    ForEach(text, [&](const Step& step, size_t) { out += step.codePoint; });
    return out;
}

bool IsValid(std::string_view text) {
    bool valid = true;
    ForEach(text, [&](const Step& step, size_t) { valid = valid && step.valid; });
    return valid;
}

std::string Repair(std::string_view text) {
    std::string out;
    // Only a first guess: a replacement takes three bytes, so a lone FF grows to EF BF BD.
    out.reserve(text.size());
    ForEach(text, [&](const Step& step, size_t at) {
        if (step.valid)
            out.append(text.substr(at, step.length));
        else
            Append(out, Replacement);
    });
    return out;
}

size_t CodePointCount(std::string_view text) {
    size_t count = 0;
    ForEach(text, [&](const Step&, size_t) { ++count; });
    return count;
}

bool HasBom(std::string_view text) { return text.starts_with(Bom); }

std::string_view StripBom(std::string_view text) { return HasBom(text) ? text.substr(Bom.size()) : text; }

std::string FromBytes(ByteView bytes) { return Repair(StripBom(AsText(bytes))); }

Bytes ToBytes(std::string_view text, bool withBom) {
    const size_t prefix = withBom ? Bom.size() : 0;
    Bytes out(prefix + text.size());
    std::copy(Bom.begin(), Bom.begin() + static_cast<std::ptrdiff_t>(prefix), out.begin());
    std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(prefix));
    return out;
}

}  // namespace zorvan::engine::codec::Utf8
