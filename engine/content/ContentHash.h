#pragma once
// The content hash a release lists for each bundle: the MD5 of the bundle's bytes.
#include <string>

#include "engine/codec/Hash128.h"

namespace zorvan::engine {

// Reads the file through a fixed buffer; throws std::runtime_error when it cannot be read.
codec::Hash128 HashOfFile(const std::string& path);

}  // namespace zorvan::engine
