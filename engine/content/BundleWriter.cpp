/*
 * Collects named assets in memory and lays them out as one bundle: header, bundle name, entry
 * table, then the asset bytes. Add checks each path and stores its bytes in a sorted map. Finish
 * measures everything first, fills a buffer of the exact size, and writes the checksum last.
 */
#include "engine/content/BundleWriter.h"

#include <cstring>
#include <stdexcept>

#include "engine/content/BundleIndex.h"
#include "engine/content/ByteCursor.h"
#include "engine/content/ContentNames.h"

namespace zorvan::engine {

BundleWriter::BundleWriter(std::string bundleName) : name(std::move(bundleName)) {
    if (auto problem = BundleNameProblem(name); !problem.empty()) throw std::invalid_argument(problem);
}

void BundleWriter::Add(const std::string& path, AssetType type, std::vector<uint8_t> bytes) {
    if (auto problem = AssetPathProblem(path); !problem.empty()) throw std::invalid_argument(problem);
    // emplace leaves an existing entry untouched, so after the throw the writer still holds the
    // first asset under that path.
    if (!entries.emplace(path, Pending{type, std::move(bytes)}).second)
        throw std::invalid_argument("asset path \"" + path + "\" added twice");
}

void BundleWriter::AddText(const std::string& path, std::string_view text) {
    Add(path, AssetType::Bytes, std::vector<uint8_t>(text.begin(), text.end()));
}

// Changes nothing in the writer, so it can be called again, also after further Adds.
std::vector<uint8_t> BundleWriter::Finish() const {
    if (entries.size() > MaxBundleEntries) throw std::invalid_argument("too many assets for one bundle");
    uint64_t tableSize = 0;
    uint64_t dataSize = 0;
    for (const auto& [path, entry] : entries) {
        tableSize += BundleEntryFixedSize + path.size();
        dataSize += entry.bytes.size();
    }
    // The header stores the table size in four bytes; a larger value would be cut off silently.
    if (tableSize > UINT32_MAX) throw std::invalid_argument("bundle table too large");
    const uint64_t dataStart = BundleHeaderSize + name.size() + tableSize;
    // The vector starts zeroed, so bytes no statement below writes are 0 in the file.
    std::vector<uint8_t> out(dataStart + dataSize);
    std::span<uint8_t> o(out);
    std::memcpy(out.data(), BundleMagic, 4);
    detail::PutLE(o.subspan(4), BundleFormatVersion, 2);
    detail::PutLE(o.subspan(8), out.size(), 8);
    detail::PutLE(o.subspan(16), entries.size(), 4);
    detail::PutLE(o.subspan(20), tableSize, 4);
    detail::PutLE(o.subspan(24), name.size(), 2);
    std::memcpy(out.data() + BundleHeaderSize, name.data(), name.size());
    size_t at = BundleHeaderSize + name.size();
    // Offsets count from the start of the file, not of the data. Assets of 10 and 30 bytes get
    // dataStart and dataStart + 10.
    uint64_t offset = dataStart;
    for (const auto& [path, entry] : entries) {
        out[at] = static_cast<uint8_t>(entry.type);
        detail::PutLE(o.subspan(at + 2), path.size(), 2);
        detail::PutLE(o.subspan(at + 4), offset, 8);
        detail::PutLE(o.subspan(at + 12), entry.bytes.size(), 8);
        std::memcpy(out.data() + at + BundleEntryFixedSize, path.data(), path.size());
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!entry.bytes.empty()) std::memcpy(out.data() + offset, entry.bytes.data(), entry.bytes.size());
        at += BundleEntryFixedSize + path.size();
        offset += entry.bytes.size();
    }
    // Has to come last, since the checksum covers all the other bytes, including the sizes and
    // offsets above.
    detail::PutLE(o.subspan(BundleCrcOffset), ComputeBundleCrc(out), 4);
    return out;
}

uint32_t BundleCrc(const std::vector<uint8_t>& bundle) {
    // Keeps subspan within the buffer; the stored value is returned without being recomputed.
    if (bundle.size() < BundleHeaderSize) throw std::invalid_argument("not a bundle");
    return detail::ByteCursor(std::span(bundle).subspan(BundleCrcOffset, 4)).Read<uint32_t>();
}

}  // namespace zorvan::engine
