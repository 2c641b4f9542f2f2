// The player cache on the protected store: every supported type through a real process
// restart, the text forms, texts that do not parse, unsupported types and a damaged store.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Application.h"
#include "src/utils/Log.h"
#include "src/utils/PlayerCache.h"
#include "tests/support/TempDir.h"

using namespace zorvan;

namespace {

// Each test works on its own temporary folder. TearDown closes the store first, and the folder
// member is destroyed only after that, so no open store is left on removed files. The Application
// reset undoes the data path that one of the tests sets.
class PlayerCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        engine::ProtectedPrefs::CloseDefault();
        engine::Application::Reset();
    }
    void Open() { engine::ProtectedPrefs::OpenDefault(dir.Path() / "cache.db", dir.Path() / "cache.key"); }
    // Closing and opening the same two files makes later reads depend on what reached the disk,
    // not on what the open store held.
    void Reopen() {
        engine::ProtectedPrefs::CloseDefault();
        Open();
    }
    test::TempDir dir;
};

// Compares the bytes because == is too weak here: it treats -0.0 and 0.0 as equal, and it never
// finds a NaN equal to itself. It suits plain number types without padding.
template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST_F(PlayerCacheTest, EveryTypeSurvivesAProcessRestart) {
    const double third = 1.0 / 3;
    const float tenth = 0.1f;
    // The store is closed before the fork so that the child does not inherit an open one. Each
    // process then opens the files for itself.
    engine::ProtectedPrefs::CloseDefault();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A separate process that stores and exits.
        Open();
        PlayerCache::StoreInDevice("text", std::string("héllo, 世界"));
        PlayerCache::StoreInDevice("literal", "plain");
        PlayerCache::StoreInDevice<int64_t>("i64", std::numeric_limits<int64_t>::min());
        PlayerCache::StoreInDevice<int32_t>("i32", -42);
        PlayerCache::StoreInDevice("double", third);
        // The sign of zero and the smallest subnormal double are easily lost when a number passes
        // through text, so both are read back bit by bit below.
        PlayerCache::StoreInDevice("negzero", -0.0);
        PlayerCache::StoreInDevice("tiny", std::numeric_limits<double>::denorm_min());
        PlayerCache::StoreInDevice("char", 'Z');
        PlayerCache::StoreInDevice<uint32_t>("u32", 4294967295u);
        PlayerCache::StoreInDevice<uint64_t>("u64", 18446744073709551615ull);
        PlayerCache::StoreInDevice("bool", true);
        PlayerCache::StoreInDevice("float", tenth);
        PlayerCache::StoreInDevice("fmax", std::numeric_limits<float>::max());
        PlayerCache::StoreInDevice("inf", -std::numeric_limits<double>::infinity());
        // _exit runs neither destructors nor the fixture's TearDown, so the child has to close the
        // store itself. It also keeps the child from going on with the rest of the test run.
        engine::ProtectedPrefs::CloseDefault();
        _exit(0);
    }
    int status = 0;
    // Waiting here guarantees that the child has finished writing before the parent opens the
    // files. The status check then tells a normal exit with code 0 from a crash or an uncaught
    // exception, which would otherwise show up only as missing values.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Open();

    EXPECT_EQ(PlayerCache::RestoreInDevice<std::string>("text"), "héllo, 世界");
    EXPECT_EQ(PlayerCache::RestoreInDevice<std::string>("literal"), "plain");
    EXPECT_EQ(PlayerCache::RestoreInDevice<int64_t>("i64"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(PlayerCache::RestoreInDevice<int32_t>("i32"), -42);
    EXPECT_TRUE(SameBits(PlayerCache::RestoreInDevice<double>("double"), third));
    EXPECT_TRUE(SameBits(PlayerCache::RestoreInDevice<double>("negzero"), -0.0));
    EXPECT_TRUE(SameBits(PlayerCache::RestoreInDevice<double>("tiny"), std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ(PlayerCache::RestoreInDevice<char>("char"), 'Z');
    EXPECT_EQ(PlayerCache::RestoreInDevice<uint32_t>("u32"), 4294967295u);
    EXPECT_EQ(PlayerCache::RestoreInDevice<uint64_t>("u64"), 18446744073709551615ull);
    EXPECT_TRUE(PlayerCache::RestoreInDevice<bool>("bool"));
    EXPECT_TRUE(SameBits(PlayerCache::RestoreInDevice<float>("float"), tenth));
    EXPECT_TRUE(SameBits(PlayerCache::RestoreInDevice<float>("fmax"), std::numeric_limits<float>::max()));
    EXPECT_EQ(PlayerCache::RestoreInDevice<double>("inf"), -std::numeric_limits<double>::infinity());
}

// Pins the text that is written for each type, since stores already on a device have to stay
// readable. A float uses the short form of its own type: 0.1f gives 0.1 and not the longer digits
// of its value as a double.
TEST_F(PlayerCacheTest, StoredTextForms) {
    const struct {
        std::function<void()> store;
        const char* text;
    } rows[] = {
        {[] { PlayerCache::StoreInDevice("k", 42); }, "42"},
        {[] { PlayerCache::StoreInDevice("k", 3.5); }, "3.5"},
        {[] { PlayerCache::StoreInDevice("k", true); }, "True"},
        {[] { PlayerCache::StoreInDevice("k", false); }, "False"},
        {[] { PlayerCache::StoreInDevice("k", 0.1f); }, "0.1"},
        {[] { PlayerCache::StoreInDevice("k", 0.1); }, "0.1"},
        {[] { PlayerCache::StoreInDevice("k", 1e21); }, "1e+21"},
        {[] { PlayerCache::StoreInDevice("k", std::nan("")); }, "NaN"},
        {[] { PlayerCache::StoreInDevice<uint64_t>("k", 7); }, "7"},
    };
    for (const auto& r : rows) {
        r.store();
        EXPECT_EQ(PlayerCache::Store().GetString("k"), r.text);
    }
    // The last row left 7 under this key, written as uint64_t. Reading it as a double works
    // because only the text counts, not the type it was stored with.
    EXPECT_EQ(PlayerCache::RestoreInDevice<double>("k"), 7);
    PlayerCache::StoreInDevice("k", std::nanf(""));
    EXPECT_TRUE(std::isnan(PlayerCache::RestoreInDevice<float>("k")));
}

// A missing key and a text that does not parse give the same result, the default value of the
// requested type. HasKey is what tells the two apart.
TEST_F(PlayerCacheTest, AbsentAndUnparsableValuesGiveDefaults) {
    EXPECT_EQ(PlayerCache::RestoreInDevice<int>("never"), 0);
    EXPECT_EQ(PlayerCache::RestoreInDevice<std::string>("never"), "");
    EXPECT_FALSE(PlayerCache::HasKey("never"));
    PlayerCache::StoreInDevice("bad", "abc");
    EXPECT_EQ(PlayerCache::RestoreInDevice<int>("bad"), 0);
    EXPECT_EQ(PlayerCache::RestoreInDevice<double>("bad"), 0);
    EXPECT_FALSE(PlayerCache::RestoreInDevice<bool>("bad"));
    EXPECT_EQ(PlayerCache::RestoreInDevice<char>("bad"), '\0');
    // Spaces around the number and one leading sign are accepted. A fraction is not cut to an
    // integer: 1.5 gives 0, not 1. 9223372036854775808 is one above the largest int64_t and gives
    // 0 instead of the nearest limit.
    const std::pair<const char*, int64_t> ints[] = {{" 12 ", 12}, {"+5", 5}, {"-7", -7}, {"1.5", 0}, {"", 0}, {"9223372036854775808", 0}, {"+-1", 0}};
    for (const auto& [text, value] : ints) {
        PlayerCache::StoreInDevice("n", text);
        EXPECT_EQ(PlayerCache::RestoreInDevice<int64_t>("n"), value) << text;
    }
    // This is 2 to the power of 32, one above the largest uint32_t, so it is out of range for both
    // 32-bit types.
    PlayerCache::StoreInDevice("n", "4294967296");
    EXPECT_EQ(PlayerCache::RestoreInDevice<uint32_t>("n"), 0u);
    EXPECT_EQ(PlayerCache::RestoreInDevice<int32_t>("n"), 0);
    // A negative text gives 0 for an unsigned type. It does not wrap round to the largest value.
    PlayerCache::StoreInDevice("n", "-1");
    EXPECT_EQ(PlayerCache::RestoreInDevice<uint64_t>("n"), 0u);
    // Booleans are read without regard to case or surrounding spaces, although they are written as
    // True and False.
    PlayerCache::StoreInDevice("n", " TRUE ");
    EXPECT_TRUE(PlayerCache::RestoreInDevice<bool>("n"));

    PlayerCache::RemoveKey("n");
    EXPECT_FALSE(PlayerCache::HasKey("n"));
    // The removal has to hold on disk too. The key that is still there shows that only the named
    // one was removed.
    Reopen();
    EXPECT_FALSE(PlayerCache::HasKey("n"));
    EXPECT_TRUE(PlayerCache::HasKey("bad"));
}

TEST_F(PlayerCacheTest, UnsupportedTypesFailAndStoreNothing) {
    const std::vector<uint8_t> bytes{1, 2, 3};
    // A plain try block is used instead of EXPECT_THROW because the message is checked too. The
    // rfind call with position 0 asks whether the message starts with the given text, which leaves
    // the rest of the type name open.
    try {
        PlayerCache::StoreInDevice("bytes", bytes);
        ADD_FAILURE() << "stored";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Not support this type std::vector<unsigned char", 0), 0u) << e.what();
    }
    EXPECT_FALSE(PlayerCache::HasKey("bytes"));
    // The key does not exist, so a default value would be the normal answer. The exception shows
    // that the type is refused whether or not there is a value. A string literal can be stored,
    // but it has to be read back as std::string.
    EXPECT_THROW(PlayerCache::RestoreInDevice<short>("bytes"), std::invalid_argument);
    EXPECT_THROW(PlayerCache::RestoreInDevice<const char*>("bytes"), std::invalid_argument);
}

TEST_F(PlayerCacheTest, ALostOrAlteredKeyFileReadsAsAbsentAndIsLogged) {
    PlayerCache::StoreInDevice("gold", 500);
    engine::ProtectedPrefs::CloseDefault();
    std::filesystem::remove(dir.Path() / "cache.key");
    // The capture starts before the store is opened, so it also holds what is logged while opening
    // and reading.
    engine::LogCapture log;
    Open();
    EXPECT_EQ(PlayerCache::RestoreInDevice<int>("gold"), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"gold\" failed its integrity check"));

    // Opening without a key file creates a new key, and the store works again with it. The new
    // value replaces the unreadable one and is sealed with the new key.
    PlayerCache::StoreInDevice("gold", 600);
    engine::ProtectedPrefs::CloseDefault();
    {
        // One hex digit of the key changed: a valid key, but not the one that sealed the values.
        std::ifstream in(dir.Path() / "cache.key");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("key=") + 4;
        // Swapping 0 and 1 always changes the digit and always leaves a valid hex digit, whatever
        // stood there before.
        text[at] = text[at] == '0' ? '1' : '0';
        std::ofstream(dir.Path() / "cache.key", std::ios::trunc) << text;
    }
    // The same message was logged in the first half, so without clearing the capture the last
    // check would pass on the old line.
    log.Clear();
    Open();
    EXPECT_EQ(PlayerCache::RestoreInDevice<int>("gold"), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"gold\" failed its integrity check"));
}

TEST_F(PlayerCacheTest, OpensItsOwnStoreInTheDataFolder) {
    // With the default store closed, the first PlayerCache call has to open one itself, in the
    // folder set here. The read after the second close goes the same way and finds the value on
    // disk.
    engine::ProtectedPrefs::CloseDefault();
    engine::Application::SetDataPath((dir.Path() / "data").string());  // made on first use
    PlayerCache::StoreInDevice("level", 3);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / "PlayerCache.db"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / "PlayerCache.key"));
    engine::ProtectedPrefs::CloseDefault();
    EXPECT_EQ(PlayerCache::RestoreInDevice<int>("level"), 3);
}

// The plural functions write each argument as its own line and write nothing without arguments.
// The singular ones write the first argument as a line and join the others with commas into a
// second line, which is left out when there are none.
TEST(LogTest, WritesOneLinePerArgumentWhileShown) {
    engine::LogCapture log;
    Log::Errors("a", 2, true);
    Log::Debugs(1.5);
    Log::Warnings();
    Log::Error("head");
    Log::Warning("head", 1, 0.25f, "x");
    using Line = engine::LogCapture::Line;
    using engine::LogLevel;
    EXPECT_EQ(log.Lines(), (std::vector<Line>{{LogLevel::Error, "a"},
                                              {LogLevel::Error, "2"},
                                              {LogLevel::Error, "True"},
                                              {LogLevel::Info, "1.5"},
                                              {LogLevel::Error, "head"},
                                              {LogLevel::Warning, "head"},
                                              {LogLevel::Warning, "1, 0.25, x"}}));
    log.Clear();
    Log::show = false;
    Log::Errors("hidden");
    Log::Debug("hidden", 1);
    // The switch is shared by the whole program, so it is turned on again for the tests that
    // follow.
    Log::show = true;
    EXPECT_TRUE(log.Lines().empty());
}
