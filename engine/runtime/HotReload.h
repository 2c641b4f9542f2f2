#pragma once
// The hot-reload runtime: game logic loaded from bytes and the metadata registered for
// ahead-of-time compiled assemblies. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/AotMetadata.h"
#include "engine/runtime/Assembly.h"

namespace zorvan::engine::HotReload {

// Loads a shared library from memory (no file on disk) and runs its entry point
// (AssemblyEntry.h). Throws std::invalid_argument for bytes that are not a loadable library
// for this machine and std::runtime_error when the loader or the entry point fails.
std::shared_ptr<Assembly> LoadAssembly(std::span<const uint8_t> bytes);

MetadataLoadResult LoadMetadataForAOTAssembly(std::span<const uint8_t> bytes, MetadataMode mode);
// Same, for a raw mode value as the boot code passes it (1 is superset).
MetadataLoadResult LoadMetadataForAOTAssembly(std::span<const uint8_t> bytes, int mode);

// The payload registered under an assembly name, if any.
std::optional<std::vector<uint8_t>> RegisteredMetadata(const std::string& assemblyName);
void ResetMetadata();

}  // namespace zorvan::engine::HotReload
