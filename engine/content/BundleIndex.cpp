/*
 * Checks a bundle and turns its header and entry table into a BundleIndex; the bundle's CRC can
 * also be computed alone. Read goes from the header fields to the sizes, then the CRC, and parses
 * the table only once the CRC comparisons have passed. Both ways of computing the CRC feed a
 * BundleCrcStream with bytes and their file offset, which lets it leave out the field that stores
 * the CRC. A failed check throws BundleError, so a caller never gets a partly filled index.
 */
#include "engine/content/BundleIndex.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/content/BundleError.h"
#include "engine/content/ByteCursor.h"
#include "engine/content/ContentNames.h"
#include "engine/codec/Crc32.h"

namespace zorvan::engine {
namespace {

// Keeps leading zeros: 0x1a2b prints as 00001a2b.
std::string Hex(uint32_t v) { return fmt::format("{:08x}", v); }

}  // namespace

// Pieces must come in file order without gaps, since a CRC depends on the order of its bytes. They
// may be cut anywhere, even inside the CRC field.
void BundleCrcStream::Feed(uint64_t offset, std::span<const uint8_t> bytes) {
    // The CRC field lies inside the header: checksum around it.
    const uint64_t end = offset + bytes.size();
    constexpr uint64_t fieldEnd = BundleCrcOffset + 4;
    if (offset >= fieldEnd) {
        crc = codec::Crc32::Update(crc, bytes);
        return;
    }
    // A piece of 100 bytes at offset 0 adds bytes 0..27 here and 32..99 below. One at offset 30
    // adds nothing here and loses its first 2 bytes below.
    if (offset < BundleCrcOffset)
        crc = codec::Crc32::Update(crc, bytes.first(static_cast<size_t>(std::min<uint64_t>(end, BundleCrcOffset) - offset)));
    if (end > fieldEnd) crc = codec::Crc32::Update(crc, bytes.subspan(static_cast<size_t>(fieldEnd - offset)));
}

// Only computes: the result is not compared with the CRC stored in the header.
uint32_t ComputeBundleCrc(const BundleSource& source) {
    if (source.Size() < BundleHeaderSize) throw BundleError("bundle is shorter than its header");
    std::array<uint8_t, BundlePieceBytes> buffer;
    BundleCrcStream crc;
    source.ReadPieces(0, source.Size(), buffer, [&crc](uint64_t at, std::span<const uint8_t> bytes) { crc.Feed(at, bytes); });
    return crc.Value();
}

uint32_t ComputeBundleCrc(std::span<const uint8_t> bundle) {
    if (bundle.size() < BundleHeaderSize) throw BundleError("bundle is shorter than its header");
    BundleCrcStream crc;
    crc.Feed(0, bundle);
    return crc.Value();
}

// Matches exact bytes, case included. The binary search relies on the ascending order that Read
// enforces.
const BundleEntry* BundleIndex::Find(std::string_view path) const {
    auto it = std::lower_bound(Entries.begin(), Entries.end(), path,
                               [](const BundleEntry& e, std::string_view p) { return e.Path < p; });
    return it != Entries.end() && it->Path == path ? &*it : nullptr;
}

// With knownCrc the data is not read at all: the given value takes the place of the computed one
// and must still match the header and expectedCrc.
BundleIndex BundleIndex::Read(const BundleSource& source, uint32_t expectedCrc, std::optional<uint32_t> knownCrc) {
    const uint64_t actualSize = source.Size();
    if (actualSize < BundleHeaderSize) throw BundleError("bundle is truncated: " + std::to_string(actualSize) + " bytes");
    // One pass, front to back: the first piece holds the header and usually the whole table, and
    // the rest is checksummed piece by piece. Memory is read where it lies.
    std::array<uint8_t, BundlePieceBytes> buffer;
    std::span<const uint8_t> front = source.Memory();
    if (front.empty()) {
        // A known CRC leaves nothing to checksum, so the header is enough here and the table is
        // read later. BundlePieceBytes must be no smaller than the header.
        const size_t want = knownCrc ? BundleHeaderSize : static_cast<size_t>(std::min<uint64_t>(actualSize, buffer.size()));
        source.Read(0, std::span(buffer.data(), want));
        front = std::span<const uint8_t>(buffer.data(), want);
    }
    detail::ByteCursor header(front.first(BundleHeaderSize));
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
    // Summed in 64 bits, so large header values cannot wrap past the next check. A name of 4 bytes
    // and a table of 60 put the data at 96.
    const uint64_t dataStart = BundleHeaderSize + uint64_t{nameLength} + tableSize;
    if (dataStart > fileSize) throw BundleError("bundle table reaches past the end of the file");
    // Keeps count in proportion to the table before space is reserved for the entries: 3 entries
    // need at least 60 bytes.
    if (uint64_t{tableSize} < uint64_t{count} * BundleEntryFixedSize) throw BundleError("bundle table is too small for its entries");

    // Taken before the buffer is reused for the rest of the file.
    std::vector<uint8_t> table;
    const bool tableInFront = dataStart <= front.size();
    if (tableInFront) table.assign(front.begin() + BundleHeaderSize, front.begin() + static_cast<std::ptrdiff_t>(dataStart));
    uint32_t actualCrc = 0;
    if (knownCrc) {
        actualCrc = *knownCrc;
    } else {
        BundleCrcStream crc;
        // Has to come before ReadPieces, which reuses the buffer that front may point into.
        crc.Feed(0, front);
        source.ReadPieces(front.size(), actualSize, buffer,
                          [&crc](uint64_t at, std::span<const uint8_t> bytes) { crc.Feed(at, bytes); });
        actualCrc = crc.Value();
    }
    // Compared with the header first, so a damaged file is reported differently from an intact one
    // with another CRC than expected.
    if (actualCrc != storedCrc)
        throw BundleError("bundle is corrupt: CRC-32 is " + Hex(actualCrc) + ", header says " + Hex(storedCrc));
    if (expectedCrc != 0 && actualCrc != expectedCrc)
        throw BundleError("bundle CRC-32 mismatch: expected " + Hex(expectedCrc) + ", got " + Hex(actualCrc));

    // Reached when the table runs past the first piece, or when only the header was read.
    if (!tableInFront) {
        table.resize(static_cast<size_t>(dataStart - BundleHeaderSize));
        source.Read(BundleHeaderSize, table);
    }
    detail::ByteCursor cursor(table);
    BundleIndex index;
    index.Name = std::string(cursor.Text(nameLength));
    if (auto problem = BundleNameProblem(index.Name); !problem.empty()) throw BundleError(problem);
    index.Crc = actualCrc;
    index.FileSize = fileSize;
    index.Entries.reserve(count);
    // Where the next entry must start. With data at 96 and sizes 10 and 5, the offsets must be 96
    // and 106 and the file must end at 111.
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
        // Comparing neighbours is enough: strictly ascending paths cannot repeat anywhere in the
        // table.
        if (!index.Entries.empty() && !(index.Entries.back().Path < entry.Path)) {
            throw BundleError(index.Entries.back().Path == entry.Path ? "bundle lists asset path \"" + entry.Path + "\" twice"
                                                                      : "bundle table is not in path order");
        }
        // The offset is tested first and expectedOffset never exceeds fileSize, so the subtraction
        // cannot wrap; Offset + Size could, for a huge Size.
        if (entry.Offset != expectedOffset || entry.Size > fileSize - entry.Offset)
            throw BundleError("bundle entry \"" + entry.Path + "\" lies outside its place in the file");
        expectedOffset = entry.Offset + entry.Size;
        index.Entries.push_back(std::move(entry));
    }
    if (cursor.Remaining() != 0) throw BundleError("bundle table has bytes after its last entry");
    // Also covers a bundle without entries, which must end right after its table.
    if (expectedOffset != fileSize) throw BundleError("bundle has bytes after its last entry");
    return index;
}

}  // namespace zorvan::engine
