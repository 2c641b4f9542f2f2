/*
 * Lays 32-bit values out as bytes and reads them back by shifting, so the results do not depend on
 * the byte order of the machine. The big-endian functions with public names all forward to one
 * pair of helpers, so a change there affects both name families.
 */
#include "src/utils/UtilsExtendBytes.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace zorvan::UtilsExtend {

namespace {

Bytes BigEndian(int value) {
    auto u = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

int ReadBigEndian(ByteView src) {
    // A wrong length gives the same 0 as four zero bytes, so callers that must tell them apart
    // check the size first.
    if (src.size() != 4) return 0;
    // Each byte is widened to uint32_t before its shift, as a promoted int could overflow at << 24
    // for bytes from 0x80 up.
    return static_cast<int>(uint32_t{src[0]} << 24 | uint32_t{src[1]} << 16 | uint32_t{src[2]} << 8 | src[3]);
}

}  // namespace

Bytes IntoBytesLittleEnd(int num) {
    auto u = static_cast<uint32_t>(num);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

int BytesToIntLittleEnd(ByteView data) {
    if (data.size() < 4)
        throw std::out_of_range("BytesToIntLittleEnd: needs 4 bytes, got " + std::to_string(data.size()));
    // Bytes after the fourth are ignored; 01 02 00 00 gives 1 + 2 * 256 = 513.
    return static_cast<int>(data[0] | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
}

Bytes IntToBytesLittEnd(int value) { return BigEndian(value); }
int BytesToIntLittEnd(ByteView src) { return ReadBigEndian(src); }
Bytes IntToBytes(int value) { return BigEndian(value); }
int BytesToInt(ByteView src) { return ReadBigEndian(src); }

int SingleToInt32Bits(float value) { return std::bit_cast<int>(value); }
float Int32BitsToSingle(int value) { return std::bit_cast<float>(value); }

}  // namespace zorvan::UtilsExtend
