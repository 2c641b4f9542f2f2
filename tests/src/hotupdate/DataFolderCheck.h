#pragma once
// What a data folder must hold whenever a boot ended, however it ended (killed, failed,
// finished): no stored manifest whose bundles are not all at hand (cached and sound, or the
// same in the packaged folder), no cached version that is not the release's bytes, and after
// a process that exited by itself no temporary file but the partial downloads kept to continue.
#include <filesystem>
#include <string>
#include <vector>

#include "src/hotupdate/UpdateManifest.h"

namespace zorvan::test {

struct DataFolderState {
    std::vector<std::string> violations;
    int storedVersion = 0;  // the stored manifest's, 0 when there is none
    size_t temporaryFiles = 0;
};

// exited: the last process ended by itself, so none of its writes can still be in progress.
DataFolderState CheckDataFolder(const std::filesystem::path& data, const UpdateManifest& packaged, bool exited);

}  // namespace zorvan::test
