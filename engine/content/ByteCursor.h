/*
 * Reads and writes little-endian integers byte by byte, so neither host byte order nor alignment
 * matters.
 */
#pragma once
// Little-endian reads from a bounded buffer; running past the end throws BundleError.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "engine/content/BundleError.h"

namespace zorvan::engine::detail {

class ByteCursor {
public:
    explicit ByteCursor(std::span<const uint8_t> bytes) : bytes(bytes) {}

    // T must be an unsigned integer type for the shifts to behave. Bytes 34 12 read as uint16_t
    // give 0x1234.
    template <typename T>
    T Read() {
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(Take(1)[0]) << (8 * i));
        return value;
    }

    // The view points into the buffer, which must outlive it.
    std::string_view Text(size_t length) {
        auto span = Take(length);
        return {reinterpret_cast<const char*>(span.data()), span.size()};
    }

    size_t Remaining() const { return bytes.size() - at; }

private:
    // at never exceeds the size, so Remaining cannot wrap.
    std::span<const uint8_t> Take(size_t n) {
        if (n > Remaining()) throw BundleError("bundle table ends early");
        auto span = bytes.subspan(at, n);
        at += n;
        return span;
    }

    std::span<const uint8_t> bytes;
    size_t at = 0;
};

// The caller ensures out has room; higher bytes of value are dropped.
inline void PutLE(std::span<uint8_t> out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace zorvan::engine::detail
