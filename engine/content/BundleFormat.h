#pragma once
// The bundle archive, little-endian throughout:
//
//   header   0  "ZBDL"                 magic
//            4  u16 format version      BundleFormatVersion
//            6  u16 flags               0; other values are reserved
//            8  u64 file size           the whole file, header included
//           16  u32 entry count
//           20  u32 table size          bytes of the entry table
//           24  u16 name length         the bundle's name follows the header
//           26  u16 reserved            0
//           28  u32 CRC-32              see below
//           32  name bytes
//   table    per entry: u8 asset type, u8 reserved (0), u16 path length, u64 offset, u64 size,
//            path bytes. Paths are lower case (ContentNames.h), strictly ascending in byte
//            order (so no two are equal), and lookups binary-search the table.
//   data     the entries' bytes, in table order, back to back: the first starts right after
//            the table and the last ends at the end of the file.
//
// The CRC covers every byte of the file except its own four bytes (28..31). It is the value
// the update manifest lists for the bundle, and a bundle is verified against it on every open.
#include <cstddef>
#include <cstdint>

namespace zorvan::engine {

inline constexpr char BundleMagic[4] = {'Z', 'B', 'D', 'L'};
inline constexpr uint16_t BundleFormatVersion = 1;
inline constexpr size_t BundleHeaderSize = 32;
inline constexpr size_t BundleCrcOffset = 28;
inline constexpr size_t BundleEntryFixedSize = 20;
inline constexpr uint32_t MaxBundleEntries = 1u << 20;

enum class AssetType : uint8_t {
    Bytes = 1,     // raw bytes or text (TextAsset)
    Prefab = 2,    // a node tree with components (PrefabFormat.h)
    Manifest = 3,  // the build's bundle list with dependencies (AssetBundleManifest)
};

bool IsKnownAssetType(uint8_t value);

}  // namespace zorvan::engine
