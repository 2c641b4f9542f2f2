/*
 * Keeps all values in memory and brings the file up to date from a record of what changed. Setters
 * and deletes alter `values` and mark the key in `dirty`; Save turns those marks into a batch,
 * writes it, and puts the marks back if the write fails. Opening the file merges its rows into
 * memory without overriding newer changes. fileMutex covers opening and writing, dataMutex covers
 * the maps and flags; fileMutex is taken first, and dataMutex is not held during file access, so
 * readers do not wait for the disk.
 */
#include "engine/prefs/PreferenceStore.h"

#include <exception>

#include "engine/core/Log.h"

namespace zorvan::engine {

using detail::SqliteStore;
using Status = SqliteStore::Status;

PreferenceStore::PreferenceStore(std::filesystem::path file, PrefsOptions options,
                                 std::unique_ptr<const detail::ValueCodec> codec)
    : path(std::move(file)), codec(std::move(codec)), file(path, options.busyTimeout) {
    // Connect and SaveLocked expect fileMutex to be held. A failed Connect is not fatal here,
    // because SaveLocked tries again.
    std::lock_guard lock(fileMutex);
    Connect();
}

// The derived part is already gone at this point; saving still works because the codec belongs to
// this class.
PreferenceStore::~PreferenceStore() { Save(); }

template <typename T>
T PreferenceStore::Get(std::string_view key, T defaultValue) const {
    std::lock_guard lock(dataMutex);
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
}

// Marks the key even when the value is unchanged. The string_view lookups come first so that a
// std::string is built only for a key not yet in the map or set.
void PreferenceStore::Set(std::string_view key, detail::PrefValue value) {
    std::lock_guard lock(dataMutex);
    auto it = values.find(key);
    if (it != values.end())
        it->second = std::move(value);
    else
        values.emplace(std::string(key), std::move(value));
    if (!dirty.contains(key)) dirty.emplace(key);
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const { return Get(key, defaultValue); }
void PreferenceStore::SetInt(std::string_view key, int value) { Set(key, value); }
float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const { return Get(key, defaultValue); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Set(key, value); }

// Separate from Get so that the default becomes a std::string only when it is returned. The result
// is a copy made under the lock, so later changes do not affect it.
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(dataMutex);
    auto it = values.find(key);
    const std::string* value = it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(dataMutex);
    return values.find(key) != values.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(dataMutex);
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    // A key that is dirty but has no value stands for a deletion; TakeBatch relies on this.
    if (!dirty.contains(key)) dirty.emplace(key);
}

void PreferenceStore::DeleteAll() {
    std::lock_guard lock(dataMutex);
    values.clear();
    // Earlier marks are covered by clearAll. Keys set from here on are marked again and travel in
    // the same batch as the delete-all.
    dirty.clear();
    clearAll = true;
}

std::string PreferenceStore::OpenProblem() const {
    std::lock_guard lock(dataMutex);
    return openProblem;
}

bool PreferenceStore::Connect() {
    // Has to run before the lock below, since ConnectFile takes dataMutex itself and the mutex is
    // not recursive.
    const bool connected = ConnectFile();
    std::lock_guard lock(dataMutex);
    if (connected) openProblem.clear();
    else openProblem = file.LastError().empty() ? std::string("cannot be opened") : file.LastError();
    return connected;
}

bool PreferenceStore::ConnectFile() {
    std::vector<detail::StoredRow> rows;
    Status status = file.Open(rows);
    if (status == Status::Corrupt) {
        const std::string why = file.LastError();
        try {
            const auto aside = file.MoveAside();
            Log::Error("preferences file " + path.string() + " is damaged (" + why + "); moved it to " +
                       aside.string() + " and started a new one");
        } catch (const std::exception& e) {
            Log::Error("preferences file " + path.string() + " is damaged (" + why +
                       ") and could not be moved aside: " + e.what() + "; keeping values in memory");
            return false;
        }
        // Only one fresh start is tried: a second Corrupt ends in the general failure branch
        // below.
        status = file.Open(rows);
        if (status == Status::Ok) {
            // Everything held in memory belongs in the new file.
            std::lock_guard lock(dataMutex);
            for (const auto& entry : values) dirty.insert(entry.first);
        }
    }
    if (status == Status::Busy) {
        Log::Error("preferences file " + path.string() + " is locked by another process (" + file.LastError() +
                   "); keeping values in memory until a save gets through");
        return false;
    }
    if (status != Status::Ok) {
        Log::Error("preferences file " + path.string() + " cannot be opened (" + file.LastError() +
                   "); keeping values in memory");
        return false;
    }

    std::vector<std::pair<std::string, detail::PrefValue>> loaded;
    loaded.reserve(rows.size());
    // Decoding happens before dataMutex is taken, so it does not hold up readers. Rows that cannot
    // be decoded are left out and read as absent.
    for (auto& [key, stored] : rows)
        if (auto value = codec->Decode(key, stored)) loaded.emplace_back(std::move(key), std::move(*value));

    // What changed in memory while the file was out of reach wins over the file.
    std::lock_guard lock(dataMutex);
    // A delete-all is still pending, so the rows just read are due to be removed and must not come
    // back into memory.
    if (clearAll) return true;
    for (auto& [key, value] : loaded)
        if (!dirty.contains(key) && !values.contains(key)) values.emplace(std::move(key), std::move(value));
    return true;
}

// Encodes the current value of each dirty key and resets the marks in one locked step, so a change
// made during the write that follows is marked for the next batch.
detail::StoreBatch PreferenceStore::TakeBatch() {
    std::lock_guard lock(dataMutex);
    detail::StoreBatch batch;
    batch.clearAll = clearAll;
    for (const auto& key : dirty) {
        auto it = values.find(key);
        batch.changes.emplace_back(key, it == values.end() ? std::nullopt
                                                           : std::optional(codec->Encode(key, it->second)));
    }
    // Cleared only after the loop, so an Encode that throws leaves the marks in place.
    dirty.clear();
    clearAll = false;
    return batch;
}

// Puts back the marks but not the values, as the next batch encodes what is in memory by then. If
// 5 failed to save and the key was set to 7 meanwhile, the retry writes 7.
void PreferenceStore::Restore(const detail::StoreBatch& batch) {
    std::lock_guard lock(dataMutex);
    clearAll = clearAll || batch.clearAll;
    for (const auto& change : batch.changes)
        if (!dirty.contains(change.first)) dirty.insert(change.first);
}

bool PreferenceStore::SaveLocked() {
    // A store that could not open its file tries again at each save, and returns false if that
    // fails even when nothing is pending.
    if (!file.IsOpen() && !Connect()) return false;
    detail::StoreBatch batch = TakeBatch();
    if (batch.changes.empty() && !batch.clearAll) return true;
    Status status = file.Write(batch);
    if (status == Status::Corrupt) {
        // The file went bad while open: reconnecting moves it aside, and everything held
        // in memory is written to the new one.
        Restore(batch);
        if (!Connect()) return false;
        // The batch is taken anew because the reconnect may have marked every value in memory, far
        // more than the first batch held.
        batch = TakeBatch();
        status = file.Write(batch);
    }
    if (status == Status::Ok) return true;
    Restore(batch);
    const std::string count = std::to_string(batch.changes.size()) + (batch.clearAll ? " changes and a delete-all" : " changes");
    if (status == Status::Busy)
        Log::Error("preferences file " + path.string() + " is locked by another process (" + file.LastError() + "); " +
                   count + " stay unsaved until the next save");
    else
        Log::Error("preferences file " + path.string() + " could not be written (" + file.LastError() + "); " + count +
                   " stay unsaved until the next save");
    return false;
}

bool PreferenceStore::Save() {
    std::lock_guard lock(fileMutex);
    // Exceptions stop here because the destructor calls Save, and one leaving a destructor would
    // end the process.
    try {
        return SaveLocked();
    } catch (const std::exception& e) {
        Log::Error("saving preferences to " + path.string() + " failed: " + e.what());
        return false;
    }
}

}  // namespace zorvan::engine
