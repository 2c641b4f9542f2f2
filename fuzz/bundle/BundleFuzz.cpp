// The bundle reader on arbitrary bytes: as given, and resealed with a matching CRC so the
// table and asset checks behind the checksum get explored too.
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/content/Bundle.h"
#include "engine/content/BundleIndex.h"
#include "engine/core/Log.h"

using namespace zorvan::engine;

namespace {

void Exercise(std::vector<uint8_t> bytes) {
    try {
        auto bundle = Bundle::LoadFromMemory(std::move(bytes));
        for (const auto& name : bundle->AllAssetNames()) bundle->Contains(name);
        bundle->LoadAllAssets();
        bundle->Unload(true);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Log::SetSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::vector<uint8_t> bytes(data, data + size);
    Exercise(bytes);
    if (bytes.size() >= BundleHeaderSize) {
        const uint32_t crc = ComputeBundleCrc(bytes);
        for (size_t i = 0; i < 4; ++i) bytes[BundleCrcOffset + i] = static_cast<uint8_t>(crc >> (8 * i));
        Exercise(std::move(bytes));
    }
    return 0;
}
