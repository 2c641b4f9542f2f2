#pragma once
// Release files are written to a temporary name, synced and renamed, so a server reading the
// tree while it is rewritten never serves half a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvan::tools {

// Creates the parent folders. Throws std::runtime_error (or std::filesystem::filesystem_error)
// when the file cannot be written.
void WriteFileAtomically(const std::filesystem::path& path, const uint8_t* data, size_t size);
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFileAtomically(const std::filesystem::path& path, const std::string& text);

}  // namespace zorvan::tools
