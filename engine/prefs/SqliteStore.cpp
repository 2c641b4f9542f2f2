/*
 * Runs the whole life of one SQLite connection. Open builds it step by step and hands back the
 * stored rows, Write applies batches through the statements Open prepared, and Close tears it all
 * down. When Open reports a failure it has closed the connection again, so between calls db is
 * either null or has all four statements ready. Failing result codes pass through Fail, which
 * keeps the text for LastError and lets Classify reduce the code to a Status.
 */
#include "engine/prefs/SqliteStore.h"

#include <cstring>
#include <system_error>

#include <sqlite3.h>

#include "engine/prefs/MoveAside.h"

namespace zorvan::engine::detail {

namespace {

// The low byte of an extended result code is its primary code, so the mask folds the variants
// together: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF gives 5, SQLITE_BUSY.
SqliteStore::Status Classify(int code) {
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return SqliteStore::Status::Ok;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return SqliteStore::Status::Busy;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return SqliteStore::Status::Corrupt;
        default:
            return SqliteStore::Status::Failed;
    }
}

// Resets on scope exit, so a statement never keeps a read transaction open.
struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        sqlite3_reset(stmt);
        // A reset alone keeps the bound parameters, and Bind leaves them pointing into the
        // caller's batch.
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path file, std::chrono::milliseconds busyTimeout)
    : file(std::move(file)), busyTimeout(busyTimeout) {}

SqliteStore::~SqliteStore() { Close(); }

// Statements go first, because sqlite3_close refuses a connection that still has unfinalized ones.
// Finalizing or closing null does nothing, so this also works on a half-opened store or when
// called twice.
void SqliteStore::Close() {
    for (sqlite3_stmt** stmt : {&selectAll, &upsert, &deleteOne, &deleteAll}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    sqlite3_close(db);
    db = nullptr;
}

// Call this right after the failing step: sqlite3_errmsg describes the latest call on the
// connection, and a later call may replace it.
SqliteStore::Status SqliteStore::Fail(int code, std::string_view during) {
    lastError = std::string(during) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    // SQLite's own words ("unable to open database file") do not say why; the system's do.
    if (const int system = db ? sqlite3_system_errno(db) : 0; system != 0) lastError += std::string(" (") + std::strerror(system) + ")";
    return Classify(code);
}

SqliteStore::Status SqliteStore::Exec(const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Status::Ok : Fail(rc, sql);
}

SqliteStore::Status SqliteStore::Open(std::vector<StoredRow>& rows) {
    Close();
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        lastError = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
        return Status::Failed;
    }
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Status status = Fail(rc, "open");
        // A failed open can still leave a handle, which holds the message and must be closed. Fail
        // therefore reads it first.
        Close();
        return status;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));

    // In calls such as fail(Fail(...)) the inner call runs first, so the error text is taken while
    // db is still open.
    auto fail = [&](Status status) {
        Close();
        return status;
    };

    // The pragma answers with the mode now in force; a file system without shared memory
    // stays in rollback mode, which still commits atomically.
    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(mode);
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return fail(Fail(rc, "switching to WAL mode"));

    // FULL: a save is on disk when Save returns, not only in the OS cache.
    if (Status s = Exec("PRAGMA synchronous=FULL"); s != Status::Ok) return fail(s);
    // Column v has no declared type, so SQLite converts nothing on the way in: the text "12" stays
    // TEXT, and ReadRows can pick the variant from the storage class.
    if (Status s = Exec("CREATE TABLE IF NOT EXISTS kv(k TEXT PRIMARY KEY, v NOT NULL) WITHOUT ROWID"); s != Status::Ok)
        return fail(s);

    // A sound file answers with the single row "ok"; otherwise the first row describes a problem,
    // and that one is enough for the log.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            // Copied before the finalize below, which frees the text verdict points to.
            lastError = std::string("integrity check: ") + (verdict ? verdict : "no answer");
            sqlite3_finalize(check);
            return fail(Status::Corrupt);
        }
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(Fail(rc, "integrity check"));

    // Prepared only now, since compiling them needs table kv to exist. If one fails, Close
    // finalizes those already made.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&selectAll, "SELECT k, v FROM kv"},
        {&upsert, "INSERT INTO kv(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v"},
        {&deleteOne, "DELETE FROM kv WHERE k = ?1"},
        {&deleteAll, "DELETE FROM kv"},
    };
    for (const auto& [stmt, sql] : statements) {
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) return fail(Fail(rc, sql));
    }
    // Until here the caller's rows are untouched; a failure while reading can leave some of the
    // new ones in it.
    rows.clear();
    if (Status s = ReadRows(rows); s != Status::Ok) return fail(s);
    return Status::Ok;
}

SqliteStore::Status SqliteStore::ReadRows(std::vector<StoredRow>& rows) {
    Reset reset{selectAll};
    int rc;
    while ((rc = sqlite3_step(selectAll)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(selectAll, 0));
        // The byte count is asked for after the text, so it is the length of the UTF-8 form;
        // passing it keeps zero bytes inside a key.
        std::string name(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(selectAll, 0)));
        switch (sqlite3_column_type(selectAll, 1)) {
            case SQLITE_INTEGER:
                rows.emplace_back(std::move(name), static_cast<int64_t>(sqlite3_column_int64(selectAll, 1)));
                break;
            case SQLITE_FLOAT:
                rows.emplace_back(std::move(name), sqlite3_column_double(selectAll, 1));
                break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(selectAll, 1));
                rows.emplace_back(std::move(name), std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(selectAll, 1))));
                break;
            }
            default: {
                const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(selectAll, 1));
                const auto size = static_cast<size_t>(sqlite3_column_bytes(selectAll, 1));
                // SQLite returns a null pointer for a zero-length blob, which becomes empty Bytes.
                rows.emplace_back(std::move(name), codec::Bytes(blob, blob + (blob ? size : 0)));
                break;
            }
        }
    }
    return rc == SQLITE_DONE ? Status::Ok : Fail(rc, "reading the stored values");
}

// SQLITE_STATIC means SQLite makes no copy, so key and value must stay alive and unchanged until
// the statement is reset. Write ensures this by resetting within each loop pass. A null value
// binds the key alone, as deleteOne needs.
SqliteStore::Status SqliteStore::Bind(sqlite3_stmt* stmt, const std::string& key, const StoredValue* value) {
    int rc = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK && value) {
        rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int64_t>)
                    return sqlite3_bind_int64(stmt, 2, v);
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(stmt, 2, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    return sqlite3_bind_text64(stmt, 2, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
                else
                    return sqlite3_bind_blob64(stmt, 2, v.data(), v.size(), SQLITE_STATIC);
            },
            *value);
    }
    return rc == SQLITE_OK ? Status::Ok : Fail(rc, "binding a value");
}

// Changes run in batch order, so a key listed twice ends with its last entry. The first failure
// stops the loop and skips the COMMIT.
SqliteStore::Status SqliteStore::Write(const StoreBatch& batch) {
    if (!db) {
        lastError = "the file is not open";
        return Status::Failed;
    }
    // IMMEDIATE takes the write lock up front, so a busy file fails before any change.
    if (Status s = Exec("BEGIN IMMEDIATE"); s != Status::Ok) return s;
    auto run = [&](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        return rc == SQLITE_DONE ? Status::Ok : Fail(rc, "writing a value");
    };
    Status status = Status::Ok;
    // Clearing precedes the changes so that they survive it: clearAll with one change for "a"
    // leaves just that row.
    if (batch.clearAll) {
        Reset reset{deleteAll};
        status = run(deleteAll);
    }
    for (const auto& [key, value] : batch.changes) {
        if (status != Status::Ok) break;
        // Deleting a key that has no row still ends in SQLITE_DONE and counts as Ok.
        sqlite3_stmt* stmt = value ? upsert : deleteOne;
        Reset reset{stmt};
        status = Bind(stmt, key, value ? &*value : nullptr);
        if (status == Status::Ok) status = run(stmt);
    }
    if (status == Status::Ok) status = Exec("COMMIT");
    // Also needed after a failed COMMIT, which can leave the transaction open. It bypasses Exec so
    // that lastError keeps the original failure.
    if (status != Status::Ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return status;
}

// The connection is closed before its files are moved, so Write reports Failed until Open succeeds
// again. The qualified name is required because this method hides the free function.
std::filesystem::path SqliteStore::MoveAside() {
    Close();
    return detail::MoveAside(file, {"-wal", "-shm"});
}

}  // namespace zorvan::engine::detail
