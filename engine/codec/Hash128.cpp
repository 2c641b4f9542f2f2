/*
 * Converts between 16-byte hashes and their hex text. Parse and TryParse share one checker that
 * fills the bytes and returns any problem as text, so both accept the same input and differ only
 * in how they report failure.
 */
#include "engine/codec/Hash128.h"

#include <cstring>
#include <stdexcept>

#include "engine/codec/Hex.h"
#include "engine/codec/Md5.h"

namespace zorvan::engine::codec {

namespace {

std::string ParseProblem(std::string_view text, std::array<uint8_t, Hash128::Size>& out) {
    // The length must be checked first: DecodeInto indexes two characters per output byte without
    // looking at the size of the text.
    if (text.size() != Hash128::TextLength)
        return "a 128-bit hash needs " + std::to_string(Hash128::TextLength) + " hex digits, got " +
               std::to_string(text.size()) + " characters";
    if (size_t bad = Hex::DecodeInto(text, out); bad != std::string_view::npos)
        return "a 128-bit hash has a non-hex character at offset " + std::to_string(bad);
    return {};
}

}  // namespace

Hash128 Hash128::Parse(std::string_view text) {
    std::array<uint8_t, Size> bytes{};
    if (auto problem = ParseProblem(text, bytes); !problem.empty()) throw std::invalid_argument(problem);
    return Hash128(bytes);
}

std::optional<Hash128> Hash128::TryParse(std::string_view text, std::string* error) {
    std::array<uint8_t, Size> bytes{};
    auto problem = ParseProblem(text, bytes);
    // Written on success too, so a reused error string does not keep an earlier message.
    if (error) *error = problem;
    if (!problem.empty()) return std::nullopt;
    return Hash128(bytes);
}

Hash128 Hash128::Compute(ByteView content) { return Hash128(Md5::Compute(content)); }

std::string Hash128::ToString() const { return Hex::Encode(bytes); }

}  // namespace zorvan::engine::codec

size_t std::hash<zorvan::engine::codec::Hash128>::operator()(const zorvan::engine::codec::Hash128& hash) const noexcept {
    // The bytes are already uniformly distributed; fold both halves.
    uint64_t a = 0, b = 0;
    std::memcpy(&a, hash.Bytes().data(), 8);
    std::memcpy(&b, hash.Bytes().data() + 8, 8);
    // The multiplication keeps the halves from cancelling: with a plain XOR, every hash whose two
    // halves are equal would give 0.
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}
