#pragma once
// The checked table of a bundle. Read verifies the whole file (BundleFormat.h) before it
// returns, so nothing of a damaged bundle is ever handed out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/BundleFormat.h"
#include "engine/content/BundleSource.h"

namespace zorvan::engine {

struct BundleEntry {
    std::string Path;
    AssetType Type = AssetType::Bytes;
    uint64_t Offset = 0;
    uint64_t Size = 0;
};

struct BundleIndex {
    std::string Name;
    uint32_t Crc = 0;
    uint64_t FileSize = 0;
    std::vector<BundleEntry> Entries;  // ascending by path

    // The entry of a lower-case path, or nullptr.
    const BundleEntry* Find(std::string_view path) const;

    // Throws BundleError saying what is wrong. expectedCrc 0 skips the comparison with the
    // value the caller expects; the file's own CRC is always checked. knownCrc is that CRC when
    // the caller has just computed it over this source (DigestBundle), so the bytes are not
    // read a second time.
    static BundleIndex Read(const BundleSource& source, uint32_t expectedCrc, std::optional<uint32_t> knownCrc = {});
};

// The CRC-32 the header holds, fed with a bundle's bytes in file order: every byte but the
// CRC field counts.
class BundleCrcStream {
public:
    // bytes lie at offset of the bundle and continue what was fed before.
    void Feed(uint64_t offset, std::span<const uint8_t> bytes);
    uint32_t Value() const { return crc; }

private:
    uint32_t crc = 0;
};

// Streams the CRC-32 the header holds over a bundle.
uint32_t ComputeBundleCrc(const BundleSource& source);
uint32_t ComputeBundleCrc(std::span<const uint8_t> bundle);

}  // namespace zorvan::engine
