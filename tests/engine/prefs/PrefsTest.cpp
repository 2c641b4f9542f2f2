// The plain store: typed values, deletes, persistence through Save, the default instance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/TempDir.h"

namespace zorvan::engine {
namespace {

using zorvan::test::TempDir;

TEST(Prefs, TypedValuesDefaultsAndTypeMismatch) {
    TempDir dir;
    Prefs prefs(dir / "prefs.db");
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    EXPECT_EQ(prefs.GetInt("missing", 7), 7);
    // 1.5, like 3.25 and 2.0 below, has an exact binary form, so comparing floats for equality is
    // sound.
    EXPECT_EQ(prefs.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(prefs.GetString("missing"), "");
    EXPECT_EQ(prefs.GetString("missing", "fallback"), "fallback");

    prefs.SetInt("n", -42);
    prefs.SetFloat("f", 3.25f);
    prefs.SetString("s", "text");
    EXPECT_EQ(prefs.GetInt("n"), -42);
    EXPECT_EQ(prefs.GetFloat("f"), 3.25f);
    EXPECT_EQ(prefs.GetString("s"), "text");
    // A value of another type reads as the default, never converted.
    EXPECT_EQ(prefs.GetString("n", "d"), "d");
    EXPECT_EQ(prefs.GetInt("f", 9), 9);
    EXPECT_EQ(prefs.GetFloat("s", 2.0f), 2.0f);
    // Setting another type replaces the value.
    prefs.SetString("n", "now text");
    EXPECT_EQ(prefs.GetInt("n", 5), 5);
    EXPECT_EQ(prefs.GetString("n"), "now text");
}

TEST(Prefs, HasDeleteAndDeleteAll) {
    TempDir dir;
    Prefs prefs(dir / "prefs.db");
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    EXPECT_TRUE(prefs.HasKey("a"));
    prefs.DeleteKey("a");
    // Deleting a key that does not exist is no error and changes nothing.
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_TRUE(prefs.HasKey("b"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    // Set after DeleteAll, so the save has to clear the older keys without taking this one along.
    prefs.SetInt("c", 3);
    ASSERT_TRUE(prefs.Save());

    // The first store is still open here, so what is read comes from Save and not from its
    // destructor.
    Prefs reopened(dir / "prefs.db");
    EXPECT_FALSE(reopened.HasKey("a"));
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_EQ(reopened.GetInt("c"), 3);
}

TEST(Prefs, EveryKindOfValueSurvivesReopening) {
    TempDir dir;
    // Far larger than a database page, so the value has to be split over many pages and joined
    // again.
    const std::string big(300000, 'x');
    // Pasted into SQL text, this would end the string and drop the table; bound as a parameter it
    // is an ordinary key.
    const std::string hostileKey = "k'); DROP TABLE kv; --";
    {
        Prefs prefs(dir / "prefs.db");
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetInt("max", std::numeric_limits<int>::max());
        // The smallest positive float, which would come back as zero if the value were rounded on
        // its way through the file.
        prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        prefs.SetFloat("inf", -std::numeric_limits<float>::infinity());
        // SQLite turns a bound NaN into NULL, so it survives reopening just if the store
        // represents it in some other way.
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetString("", "empty key");
        prefs.SetString("Version", R"({"Version":3,"Items":{}})");
        prefs.SetString("中文键", "正在检查更新");
        // The lengths 7 and 9 count the zero byte. Without them the strings would be built from a
        // C string and end at "nul".
        prefs.SetString(std::string("nul\0key", 7), std::string("nul\0value", 9));
        prefs.SetString(hostileKey, "bound, not spliced");
        prefs.SetString("big", big);
        ASSERT_TRUE(prefs.Save());
        prefs.SetInt("max", 1);  // saved again by the destructor
    }
    Prefs prefs(dir / "prefs.db");
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("max"), 1);
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(prefs.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so an equality check would fail on a correct value.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
    EXPECT_EQ(prefs.GetString(""), "empty key");
    EXPECT_EQ(prefs.GetString("Version"), R"({"Version":3,"Items":{}})");
    EXPECT_EQ(prefs.GetString("中文键"), "正在检查更新");
    EXPECT_EQ(prefs.GetString(std::string("nul\0key", 7)), std::string("nul\0value", 9));
    // A key cut off at its zero byte would have been stored under this name.
    EXPECT_FALSE(prefs.HasKey("nul"));
    EXPECT_EQ(prefs.GetString(hostileKey), "bound, not spliced");
    EXPECT_EQ(prefs.GetString("big"), big);
}

TEST(Prefs, MissingFileAndFolderAreCreatedWithoutError) {
    TempDir dir;
    LogCapture log;
    // Neither folder exists yet, so the store has to create both before it can create the file.
    const auto path = dir / "data/nested/prefs.db";
    {
        Prefs prefs(path);
        prefs.SetString("k", "v");
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Prefs(path).GetString("k"), "v");
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST(Prefs, DefaultInstanceIsOpenedReplacedAndClosed) {
    TempDir dir;
    // The default store is shared by the whole process, so one left open by earlier code is closed
    // first to give a known start.
    Prefs::CloseDefault();
    EXPECT_THROW(Prefs::Default(), std::logic_error);
    Prefs& first = Prefs::OpenDefault(dir / "a.db");
    EXPECT_EQ(&Prefs::Default(), &first);
    first.SetString("Version", "1");
    // Replacing saves the previous store.
    Prefs::OpenDefault(dir / "b.db");
    EXPECT_FALSE(Prefs::Default().HasKey("Version"));
    // There was no Save call for this value: opening the second default store wrote the first one
    // out.
    EXPECT_EQ(Prefs(dir / "a.db").GetString("Version"), "1");
    Prefs::Default().SetInt("x", 1);
    Prefs::CloseDefault();
    EXPECT_THROW(Prefs::Default(), std::logic_error);
    // CloseDefault saves as well, which a separate store on the same file confirms.
    EXPECT_EQ(Prefs(dir / "b.db").GetInt("x"), 1);
}

}  // namespace
}  // namespace zorvan::engine
