#pragma once
// Damaged files are kept for inspection, never deleted: they move to a name beside them.
#include <filesystem>

namespace zorvan::engine::detail {

// Renames `file` (and the companions named file + each suffix, where present) to
// file + ".corrupt-<UTC time>", made unique with a counter. Returns the new name of `file`,
// or throws std::filesystem::filesystem_error.
std::filesystem::path MoveAside(const std::filesystem::path& file,
                                std::initializer_list<const char*> companionSuffixes = {});

}  // namespace zorvan::engine::detail
