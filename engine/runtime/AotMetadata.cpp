/*
 * Packs an assembly name and its payload into one checksummed byte block and unpacks it again.
 * Writer and reader share the name rule and the size limits, so a block the writer produces passes
 * the reader's checks. The writer throws on bad input, while the reader reports the first failed
 * check as a result code. Each length is checked against the buffer before the bytes it describes
 * are read.
 */
#include "engine/runtime/AotMetadata.h"

#include <cstring>
#include <stdexcept>

#include "engine/codec/Crc32.h"

namespace zorvan::engine {
namespace {

constexpr char Magic[4] = {'Z', 'A', 'O', 'T'};

// Rejects path separators and the two dot names, so an accepted name is a single file name and
// cannot point into another folder. The limit counts bytes, not characters.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > AotMaxNameBytes) return false;
    for (char c : name)
        if (c == '\0' || c == '/' || c == '\\') return false;
    return name != "." && name != "..";
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds the value byte by byte, so neither alignment nor host byte order matters: bytes 34 12
// give 0x1234. The caller must have checked that the bytes exist, and may ask for at most 4.
uint32_t GetLE(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

std::vector<uint8_t> WriteAotMetadata(const AotMetadata& metadata) {
    if (!ValidName(metadata.AssemblyName)) throw std::invalid_argument("invalid assembly name for metadata: \"" + metadata.AssemblyName + "\"");
    if (metadata.Payload.size() > AotMaxPayloadBytes) throw std::invalid_argument("metadata payload too large");
    std::vector<uint8_t> out(std::begin(Magic), std::end(Magic));
    PutU16(out, AotMetadataVersion);
    PutU16(out, static_cast<uint16_t>(metadata.AssemblyName.size()));
    out.insert(out.end(), metadata.AssemblyName.begin(), metadata.AssemblyName.end());
    PutU32(out, static_cast<uint32_t>(metadata.Payload.size()));
    out.insert(out.end(), metadata.Payload.begin(), metadata.Payload.end());
    // The checksum is computed before PutU32 appends anything, so it covers the magic, both
    // lengths, the name and the payload but not itself.
    PutU32(out, codec::Crc32::Compute(out));
    return out;
}

// Leaves out untouched unless the result is OK, because both fields are assigned only after the
// last check.
MetadataLoadResult ReadAotMetadata(std::span<const uint8_t> bytes, AotMetadata& out) {
    constexpr size_t FixedHead = 8;
    if (bytes.size() < FixedHead) return MetadataLoadResult::Truncated;
    if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return MetadataLoadResult::BadMagic;
    if (GetLE(bytes.data() + 4, 2) != AotMetadataVersion) return MetadataLoadResult::UnsupportedVersion;
    const size_t nameLength = GetLE(bytes.data() + 6, 2);
    if (nameLength == 0 || nameLength > AotMaxNameBytes) return MetadataLoadResult::InvalidName;
    // The extra 4 bytes are the payload length field, which is read next. A 10-byte name therefore
    // needs at least 22 bytes here.
    if (bytes.size() < FixedHead + nameLength + 4) return MetadataLoadResult::Truncated;
    const std::string_view name(reinterpret_cast<const char*>(bytes.data() + FixedHead), nameLength);
    if (!ValidName(name)) return MetadataLoadResult::InvalidName;
    const size_t payloadAt = FixedHead + nameLength + 4;
    const size_t payloadLength = GetLE(bytes.data() + payloadAt - 4, 4);
    if (payloadLength > AotMaxPayloadBytes) return MetadataLoadResult::TooLarge;
    // Exact size of a well-formed block: with a 10-byte name and a 100-byte payload, payloadAt is
    // 22 and total is 126. Both lengths are already capped, so the sum stays small.
    const size_t total = payloadAt + payloadLength + 4;
    if (bytes.size() < total) return MetadataLoadResult::Truncated;
    if (bytes.size() > total) return MetadataLoadResult::TrailingBytes;
    if (codec::Crc32::Compute(bytes.first(total - 4)) != GetLE(bytes.data() + total - 4, 4))
        return MetadataLoadResult::ChecksumMismatch;
    // The name is still a view into the caller's bytes, so it is copied to outlive them.
    out.AssemblyName = std::string(name);
    out.Payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(payloadAt),
                       bytes.begin() + static_cast<std::ptrdiff_t>(payloadAt + payloadLength));
    return MetadataLoadResult::OK;
}

const char* MetadataModeName(MetadataMode mode) {
    switch (mode) {
        case MetadataMode::Consistent: return "Consistent";
        case MetadataMode::Superset: return "Superset";
    }
    // Reached when an integer cast to the enum matches none of its values.
    return "Unknown";
}

const char* MetadataLoadResultName(MetadataLoadResult result) {
    switch (result) {
        case MetadataLoadResult::OK: return "OK";
        case MetadataLoadResult::InvalidMode: return "InvalidMode";
        case MetadataLoadResult::Truncated: return "Truncated";
        case MetadataLoadResult::BadMagic: return "BadMagic";
        case MetadataLoadResult::UnsupportedVersion: return "UnsupportedVersion";
        case MetadataLoadResult::InvalidName: return "InvalidName";
        case MetadataLoadResult::TooLarge: return "TooLarge";
        case MetadataLoadResult::ChecksumMismatch: return "ChecksumMismatch";
        case MetadataLoadResult::TrailingBytes: return "TrailingBytes";
        case MetadataLoadResult::Conflict: return "Conflict";
    }
    return "Unknown";
}

}  // namespace zorvan::engine
