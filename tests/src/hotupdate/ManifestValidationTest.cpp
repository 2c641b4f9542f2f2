/*
 * Feeds hand-built JSON to AssetBundleUpdate::TryDeserializeManifest and checks both the refusals,
 * down to their message text, and the shape of what is accepted. Item writes one entry and Parse
 * turns text that must be valid into a manifest, which the later tests use as input. Those tests
 * pin how manifests are compared, how sizes are summed and what is logged when the cached copy is
 * saved. The saving test opens the shared default Prefs store and closes it again at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "tests/support/TempDir.h"

namespace zorvan {
namespace {

// Both are 32 lowercase hex digits. The refusal table shows that H1 with one digit more, or with
// "g" as its first digit, is rejected.
const char* const H1 = "00112233445566778899aabbccddeeff";
const char* const H2 = "ffeeddccbbaa99887766554433221100";

// Nothing is escaped, so callers can pass JSON escapes in the name: the C++ literal "a\\\\b"
// reaches the parser as a\\b and is read as a\b.
std::string Item(const std::string& key, const std::string& name, const std::string& hash) {
    return "\"" + key + "\":{\"Name\":\"" + name + "\",\"Hash\":\"" + hash + "\",\"CRC\":1,\"Size\":2}";
}

// EXPECT does not stop the test: when the text is refused, the error is recorded and m is returned
// as it stands.
UpdateManifestPtr Parse(const std::string& json) {
    UpdateManifestPtr m;
    std::string error;
    EXPECT_TRUE(AssetBundleUpdate::TryDeserializeManifest(json, m, error)) << error;
    return m;
}

// A row with two faults shows which check comes first: {"Hash":"x"} lacks a Name and has a bad
// Hash, and the Name is reported. Until the Name is accepted a message calls the item by its key
// k, from then on by its name a. Of two names differing only in case, the second spelling is the
// one reported.
TEST(ManifestValidation, RejectsWithTheFirstFailingCheck) {
    struct Case {
        std::string json;
        std::string error;  // exact text, or a prefix when it ends in "："
    };
    const Case cases[] = {
        {"", "清单内容为空"},
        {" \n\t ", "清单内容为空"},
        {"{not json", "JSON 解析失败："},
        {R"({"Version":"x"})", "JSON 解析失败："},
        {"null", "清单对象为空"},
        {R"({"Version":3})", "清单 Items 为空"},
        {R"({"Version":3,"Items":null})", "清单 Items 为空"},
        {R"({"Items":{"k":null}})", "资源项 k 为空"},
        {R"({"Items":{"k":{"Hash":"x"}}})", "资源项 k 的 Name 为空"},
        {"{\"Items\":{" + Item("k", "a", "") + "}}", "资源项 a 的 Hash 为空"},
        {"{\"Items\":{" + Item("k", "a", "123") + "}}", "资源项 a 的 Hash 无效："},
        {"{\"Items\":{" + Item("k", "a", std::string(H1) + "0") + "}}", "资源项 a 的 Hash 无效："},
        {"{\"Items\":{" + Item("k", "a", "g0112233445566778899aabbccddeeff") + "}}", "资源项 a 的 Hash 无效："},
        {"{\"Items\":{" + Item("a", "ui_p", H1) + "," + Item("b", "UI_P", H2) + "}}", "资源清单存在重复包名：UI_P"},
        // Names become file names and URL segments.
        {"{\"Items\":{" + Item("k", "../x", H1) + "}}", "资源项 k 的 Name 无效："},
        {"{\"Items\":{" + Item("k", "a/b", H1) + "}}", "资源项 k 的 Name 无效："},
        {"{\"Items\":{" + Item("k", "a\\\\b", H1) + "}}", "资源项 k 的 Name 无效："},
        {"{\"Items\":{" + Item("k", "..", H1) + "}}", "资源项 k 的 Name 无效："},
        {"{\"Items\":{" + Item("k", "a\\u0000b", H1) + "}}", "资源项 k 的 Name 无效："},
        {"{\"Items\":{" + Item("k", std::string(300, 'n'), H1) + "}}", "资源项 k 的 Name 无效："},
        {R"({"Items":{"k":{"Name":"a","Hash":"00112233445566778899aabbccddeeff","Size":1000000000000000}}})",
         "资源项 a 的 Size 无效：1000000000000000"},
        {R"({"Items":{"k":{"Name":"a","Hash":"00112233445566778899aabbccddeeff","Size":1099511627777}}})",
         "资源项 a 的 Size 无效：1099511627777"},
    };
    for (const auto& c : cases) {
        UpdateManifestPtr m;
        std::string error;
        EXPECT_FALSE(AssetBundleUpdate::TryDeserializeManifest(c.json, m, error)) << c.json;
        // A prefix row also demands text after the colon, so an error that gives no detail fails
        // here.
        if (c.error.ends_with("："))
            EXPECT_TRUE(error.starts_with(c.error) && error.size() > c.error.size()) << c.json << " -> " << error;
        else
            EXPECT_EQ(error, c.error) << c.json;
    }
}

// The keys in the text are dropped and each item is filed under its Name: key "a" with Name "b" is
// found as "b" or "B", and no longer as "a".
TEST(ManifestValidation, RekeysByNameIgnoringCase) {
    auto m = Parse("{\"Version\":4,\"Items\":{" + Item("a", "b", H1) + "," + Item("c", "Ui_P", H2) + "}}");
    ASSERT_TRUE(m && m->Items);
    EXPECT_EQ(m->Version, 4);
    EXPECT_FALSE(m->Items->Contains("a"));
    ASSERT_TRUE(m->Items->Get("B"));
    EXPECT_EQ(m->Items->Get("b")->Name, "b");
    EXPECT_EQ(m->Items->Get("ui_p")->Hash, H2);
    // Lookup ignores case, yet iteration gives the names as they were spelled and in the order of
    // the text.
    auto it = m->Items->begin();
    EXPECT_EQ(it->Key, "b");
    EXPECT_EQ((++it)->Key, "Ui_P");
}

// A size that is too large is refused, but a negative one is kept as read and adds nothing to the
// total: the single item of -5 sums to 0.
TEST(ManifestValidation, NegativeSizeIsKeptAndEmptyItemsIsValid) {
    auto m = Parse(R"({"Version":1,"Items":{"a":{"Name":"a","Hash":")" + std::string(H1) + R"(","Size":-5}}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Items->Get("a")->Size, -5);
    EXPECT_EQ(AssetBundleUpdate::GetTotalSize(&*m->Items), 0);
    // An empty Items object is valid, unlike a missing or null one, which the table above shows
    // refused.
    EXPECT_EQ(Parse(R"({"Version":1,"Items":{}})")->ItemCount(), 0u);
}

TEST(ManifestValidation, HasSameHashComparesBundlesAndHashesOnly) {
    // H1 in capitals: the same hash value under a different spelling.
    const std::string upper = "00112233445566778899AABBCCDDEEFF";
    auto base = Parse("{\"Version\":5,\"Items\":{" + Item("a", "a", H1) + "," + Item("b", "b", H2) + "}}");
    struct Case {
        std::string json;
        bool same;
    };
    const Case cases[] = {
        {"{\"Version\":9,\"Items\":{" + Item("a", "a", H1) + "," + Item("b", "b", H2) + "}}", true},      // version ignored
        {"{\"Version\":5,\"Items\":{" + Item("b", "B", H2) + "," + Item("a", "A", upper) + "}}", true},   // order, case
        {"{\"Version\":5,\"Items\":{" + Item("a", "a", H1) + "}}", false},                                 // one fewer
        {"{\"Version\":5,\"Items\":{" + Item("a", "a", H1) + "," + Item("b", "b", H2) + "," + Item("c", "c", H1) + "}}",
         false},                                                                                          // one more
        {"{\"Version\":5,\"Items\":{" + Item("a", "a", H1) + "," + Item("b", "b", H1) + "}}", false},      // hash differs
        {"{\"Version\":5,\"Items\":{" + Item("a", "a", H1) + "," + Item("c", "c", H2) + "}}", false},      // name differs
    };
    // Both argument orders are tried because a comparison that walks only one side's items would
    // miss an extra bundle on the other, as in the rows with one fewer and one more.
    for (const auto& c : cases) {
        auto other = Parse(c.json);
        EXPECT_EQ(AssetBundleUpdate::HasSameHash(base, other), c.same) << c.json;
        EXPECT_EQ(AssetBundleUpdate::HasSameHash(other, base), c.same) << c.json;
    }
    EXPECT_TRUE(AssetBundleUpdate::HasSameHash(base, base));
    EXPECT_FALSE(AssetBundleUpdate::HasSameHash(base, nullptr));
    EXPECT_FALSE(AssetBundleUpdate::HasSameHash(nullptr, base));
    // Two manifests without Items do not count as the same, although nothing in them differs.
    auto noItems = std::make_shared<UpdateManifest>();
    EXPECT_FALSE(AssetBundleUpdate::HasSameHash(noItems, std::make_shared<UpdateManifest>()));
}

TEST(ManifestValidation, SavingTheCachedCopySaysWhetherTheStoreTookIt) {
    test::TempDir dir;
    auto manifest = Parse("{\"Version\":7,\"Items\":{" + Item("a", "a", H1) + "}}");
    const std::string saved = "[热更新诊断] 保存 Vardex.Version version=7 items=1";
    {
        engine::Prefs::OpenDefault(dir / "prefs.db");
        engine::LogCapture log;
        AssetBundleUpdate::SaveCachedManifest(manifest);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, saved));
    }
    {
        std::filesystem::create_directories(dir / "folder.db");  // a store that cannot be written
        engine::Prefs::OpenDefault(dir / "folder.db");
        // A capture of its own, so the success line logged for the first store cannot be found
        // here.
        engine::LogCapture log;
        AssetBundleUpdate::SaveCachedManifest(manifest);
        // The failure text has 失败 before "version=", so the success text is not contained in it
        // and this check stays meaningful.
        EXPECT_FALSE(log.Contains(saved));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[热更新诊断] 保存 Vardex.Version 失败 version=7 items=1"));
    }
    // Closed while dir is still alive, since dir is destroyed only when the test returns.
    engine::Prefs::CloseDefault();
}

TEST(ManifestValidation, ItemHashHelpers) {
    UpdateItem a{"a", H1, 0, 0};
    UpdateItem b{"b", "00112233445566778899AABBCCDDEEFF", 0, 0};
    EXPECT_TRUE(a.HasSameHash(&b));
    EXPECT_FALSE(a.HasSameHash(nullptr));
    EXPECT_EQ(a.GetHash(), b.GetHash());
    // The hash is compared as a value and prints in lowercase, so the capitals of b read back as
    // H1. An item without hash text throws instead of giving a zero hash.
    EXPECT_EQ(b.GetHash().ToString(), H1);
    EXPECT_THROW(UpdateItem{}.GetHash(), std::invalid_argument);
}

}  // namespace
}  // namespace zorvan
