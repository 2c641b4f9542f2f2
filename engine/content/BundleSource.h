#pragma once
// Where a bundle's bytes live: a file read on demand (cache and packaged bundles, so large
// bundles never sit in memory whole) or a buffer (downloads that are not cached).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zorvan::engine {

// Files are read through buffers this large: a piece is still in the core's cache when the
// checksums read it.
inline constexpr size_t BundlePieceBytes = 64 * 1024;

class BundleSource {
public:
    virtual ~BundleSource() = default;
    virtual uint64_t Size() const = 0;
    // Fills out from offset; throws BundleError when the bytes cannot be read.
    virtual void Read(uint64_t offset, std::span<uint8_t> out) const = 0;
    // The bytes themselves when they are in memory, else empty.
    virtual std::span<const uint8_t> Memory() const { return {}; }

    using PieceSink = std::function<void(uint64_t offset, std::span<const uint8_t> bytes)>;
    // Hands [from, to) to sink in order: memory in one piece where it lies, a file through
    // buffer, one read per piece. Throws BundleError as Read does.
    void ReadPieces(uint64_t from, uint64_t to, std::span<uint8_t> buffer, const PieceSink& sink) const;

    // Throws BundleError when the file cannot be opened.
    static std::unique_ptr<BundleSource> OpenFile(const std::string& path);
    // Null when there is no such file (or a folder on its path is none); otherwise as OpenFile.
    static std::unique_ptr<BundleSource> OpenFileIfPresent(const std::string& path);
    static std::unique_ptr<BundleSource> FromBytes(std::vector<uint8_t> bytes);
    static std::unique_ptr<BundleSource> FromBytes(std::string bytes);
};

}  // namespace zorvan::engine
