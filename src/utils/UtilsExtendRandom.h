#pragma once
// Random names, ids and ranges of UtilsExtend, drawn from the engine's random source
// (UUID excepted: it takes fresh entropy, so ids differ across seeded runs).
#include <cstdint>
#include <string>

namespace zorvan::UtilsExtend {

// A surname followed by a male (man) or female given name, without a space.
std::string RandomName(bool man);
// The first 8 bytes of a fresh random (version 4) GUID, read little-endian: always positive.
int64_t UUID();
// Float in [min, max]; min when the range is empty.
float RandomRange(float min, float max);
// Integer in [min, max); min when the range is empty.
int RandomRange(int min, int max);

}  // namespace zorvan::UtilsExtend
