// The protected store: values sealed at rest, the owner-only key file, tamper detection.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/ProtectedPrefs.h"
#include "tests/support/TempDir.h"

namespace zorvan::engine {
namespace {

using zorvan::test::TempDir;

// Reads the raw bytes, with no newline translation. A file that can't be opened yields an empty
// string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs SQL on the store's file from outside, as someone editing it would.
void Edit(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT leaves only this helper when it fails, so the calling test carries on after recording
    // the failure.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The folder must stay the first member: the two paths are built from it, and members are
// initialised in declaration order. The key gets a subfolder of its own, which lets a test count
// the files beside it.
struct Paths {
    TempDir dir;
    std::filesystem::path db = dir / "protected.db";
    std::filesystem::path key = dir / "settings/protected.key";
};

TEST(ProtectedPrefs, SameOperationsAndValuesSurviveReopening) {
    Paths p;
    {
        // The inner scope closes the first store, so the checks after it can't be answered from
        // that object's memory.
        ProtectedPrefs prefs(p.db, p.key);
        prefs.SetInt("coins", 1200);
        prefs.SetFloat("volume", 0.75f);
        prefs.SetString("name", "玩家一号");
        prefs.SetString("gone", "x");
        prefs.DeleteKey("gone");
        EXPECT_EQ(prefs.GetInt("coins"), 1200);
        // A value is read back as the type it was stored with: asking for the integer as a string
        // gives the default, not "1200".
        EXPECT_EQ(prefs.GetString("coins", "d"), "d");
        EXPECT_TRUE(prefs.Save());
    }
    ProtectedPrefs prefs(p.db, p.key);
    EXPECT_EQ(prefs.GetInt("coins"), 1200);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.75f);
    EXPECT_EQ(prefs.GetString("name"), "玩家一号");
    EXPECT_FALSE(prefs.HasKey("gone"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("coins"));
}

TEST(ProtectedPrefs, ValuesAreNotInTheFileInClear) {
    Paths p;
    const std::string secret = "secret-value-7f3a";
    ProtectedPrefs prefs(p.db, p.key);
    prefs.SetString("token", secret);
    // All four bytes of this number are 0x5A, the letter Z, so in clear it would show up as "ZZZZ"
    // in either byte order.
    prefs.SetInt("coins", 0x5A5A5A5A);
    ASSERT_TRUE(prefs.Save());
    // While the store is open the values sit in the write-ahead log; look at every file.
    std::string bytes;
    // The iterator does not descend, so the key file in its subfolder stays out of the search.
    for (const auto& entry : std::filesystem::directory_iterator(p.dir.Path()))
        if (entry.is_regular_file()) bytes += ReadFile(entry.path());
    EXPECT_NE(bytes.find("token"), std::string::npos);  // names are in clear, by design
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find("ZZZZ"), std::string::npos);

    // The plain store would show it: the search above can see what it looks for.
    Prefs plain(p.dir / "plain.db");
    plain.SetString("token", secret);
    ASSERT_TRUE(plain.Save());
    // Both files are joined because a saved row may still sit in the log and not yet in the
    // database itself.
    EXPECT_NE((ReadFile(p.dir / "plain.db") + ReadFile(p.dir / "plain.db-wal")).find(secret), std::string::npos);
}

TEST(ProtectedPrefs, KeyFileIsCreatedOnceOwnerOnly) {
    Paths p;
    // The mask belongs to the whole process, so it is put back as soon as the store has made its
    // file. With a mask of 0 the file gets exactly the permission bits it was created with.
    const mode_t oldMask = ::umask(0);  // a permissive umask must not widen the file
    { ProtectedPrefs prefs(p.db, p.key); }
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(p.key.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = ReadFile(p.key);
    EXPECT_NE(text.find("aes-256-gcm-key="), std::string::npos);
    // Reopening reads the same key, leaves the file alone, and no temporary is left behind.
    { ProtectedPrefs again(p.db, p.key); }
    // Identical text after a second open shows that the key was reused; a new key would leave the
    // first store's values unreadable.
    EXPECT_EQ(ReadFile(p.key), text);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(p.key.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(ProtectedPrefs, TamperedValuesAreLoggedAndReadAsAbsent) {
    // Each edit damages the sealed "coins" value differently. The first swaps byte 21 for 01 if it
    // was 00 and for 00 otherwise, so the value is sure to change while its length stays the same.
    // The last one copies in a value that is properly sealed, but under the name "gems"; refusing
    // it shows that a sealed value is tied to its key name.
    const struct {
        const char* name;
        const char* sql;
    } edits[] = {
        {"changed byte",
         "UPDATE kv SET v = substr(v, 1, 20) || CASE WHEN substr(v, 21, 1) = x'00' THEN x'01' ELSE x'00' END || "
         "substr(v, 22) WHERE k = 'coins'"},
        {"cut short", "UPDATE kv SET v = substr(v, 1, 10) WHERE k = 'coins'"},
        {"replaced by text", "UPDATE kv SET v = '9999' WHERE k = 'coins'"},
        {"moved from another key", "UPDATE kv SET v = (SELECT v FROM kv WHERE k = 'gems') WHERE k = 'coins'"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        // A new folder for each edit keeps one case's damage out of the next.
        Paths p;
        {
            // There is no Save here: closing the store at the end of the scope has to write both
            // values.
            ProtectedPrefs prefs(p.db, p.key);
            prefs.SetInt("coins", 100);
            prefs.SetInt("gems", 999999);
        }
        Edit(p.db, edit.sql);
        // The capture must exist before the store does, because the integrity error is logged
        // while the store opens, before any value is asked for.
        LogCapture log;
        ProtectedPrefs prefs(p.db, p.key);
        // Comparing the whole list also proves that the untouched "gems" value raised no error.
        EXPECT_EQ(log.Texts(LogLevel::Error),
                  std::vector<std::string>{"protected preference \"coins\" failed its integrity check (altered, or sealed "
                                           "with another key); treated as absent"});
        EXPECT_FALSE(prefs.HasKey("coins"));
        EXPECT_EQ(prefs.GetInt("coins", -1), -1);
        EXPECT_EQ(prefs.GetInt("gems"), 999999);
    }
}

TEST(ProtectedPrefs, DamagedKeyFileIsMovedAsideAndOldValuesReadAsAbsent) {
    Paths p;
    {
        ProtectedPrefs prefs(p.db, p.key);
        prefs.SetString("name", "before");
    }
    {
        // Overwrites the key in place with text that keeps the expected prefix but is not
        // hexadecimal.
        std::ofstream out(p.key, std::ios::trunc);
        out << "aes-256-gcm-key=not hex\n";
    }
    LogCapture log;
    ProtectedPrefs prefs(p.db, p.key);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the key file " + p.key.string() + " holds no valid key; moved it to"));
    // The old value was sealed with the lost key, so it fails the same check as an altered one.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "protected preference \"name\" failed its integrity check"));
    EXPECT_FALSE(prefs.HasKey("name"));
    prefs.SetString("name", "after");
    // The first store is still open when the next line opens a second one, so the value has to be
    // saved beforehand.
    ASSERT_TRUE(prefs.Save());
    // Reading "after" through a second store shows that the replacement key was written to disk
    // and not just held in memory.
    EXPECT_EQ(ProtectedPrefs(p.db, p.key).GetString("name"), "after");
}

TEST(ProtectedPrefs, KeyFileThatCannotBeCreatedIsAClearError) {
    Paths p;
    std::filesystem::create_directories(p.key);  // a folder in the key file's place
    try {
        ProtectedPrefs prefs(p.db, p.key);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the key file " + p.key.string() + " is not a regular file");
    }
}

TEST(ProtectedPrefs, DefaultInstance) {
    Paths p;
    // Clears a default instance that an earlier test may have left, so that the next line starts
    // with none.
    ProtectedPrefs::CloseDefault();
    EXPECT_THROW(ProtectedPrefs::Default(), std::logic_error);
    ProtectedPrefs::OpenDefault(p.db, p.key).SetString("k", "v");
    EXPECT_EQ(ProtectedPrefs::Default().GetString("k"), "v");
    ProtectedPrefs::CloseDefault();
    // The value was not saved explicitly; closing the default instance is what stored it.
    EXPECT_EQ(ProtectedPrefs(p.db, p.key).GetString("k"), "v");
}

}  // namespace
}  // namespace zorvan::engine
