#pragma once
// The file behind a preferences store: one SQLite table of key and value in WAL mode, so
// a committed save survives a crash of the process. Not thread-safe; the store serialises.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/StoredValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorvan::engine::detail {

// One save: optionally drop every row first, then upsert or delete (empty value) keys.
struct StoreBatch {
    bool clearAll = false;
    std::vector<std::pair<std::string, std::optional<StoredValue>>> changes;
};

class SqliteStore {
public:
    enum class Status {
        Ok,
        Busy,     // another process holds the lock past the busy timeout
        Corrupt,  // the file is not a database or fails its integrity check
        Failed,   // anything else: permissions, disk full, a folder in the way
    };

    SqliteStore(std::filesystem::path file, std::chrono::milliseconds busyTimeout);
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Opens the file, creating it and its folder when missing, and reads every row.
    Status Open(std::vector<StoredRow>& rows);
    bool IsOpen() const { return db != nullptr; }
    // Writes the batch in one transaction; nothing of it lands unless all of it does.
    Status Write(const StoreBatch& batch);
    // Closes the file and moves it (with its WAL files) aside; returns the new name.
    std::filesystem::path MoveAside();
    // Text of the last failure, for the log.
    const std::string& LastError() const { return lastError; }

private:
    Status Fail(int code, std::string_view during);
    Status Exec(const char* sql);
    Status ReadRows(std::vector<StoredRow>& rows);
    Status Bind(sqlite3_stmt* stmt, const std::string& key, const StoredValue* value);
    void Close();

    std::filesystem::path file;
    std::chrono::milliseconds busyTimeout;
    sqlite3* db = nullptr;
    sqlite3_stmt* selectAll = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* deleteOne = nullptr;
    sqlite3_stmt* deleteAll = nullptr;
    std::string lastError;
};

}  // namespace zorvan::engine::detail
