#pragma once
// Builds a bundle file (BundleFormat.h); the pack tool and tests use it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/content/BundleFormat.h"

namespace zorvan::engine {

class BundleWriter {
public:
    // Throws std::invalid_argument for an invalid bundle name.
    explicit BundleWriter(std::string bundleName);

    // Throws std::invalid_argument for an invalid or repeated path.
    void Add(const std::string& path, AssetType type, std::vector<uint8_t> bytes);
    void AddText(const std::string& path, std::string_view text);

    // The finished file. Its CRC is what the update manifest lists (BundleCrc of the bytes).
    std::vector<uint8_t> Finish() const;

private:
    struct Pending {
        AssetType type;
        std::vector<uint8_t> bytes;
    };
    std::string name;
    std::map<std::string, Pending> entries;  // byte order of paths, as the table needs
};

// The CRC a finished bundle carries in its header.
uint32_t BundleCrc(const std::vector<uint8_t>& bundle);

}  // namespace zorvan::engine
