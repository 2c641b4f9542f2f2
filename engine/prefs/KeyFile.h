#pragma once
// The settings file holding the protected store's key. Created on first use, readable and
// writable by its owner only, and never left half-written: it is filled under a private
// name and linked into place, which fails if another process got there first.
#include <filesystem>

#include "engine/codec/AesGcm.h"

namespace zorvan::engine::detail {

// Reads the key from `file`, creating the file with a new key when it is missing. A file
// that holds no valid key is moved aside (logged) and replaced, so values sealed with the
// lost key read as absent. Throws std::runtime_error when the file can be neither read nor
// created.
codec::AesGcm::Key LoadOrCreateKey(const std::filesystem::path& file);

}  // namespace zorvan::engine::detail
