#include "engine/content/BundleIndex.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>
#include <cstring>

#include "engine/content/BundleError.h"
#include "engine/content/ByteCursor.h"
#include "engine/content/ContentNames.h"
#include "engine/codec/Crc32.h"

namespace zorvan::engine {
namespace {

std::string Hex(uint32_t v) { return fmt::format("{:08x}", v); }

// Continues crc over [from, to) of the source; memory sources are checksummed in place,
// files through one fixed buffer.
uint32_t RangeCrc(const BundleSource& source, uint64_t from, uint64_t to, uint32_t crc) {
    if (auto memory = source.Memory(); !memory.empty()) return codec::Crc32::Update(crc, memory.subspan(from, to - from));
    constexpr size_t ChunkBytes = 256 * 1024;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(to - from, ChunkBytes)));
    while (from < to) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, buffer.size()));
        source.Read(from, std::span(buffer.data(), n));
        crc = codec::Crc32::Update(crc, std::span<const uint8_t>(buffer.data(), n));
        from += n;
    }
    return crc;
}

}  // namespace

uint32_t ComputeBundleCrc(const BundleSource& source) {
    const uint64_t size = source.Size();
    if (size < BundleHeaderSize) throw BundleError("bundle is shorter than its header");
    uint8_t head[BundleCrcOffset];
    source.Read(0, head);
    return RangeCrc(source, BundleCrcOffset + 4, size, codec::Crc32::Compute(head));
}

uint32_t ComputeBundleCrc(std::span<const uint8_t> bundle) {
    if (bundle.size() < BundleHeaderSize) throw BundleError("bundle is shorter than its header");
    return codec::Crc32::Update(codec::Crc32::Update(0, bundle.first(BundleCrcOffset)), bundle.subspan(BundleCrcOffset + 4));
}

const BundleEntry* BundleIndex::Find(std::string_view path) const {
    auto it = std::lower_bound(Entries.begin(), Entries.end(), path,
                               [](const BundleEntry& e, std::string_view p) { return e.Path < p; });
    return it != Entries.end() && it->Path == path ? &*it : nullptr;
}

BundleIndex BundleIndex::Read(const BundleSource& source, uint32_t expectedCrc, std::optional<uint32_t> knownCrc) {
    const uint64_t actualSize = source.Size();
    if (actualSize < BundleHeaderSize) throw BundleError("bundle is truncated: " + std::to_string(actualSize) + " bytes");
    uint8_t head[BundleHeaderSize];
    source.Read(0, head);
    detail::ByteCursor header(head);
    if (header.Text(4) != std::string_view(BundleMagic, 4)) throw BundleError("not a bundle: wrong magic");
    const auto version = header.Read<uint16_t>();
    if (version != BundleFormatVersion)
        throw BundleError("unsupported bundle format version " + std::to_string(version));
    if (header.Read<uint16_t>() != 0) throw BundleError("bundle has unknown flags");
    const auto fileSize = header.Read<uint64_t>();
    const auto count = header.Read<uint32_t>();
    const auto tableSize = header.Read<uint32_t>();
    const auto nameLength = header.Read<uint16_t>();
    if (header.Read<uint16_t>() != 0) throw BundleError("bundle header has a reserved field set");
    const auto storedCrc = header.Read<uint32_t>();

    if (actualSize < fileSize)
        throw BundleError("bundle is truncated: " + std::to_string(actualSize) + " of " + std::to_string(fileSize) + " bytes");
    if (actualSize > fileSize)
        throw BundleError("bundle is oversized: " + std::to_string(actualSize) + " bytes, header says " + std::to_string(fileSize));
    if (count > MaxBundleEntries) throw BundleError("bundle lists too many entries: " + std::to_string(count));
    const uint64_t dataStart = BundleHeaderSize + uint64_t{nameLength} + tableSize;
    if (dataStart > fileSize) throw BundleError("bundle table reaches past the end of the file");
    if (uint64_t{tableSize} < uint64_t{count} * BundleEntryFixedSize) throw BundleError("bundle table is too small for its entries");

    const uint32_t actualCrc = knownCrc ? *knownCrc : ComputeBundleCrc(source);
    if (actualCrc != storedCrc)
        throw BundleError("bundle is corrupt: CRC-32 is " + Hex(actualCrc) + ", header says " + Hex(storedCrc));
    if (expectedCrc != 0 && actualCrc != expectedCrc)
        throw BundleError("bundle CRC-32 mismatch: expected " + Hex(expectedCrc) + ", got " + Hex(actualCrc));

    std::vector<uint8_t> table(static_cast<size_t>(dataStart - BundleHeaderSize));
    source.Read(BundleHeaderSize, table);
    detail::ByteCursor cursor(table);
    BundleIndex index;
    index.Name = std::string(cursor.Text(nameLength));
    if (auto problem = BundleNameProblem(index.Name); !problem.empty()) throw BundleError(problem);
    index.Crc = actualCrc;
    index.FileSize = fileSize;
    index.Entries.reserve(count);
    uint64_t expectedOffset = dataStart;
    for (uint32_t i = 0; i < count; ++i) {
        BundleEntry entry;
        const auto type = cursor.Read<uint8_t>();
        if (!IsKnownAssetType(type)) throw BundleError("bundle entry " + std::to_string(i) + " has unknown type " + std::to_string(type));
        entry.Type = static_cast<AssetType>(type);
        if (cursor.Read<uint8_t>() != 0) throw BundleError("bundle entry " + std::to_string(i) + " has a reserved field set");
        const auto pathLength = cursor.Read<uint16_t>();
        entry.Offset = cursor.Read<uint64_t>();
        entry.Size = cursor.Read<uint64_t>();
        entry.Path = std::string(cursor.Text(pathLength));
        if (auto problem = AssetPathProblem(entry.Path); !problem.empty()) throw BundleError(problem);
        if (!index.Entries.empty() && !(index.Entries.back().Path < entry.Path)) {
            throw BundleError(index.Entries.back().Path == entry.Path ? "bundle lists asset path \"" + entry.Path + "\" twice"
                                                                      : "bundle table is not in path order");
        }
        if (entry.Offset != expectedOffset || entry.Size > fileSize - entry.Offset)
            throw BundleError("bundle entry \"" + entry.Path + "\" lies outside its place in the file");
        expectedOffset = entry.Offset + entry.Size;
        index.Entries.push_back(std::move(entry));
    }
    if (cursor.Remaining() != 0) throw BundleError("bundle table has bytes after its last entry");
    if (expectedOffset != fileSize) throw BundleError("bundle has bytes after its last entry");
    return index;
}

}  // namespace zorvan::engine
