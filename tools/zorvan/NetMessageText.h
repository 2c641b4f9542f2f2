#pragma once
// Message text shared by `zorvan client` and `zorvan frames`: payloads shown as text or hex,
// and messages given as ID:TEXT, ID:hex:DIGITS or ID:@FILE.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zorvan::tools {

// "text:..." for valid UTF-8 without control characters, else "hex:...".
std::string PayloadText(std::span<const uint8_t> data);

// The bytes of "text:..." or "hex:..."; throws std::invalid_argument for anything else.
std::vector<uint8_t> ParsePayloadText(const std::string& text);

// A decimal 32-bit message id; throws std::invalid_argument otherwise.
int32_t ParseMessageId(const std::string& text);

struct MessageSpec {
    int32_t id = 0;
    std::vector<uint8_t> data;
};

// "ID:TEXT", "ID:hex:DIGITS" or "ID:@FILE"; throws std::invalid_argument naming the problem.
MessageSpec ParseMessageSpec(const std::string& text);

}  // namespace zorvan::tools
