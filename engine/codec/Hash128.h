#pragma once
// A 128-bit content hash written as 32 hex digits. It names a bundle version in the
// update manifest and the bundle cache, so its text form must round-trip exactly.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec {

class Hash128 {
public:
    static constexpr size_t Size = 16;
    static constexpr size_t TextLength = 2 * Size;

    constexpr Hash128() = default;
    explicit constexpr Hash128(const std::array<uint8_t, Size>& bytes) : bytes(bytes) {}

    // Exactly 32 hex digits, either case, nothing else. Throws std::invalid_argument whose
    // message says what is wrong with the text.
    static Hash128 Parse(std::string_view text);
    // Empty when the text does not parse; `error` (if given) receives the reason.
    static std::optional<Hash128> TryParse(std::string_view text, std::string* error = nullptr);
    // The MD5 of the bytes: the hash the pack tool writes for a bundle.
    static Hash128 Compute(ByteView content);

    // 32 lower-case hex digits.
    std::string ToString() const;
    const std::array<uint8_t, Size>& Bytes() const { return bytes; }
    // The all-zero hash stands for "no hash".
    bool IsZero() const { return bytes == std::array<uint8_t, Size>{}; }

    auto operator<=>(const Hash128&) const = default;

private:
    std::array<uint8_t, Size> bytes{};
};

}  // namespace zorvan::engine::codec

template <>
struct std::hash<zorvan::engine::codec::Hash128> {
    size_t operator()(const zorvan::engine::codec::Hash128& hash) const noexcept;
};
