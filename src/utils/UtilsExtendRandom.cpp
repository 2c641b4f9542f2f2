#include "src/utils/UtilsExtendRandom.h"

#include <random>
#include <span>

#include "engine/core/Random.h"
#include "src/utils/UtilsExtendNames.h"

namespace zorvan::UtilsExtend {

namespace {
std::string_view Pick(std::span<const std::string_view> table) {
    return table[static_cast<size_t>(RandomRange(0, static_cast<int>(table.size())))];
}
}  // namespace

std::string RandomName(bool man) {
    std::string name(Pick(firName));
    name += man ? Pick(manSecond) : Pick(womanSecond);
    return name;
}

int64_t UUID() {
    // Only the first 8 bytes of the GUID are read; of its fixed bits they hold the version,
    // the high nibble of byte 7.
    std::random_device entropy;
    uint64_t value = static_cast<uint64_t>(entropy()) | static_cast<uint64_t>(entropy()) << 32;
    value = (value & ~(uint64_t{0xF} << 60)) | uint64_t{0x4} << 60;
    return static_cast<int64_t>(value);
}

float RandomRange(float min, float max) { return engine::Random::Range(min, max); }

int RandomRange(int min, int max) { return engine::Random::Range(min, max); }

}  // namespace zorvan::UtilsExtend
