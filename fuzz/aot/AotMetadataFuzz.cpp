// The metadata file reader on any bytes: a refusal names its reason; an accepted file writes back
// to exactly the bytes it was read from. The CRC is also resealed so the checks behind it run.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/codec/Crc32.h"
#include "engine/runtime/AotMetadata.h"

using namespace zorvan::engine;

namespace {

void Exercise(std::span<const uint8_t> bytes) {
    AotMetadata parsed;
    const MetadataLoadResult result = ReadAotMetadata(bytes, parsed);
    if (MetadataLoadResultName(result) == nullptr) std::abort();
    if (result != MetadataLoadResult::OK) return;
    const std::vector<uint8_t> again = WriteAotMetadata(parsed);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Exercise({data, size});
    if (size >= 4) {
        std::vector<uint8_t> resealed(data, data + size);
        const uint32_t crc = codec::Crc32::Compute(std::span<const uint8_t>(resealed).first(size - 4));
        for (size_t i = 0; i < 4; ++i) resealed[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        Exercise(resealed);
    }
    return 0;
}
