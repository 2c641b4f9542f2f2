#pragma once
// Supplementary metadata for ahead-of-time compiled assemblies, as files the pack tool writes.
//
// File layout (little-endian):
//   0  "ZAOT"              magic
//   4  u16 version         AotMetadataVersion
//   6  u16 name length     1..AotMaxNameBytes
//   8  name bytes          the assembly file name ("System.dll"), no NUL, '/' or '\'
//   .. u32 payload length  up to AotMaxPayloadBytes
//   .. payload bytes
//   .. u32 CRC-32          of every byte before it
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zorvan::engine {

inline constexpr uint16_t AotMetadataVersion = 1;
inline constexpr size_t AotMaxNameBytes = 255;
inline constexpr size_t AotMaxPayloadBytes = 64u << 20;

struct AotMetadata {
    std::string AssemblyName;
    std::vector<uint8_t> Payload;
};

// Throws std::invalid_argument for a name or payload outside the limits.
std::vector<uint8_t> WriteAotMetadata(const AotMetadata& metadata);

enum class MetadataMode : int {
    Consistent = 0,  // the metadata must match what is already registered under its name
    Superset = 1,    // the metadata may extend or replace an earlier registration
};

enum class MetadataLoadResult : int {
    OK = 0,
    InvalidMode,
    Truncated,
    BadMagic,
    UnsupportedVersion,
    InvalidName,
    TooLarge,
    ChecksumMismatch,
    TrailingBytes,
    Conflict,
};

const char* MetadataModeName(MetadataMode mode);
const char* MetadataLoadResultName(MetadataLoadResult result);

// Parses and checks a metadata file; on OK the parsed file is stored in out.
MetadataLoadResult ReadAotMetadata(std::span<const uint8_t> bytes, AotMetadata& out);

}  // namespace zorvan::engine
