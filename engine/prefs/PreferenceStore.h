#pragma once
// A persistent key-value store of ints, floats and strings. Reads and writes go to memory;
// Save writes the changes since the last save to the store's file in one transaction, so
// a saved value survives a crash of the process. The file's troubles never reach the
// caller: a missing file is created, a damaged one is moved aside and started afresh, a
// file locked by another process is retried at the next Save; each is logged as an error
// and the store keeps working from memory. Safe to use from several threads.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/prefs/SqliteStore.h"
#include "engine/prefs/StoredValue.h"

namespace zorvan::engine {

// How long a save waits for another process to release the file before giving up.
inline constexpr std::chrono::milliseconds DefaultPrefsBusyTimeout{2000};

struct PrefsOptions {
    std::chrono::milliseconds busyTimeout = DefaultPrefsBusyTimeout;
};

class PreferenceStore {
public:
    // Saves what is pending.
    virtual ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // A key holding a value of another type reads as the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the pending changes. False (after logging why) when they could not be
    // written; they stay pending for the next Save.
    bool Save();

    const std::filesystem::path& FilePath() const { return path; }
    // Empty while the file is open; otherwise why it could not be opened (the store then
    // keeps its values in memory only), for a caller that cannot go on without it.
    std::string OpenProblem() const;

protected:
    PreferenceStore(std::filesystem::path file, PrefsOptions options, std::unique_ptr<const detail::ValueCodec> codec);

private:
    template <typename T>
    T Get(std::string_view key, T defaultValue) const;
    void Set(std::string_view key, detail::PrefValue value);
    // Opens the file and takes in the values not changed in memory since; logs failures and
    // keeps the reason for OpenProblem.
    bool Connect();
    bool ConnectFile();
    bool SaveLocked();
    detail::StoreBatch TakeBatch();
    void Restore(const detail::StoreBatch& batch);

    const std::filesystem::path path;
    const std::unique_ptr<const detail::ValueCodec> codec;

    mutable std::mutex dataMutex;
    std::map<std::string, detail::PrefValue, std::less<>> values;
    std::set<std::string, std::less<>> dirty;  // keys changed (or deleted) since the last save
    bool clearAll = false;                     // DeleteAll since the last save
    std::string openProblem;                   // why the last opening failed

    std::mutex fileMutex;  // one save at a time; never taken under dataMutex
    detail::SqliteStore file;
};

}  // namespace zorvan::engine
