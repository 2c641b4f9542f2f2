#pragma once
// Where a bundle's bytes live: a file read on demand (cache and packaged bundles, so large
// bundles never sit in memory whole) or a buffer (downloads that are not cached).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zorvan::engine {

class BundleSource {
public:
    virtual ~BundleSource() = default;
    virtual uint64_t Size() const = 0;
    // Fills out from offset; throws BundleError when the bytes cannot be read.
    virtual void Read(uint64_t offset, std::span<uint8_t> out) const = 0;
    // The bytes themselves when they are in memory, else empty.
    virtual std::span<const uint8_t> Memory() const { return {}; }

    // Throws BundleError when the file cannot be opened.
    static std::unique_ptr<BundleSource> OpenFile(const std::string& path);
    static std::unique_ptr<BundleSource> FromBytes(std::vector<uint8_t> bytes);
    static std::unique_ptr<BundleSource> FromBytes(std::string bytes);
};

}  // namespace zorvan::engine
