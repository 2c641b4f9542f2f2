#pragma once
// Integers and floats to and from bytes. "LittleEnd" in a name does not promise the order:
// IntoBytesLittleEnd / BytesToIntLittleEnd are little-endian, IntToBytesLittEnd /
// BytesToIntLittEnd are big-endian, as the names have always meant to callers.
#include <cstdint>

#include "engine/codec/Bytes.h"

namespace zorvan::UtilsExtend {

using engine::codec::ByteView;
using engine::codec::Bytes;

// 4 bytes, least significant first.
Bytes IntoBytesLittleEnd(int num);
// The first 4 bytes read least significant first; fewer than 4 throws std::out_of_range.
int BytesToIntLittleEnd(ByteView data);
// 4 bytes, most significant first.
Bytes IntToBytesLittEnd(int value);
// Exactly 4 bytes read most significant first; 0 for any other length.
int BytesToIntLittEnd(ByteView src);
// 4 bytes, most significant first.
Bytes IntToBytes(int value);
// Exactly 4 bytes read most significant first; 0 for any other length.
int BytesToInt(ByteView src);
// The IEEE-754 bit pattern of a float and back.
int SingleToInt32Bits(float value);
float Int32BitsToSingle(int value);

}  // namespace zorvan::UtilsExtend
