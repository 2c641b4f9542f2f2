#pragma once
// The protected preferences store: the same operations as Prefs, each value sealed with
// AES-256-GCM before it reaches the file, under a key kept in a separate owner-only
// settings file. The key name is authenticated with its value, so values cannot be moved
// between names; a value that fails its check is logged and reads as absent. Key names
// themselves are stored in clear.
#include <filesystem>

#include "engine/prefs/PreferenceStore.h"

namespace zorvan::engine {

class ProtectedPrefs final : public PreferenceStore {
public:
    // Reads the key from `keyFile`, creating it on first use. Throws std::runtime_error
    // when the key file can be neither read nor created.
    ProtectedPrefs(std::filesystem::path file, const std::filesystem::path& keyFile, PrefsOptions options = {});

    static ProtectedPrefs& OpenDefault(std::filesystem::path file, const std::filesystem::path& keyFile,
                                       PrefsOptions options = {});
    // Throws std::logic_error before OpenDefault.
    static ProtectedPrefs& Default();
    static void CloseDefault();
};

}  // namespace zorvan::engine
