/*
 * Turns message payloads into a single line of text and back, and reads messages typed as an id
 * and a payload. PayloadText and ParsePayloadText are a pair: the prefix written by the first
 * tells the second how to read the rest. ParseMessageSpec splits off the id for ParseMessageId and
 * passes hex payloads on to ParsePayloadText.
 */
#include "tools/zorvan/NetMessageText.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/codec/Bytes.h"
#include "engine/codec/Hex.h"
#include "engine/codec/Utf8.h"

namespace zorvan::tools {

namespace codec = engine::codec;

std::string PayloadText(std::span<const uint8_t> data) {
    const std::string_view text = codec::AsText(data);
    bool printable = codec::Utf8::IsValid(text);
    for (size_t i = 0; printable && i < text.size(); ++i) {
        // Unsigned, so that the bytes of multi-byte UTF-8 characters count as 0x80 and up instead
        // of negative. A newline fails the test below, which keeps each payload on one line.
        const auto c = static_cast<unsigned char>(text[i]);
        printable = c >= 0x20 && c != 0x7F;
    }
    return printable ? "text:" + std::string(text) : "hex:" + codec::Hex::Encode(data);
}

std::vector<uint8_t> ParsePayloadText(const std::string& text) {
    if (text.rfind("text:", 0) == 0) return codec::ToBytes(std::string_view(text).substr(5));
    if (text.rfind("hex:", 0) == 0) return codec::Hex::Decode(std::string_view(text).substr(4));
    throw std::invalid_argument("payload must start with text: or hex:, got \"" + text + "\"");
}

int32_t ParseMessageId(const std::string& text) {
    int32_t id = 0;
    const char* last = text.data() + text.size();
    // from_chars stops at the first character it cannot use, so comparing end with last is what
    // rejects "7x".
    const auto [end, error] = std::from_chars(text.data(), last, id);
    if (text.empty() || error != std::errc() || end != last)
        throw std::invalid_argument("message id \"" + text + "\" is not a 32-bit integer");
    return id;
}

MessageSpec ParseMessageSpec(const std::string& text) {
    // Only the first colon splits: "7:a:b" is id 7 with the text "a:b".
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("message \"" + text + "\" is not ID:TEXT, ID:hex:DIGITS or ID:@FILE");
    MessageSpec out;
    out.id = ParseMessageId(text.substr(0, colon));
    const std::string rest = text.substr(colon + 1);
    if (rest.rfind('@', 0) == 0) {
        std::ifstream file(rest.substr(1), std::ios::binary);
        if (!file) throw std::invalid_argument("cannot read message file \"" + rest.substr(1) + "\"");
        out.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else if (rest.rfind("hex:", 0) == 0) {
        out.data = ParsePayloadText(rest);
    } else {
        // A text: prefix is not removed here, so "7:text:hi" carries all of "text:hi".
        out.data = codec::ToBytes(rest);
    }
    return out;
}

}  // namespace zorvan::tools
