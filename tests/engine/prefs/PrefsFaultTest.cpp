// The store's file in trouble: a crash after a save, another process holding the lock,
// damaged files, a path that cannot be a file. The store keeps working in every case.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/engine/prefs/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace zorvan::engine {
namespace {

using namespace std::chrono_literals;
using zorvan::test::Signal;
using zorvan::test::TempDir;

// Keeps the lock test from sitting out the default wait on both the open and the failed save.
constexpr PrefsOptions ShortWait{.busyTimeout = 50ms};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes, std::streamoff at = 0) {
    // Opening for both reading and writing keeps the existing content, so 16 bytes at 4096 change
    // bytes 4096 to 4111 and leave the rest. That mode fails on a missing file, and the plain
    // output mode then creates it.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Finds the damaged files the store has set aside, known by the marker in their names.
std::vector<std::filesystem::path> AsideFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(entry.path());
    return out;
}

TEST(PrefsFaults, SavedValuesSurviveACrashAndUnsavedOnesDoNot) {
    // None of these endings runs the destructor of Prefs, which would save the pending values and
    // spoil the test.
    const struct {
        const char* name;
        void (*crash)();
    } crashes[] = {
        {"abort", [] { std::abort(); }},
        {"_exit", [] { ::_exit(3); }},
        {"SIGKILL", [] { ::raise(SIGKILL); }},
    };
    for (const auto& c : crashes) {
        TempDir dir;
        const auto path = dir / "prefs.db";
        // The child opens the store itself, because an SQLite connection must not be carried
        // across a fork. The parent opens the file after the child is gone.
        const pid_t child = zorvan::test::StartChild([&] {
            Prefs prefs(path);
            prefs.SetString("saved", "yes");
            prefs.SetInt("count", 41);
            // 100 is kept for a failed save, so the parent can tell it from the planned exit with
            // 3 and from death by a signal.
            if (!prefs.Save()) ::_exit(100);
            prefs.SetInt("count", 42);  // never saved
            prefs.SetString("unsaved", "lost");
            c.crash();
        });
        const int status = zorvan::test::WaitChild(child);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 100) << c.name;
        // The process died holding the file open: the log is still there to recover from.
        EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db-wal")) << c.name;

        // Capturing begins before the store opens, so recovery from the log has to pass without a
        // single error message.
        LogCapture log;
        Prefs prefs(path);
        EXPECT_EQ(prefs.GetString("saved"), "yes") << c.name;
        EXPECT_EQ(prefs.GetInt("count"), 41) << c.name;
        EXPECT_FALSE(prefs.HasKey("unsaved")) << c.name;
        EXPECT_TRUE(log.Texts(LogLevel::Error).empty()) << c.name;
    }
}

// Another process holds the file's lock until released.
class LockHolder {
public:
    // rollbackMode: the holder makes the file a rollback-journal database first, where an
    // exclusive lock shuts out readers as well as writers.
    LockHolder(const std::filesystem::path& path, bool rollbackMode) {
        // Both signals are members and thus exist before this fork, so parent and child share the
        // two pipes.
        pid = zorvan::test::StartChild([&] {
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(10);
            if (rollbackMode &&
                sqlite3_exec(db,
                             "PRAGMA journal_mode=DELETE;"
                             "CREATE TABLE kv(k TEXT PRIMARY KEY, v NOT NULL) WITHOUT ROWID;"
                             "INSERT INTO kv VALUES('old', 'kept');",
                             nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(11);
            // On a write-ahead-log database this lock stops other writers while readers carry on;
            // with a rollback journal it stops both.
            if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(12);
            // Raised after the lock is taken, so once the constructor has received the signal the
            // lock is really held. The child then keeps its transaction open until Release.
            locked.Raise();
            release.Wait();
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        if (!locked.Wait()) ADD_FAILURE() << "lock holder did not start";
    }

    // Returns the child's wait status, 0 for a normal end. Call it once per holder, as it reaps
    // the child.
    int Release() {
        release.Raise();
        return zorvan::test::WaitChild(pid);
    }

private:
    Signal locked, release;
    pid_t pid = -1;
};

TEST(PrefsFaults, LockedByAnotherProcessLogsAndSavesOnceReleased) {
    for (bool rollbackMode : {false, true}) {
        SCOPED_TRACE(rollbackMode ? "readers shut out too" : "writers shut out");
        TempDir dir;
        const auto path = dir / "prefs.db";
        // The seed store is closed, and so saved, before the holder starts. In the other round the
        // holder inserts the same row itself, so both rounds can expect the old value.
        if (!rollbackMode) {
            Prefs seed(path);
            seed.SetString("old", "kept");
        }
        LockHolder holder(path, rollbackMode);
        LogCapture log;
        auto prefs = std::make_unique<Prefs>(path, ShortWait);
        // With readers shut out the store cannot load, yet construction succeeds and the object
        // starts without the file's values.
        if (rollbackMode) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "is locked by another process"));
            EXPECT_FALSE(prefs->HasKey("old"));  // not readable yet
        } else {
            EXPECT_EQ(prefs->GetString("old"), "kept");
        }
        prefs->SetString("new", "value");
        // Drops the messages from opening, so the one checked below must come from the save.
        log.Clear();
        EXPECT_FALSE(prefs->Save());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "preferences file " + path.string() + " is locked by another process"));
        EXPECT_EQ(prefs->GetString("new"), "value");  // still working from memory

        // Zero rules out the holder's failure codes 10 to 12, so the lock was really in place
        // during the checks above.
        ASSERT_EQ(holder.Release(), 0);
        // The same object tries again after its failed save. In the second round it must also
        // merge the value held in memory with the row it could not read earlier.
        EXPECT_TRUE(prefs->Save());
        EXPECT_EQ(prefs->GetString("old"), "kept");  // taken in once the file opened
        prefs.reset();
        Prefs reopened(path);
        EXPECT_EQ(reopened.GetString("old"), "kept");
        EXPECT_EQ(reopened.GetString("new"), "value");
    }
}

// A store of several pages, closed cleanly so that everything is in the main file.
void MakeValidStore(const std::filesystem::path& path) {
    Prefs prefs(path);
    // No Save call is needed, as the destructor saves. 300 values of 100 bytes make 30000 bytes,
    // more than seven pages of 4096, so halving the file cuts into real data.
    for (int i = 0; i < 300; ++i) prefs.SetString("key" + std::to_string(i), std::string(100, 'v'));
}

TEST(PrefsFaults, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    const struct {
        const char* name;
        void (*damage)(const std::filesystem::path&);
    } cases[] = {
        {"not a database", [](const std::filesystem::path& p) { WriteFile(p, std::string(8192, 'z')); }},
        {"damaged header", [](const std::filesystem::path& p) {
             MakeValidStore(p);
             // These 15 bytes cover the start of the 16-byte header text and change just its final
             // digit from 3 to 2; the zero after it and the rest of the file stay intact.
             WriteFile(p, "SQLite format 2", 0);
         }},
        {"damaged page", [](const std::filesystem::path& p) {
             MakeValidStore(p);
             // Page 1 is untouched, so the file still looks like a database and the damage shows
             // when the table is read.
             WriteFile(p, std::string(16, '\xFF'), 4096);  // page 2: the table's root
         }},
        {"truncated", [](const std::filesystem::path& p) {
             MakeValidStore(p);
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "prefs.db";
        c.damage(path);
        // Read before the store touches the file, to compare with the copy it sets aside.
        const std::string damaged = ReadFile(path);
        LogCapture log;
        {
            Prefs prefs(path);
            EXPECT_TRUE(log.Contains(LogLevel::Error, "preferences file " + path.string() + " is damaged"));
            EXPECT_FALSE(prefs.HasKey("key1"));
            prefs.SetString("after", "fresh");
            EXPECT_TRUE(prefs.Save());
        }
        const auto aside = AsideFiles(dir.Path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "moved it to " + aside[0].string()));
        EXPECT_EQ(ReadFile(aside[0]), damaged);  // kept, byte for byte
        log.Clear();
        Prefs reopened(path);
        EXPECT_EQ(reopened.GetString("after"), "fresh");
        EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    }
}

TEST(PrefsFaults, FileDamagedWhileOpenIsReplacedOnSaveKeepingEveryValue) {
    TempDir dir;
    const auto path = dir / "prefs.db";
    MakeValidStore(path);
    LogCapture log;
    Prefs prefs(path);
    prefs.SetString("changed", "in memory");
    {
        // Another writer makes the store drop its page cache; then the table's root page
        // is damaged in the main file, where the checkpoint left every page.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        // The checkpoint copies the log into the main file and empties it. Otherwise an intact
        // copy of the page in the log could hide the damage done below.
        ASSERT_EQ(sqlite3_exec(other, "INSERT INTO kv VALUES('other', 1); PRAGMA wal_checkpoint(TRUNCATE);", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        WriteFile(path, std::string(16, '\xFF'), 4096);
    }
    // The save meets the damage, sets the file aside and still succeeds by writing a new one from
    // memory.
    EXPECT_TRUE(prefs.Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "preferences file " + path.string() + " is damaged"));
    EXPECT_EQ(AsideFiles(dir.Path()).size(), 1u);
    Prefs reopened(path);
    // A save that wrote just the pending change would lose this key, so the replacement has to
    // contain everything held in memory.
    EXPECT_EQ(reopened.GetString("key299"), std::string(100, 'v'));  // loaded before, unchanged since
    EXPECT_EQ(reopened.GetString("changed"), "in memory");
}

TEST(PrefsFaults, PathThatCannotBeAFileLogsAndWorksFromMemory) {
    TempDir dir;
    std::filesystem::create_directories(dir / "prefs.db");  // a folder where the file should be
    LogCapture log;
    Prefs prefs(dir / "prefs.db");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be opened"));
    EXPECT_EQ(prefs.OpenProblem(), "open: unable to open database file (Is a directory)") << "the caller can tell and say why";
    prefs.SetInt("k", 1);
    EXPECT_EQ(prefs.GetInt("k"), 1);
    EXPECT_FALSE(prefs.Save());
    // Unlike a damaged file, the folder is neither moved aside nor replaced.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "prefs.db"));

    std::filesystem::remove(dir / "prefs.db");
    EXPECT_TRUE(prefs.Save()) << "the next save opens the file once it can";
    EXPECT_EQ(prefs.OpenProblem(), "");
    // Read through a second store while the first is still open, so the value comes from the save
    // and not from a destructor.
    EXPECT_EQ(Prefs(dir / "prefs.db").GetInt("k"), 1);
}

}  // namespace
}  // namespace zorvan::engine
