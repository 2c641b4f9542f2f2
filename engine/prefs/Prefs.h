#pragma once
// The plain preferences store: values kept as they are, readable with any SQLite tool.
#include <filesystem>

#include "engine/prefs/PreferenceStore.h"

namespace zorvan::engine {

class Prefs final : public PreferenceStore {
public:
    explicit Prefs(std::filesystem::path file, PrefsOptions options = {});

    // Opens the process-wide store on `file`, saving and closing the one before (references
    // to it end there). Returns the new store.
    static Prefs& OpenDefault(std::filesystem::path file, PrefsOptions options = {});
    // Throws std::logic_error before OpenDefault.
    static Prefs& Default();
    // Saves and closes the process-wide store.
    static void CloseDefault();
};

}  // namespace zorvan::engine
