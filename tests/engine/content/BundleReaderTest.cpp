/*
 * Checks that a bundle opens only when its bytes are intact, and how its assets are found, listed
 * and unloaded. Most tests start from one tiny two-text bundle; the damage test edits single
 * fields at known offsets and recomputes the checksum, so that each edit reaches the check it is
 * meant for. Larger and mixed bundles come from BundleWriter, whose own refusals are tested last.
 * Failures to open arrive as BundleError, while failed lookups give null and a log line.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/content/Bundle.h"
#include "engine/content/BundleError.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "tests/engine/content/BundleTestSupport.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;
using zorvan::test::PutLE;
using zorvan::test::Reseal;
using zorvan::test::TwoTextBundle;

namespace {

// Layout of TwoTextBundle: header, name "ui_p", two entries of 20 + 10 bytes, then data.
constexpr size_t Entry0 = 32 + 4;
// Gives 66, with data from 96 and a total of 106 bytes. Within an entry the type is at +0, the
// offset at +4, the size at +12 and the path at +20; the edits below rely on this.
constexpr size_t Entry1 = Entry0 + 20 + 10;

// Returns the message of the BundleError, or empty text when the bundle opened. Other exception
// types are not caught and fail the test.
std::string OpenError(const std::vector<uint8_t>& bytes, uint32_t crc = 0) {
    try {
        Bundle::LoadFromMemory(bytes, crc);
    } catch (const BundleError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(BundleReader, AssetsAreFoundByPathStemOrShortNameIgnoringCase) {
    auto bundle = Bundle::LoadFromMemory(TwoTextBundle());
    EXPECT_EQ(bundle->Name(), "ui_p");
    EXPECT_EQ(bundle->AllAssetNames(), (std::vector<std::string>{"ui_p/a.txt", "ui_p/b.txt"}));
    // Full path, path without extension and bare stem, in either case, all lead to the same asset.
    for (const char* name : {"ui_p/a.txt", "UI_P/A.TXT", "ui_p/a", "a", "A"}) {
        auto asset = bundle->LoadAsset<TextAsset>(name);
        ASSERT_TRUE(asset) << name;
        EXPECT_EQ(asset->Text(), "alpha");
        EXPECT_EQ(asset->Name(), "a");
    }
    // Comparing the pointers shows that a second lookup returns the object already loaded, even
    // under another spelling.
    EXPECT_EQ(bundle->LoadAsset("ui_p/a").get(), bundle->LoadAsset("ui_p/a.txt").get()) << "one object per asset";

    // The capture has to exist before the lookups whose messages it is to record.
    LogCapture log;
    EXPECT_FALSE(bundle->LoadAsset("ui_p/c"));
    EXPECT_FALSE(bundle->LoadAsset(""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "bundle \"ui_p\" has no asset \"ui_p/c\""));
}

TEST(BundleReader, FileAndMemoryGiveTheSameBundle) {
    zorvan::test::TempDir dir;
    const auto bytes = TwoTextBundle();
    auto path = dir.Write("ui_p", std::string(bytes.begin(), bytes.end()));
    auto fromFile = Bundle::LoadFromFile(path.string(), BundleCrc(bytes));
    EXPECT_EQ(fromFile->Crc(), BundleCrc(bytes));
    EXPECT_EQ(fromFile->LoadAsset<TextAsset>("b")->Text(), "bravo");
    EXPECT_THROW(Bundle::LoadFromFile((dir / "missing").string()), BundleError);
    // Opening a directory for reading can succeed on Linux, so it needs a check of its own.
    EXPECT_THROW(Bundle::LoadFromFile(dir.Path().string()), BundleError) << "a folder is not a bundle";
}

TEST(BundleReader, DamagedBundlesAreNeverHandedOut) {
    const auto good = TwoTextBundle();
    // Works on a copy, so edits do not add up. Resealing renews the checksum after the change;
    // without it the checksum test would fail first and hide the field under test. It is turned
    // off where the length or the checksum itself is the subject.
    auto edit = [&](std::function<void(std::vector<uint8_t>&)> change, bool reseal = true) {
        auto b = good;
        change(b);
        if (reseal) Reseal(b);
        return b;
    };
    // Overwrites path bytes without changing the stored length of 10, so a replacement may be at
    // most 10 bytes. A shorter one keeps the old tail: "ui_p/../a" is read as "ui_p/../at". The
    // inner lambda copies its captures because it outlives this call.
    auto setPath = [](size_t entry, const std::string& path) {
        return [=](std::vector<uint8_t>& b) { std::copy(path.begin(), path.end(), b.begin() + static_cast<long>(entry + 20)); };
    };
    // The expected text is only a part of the message. Some numbers: a table of 30 bytes cannot
    // hold two entries with 20 fixed bytes each; size 6 on the last 5-byte text runs one byte past
    // the end; a slash at index 2 turns the name "ui_p" into "ui/p".
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "bundle is truncated: 0 bytes"},
        {"cut short", edit([](auto& b) { b.pop_back(); }, false), "bundle is truncated: 105 of 106 bytes"},
        {"extra byte", edit([](auto& b) { b.push_back(0); }, false), "bundle is oversized: 107 bytes, header says 106"},
        {"magic", edit([](auto& b) { b[0] = 'X'; }), "not a bundle: wrong magic"},
        {"version", edit([](auto& b) { b[4] = 2; }), "unsupported bundle format version 2"},
        {"flags", edit([](auto& b) { b[6] = 1; }), "bundle has unknown flags"},
        {"payload bit", edit([](auto& b) { b.back() ^= 1; }, false), "bundle is corrupt: CRC-32 is"},
        {"entry count", edit([](auto& b) { PutLE(b, 16, 0xffffffff, 4); }), "bundle lists too many entries"},
        {"table size", edit([](auto& b) { PutLE(b, 20, 1000, 4); }), "bundle table reaches past the end of the file"},
        {"table too small", edit([](auto& b) { PutLE(b, 20, 30, 4); }), "bundle table is too small for its entries"},
        {"offset outside", edit([](auto& b) { PutLE(b, Entry0 + 4, 4000, 8); }), "bundle entry \"ui_p/a.txt\" lies outside"},
        {"size past end", edit([](auto& b) { PutLE(b, Entry1 + 12, 6, 8); }), "bundle entry \"ui_p/b.txt\" lies outside"},
        {"overlap", edit([](auto& b) { PutLE(b, Entry1 + 4, 100, 8); }), "bundle entry \"ui_p/b.txt\" lies outside"},
        {"duplicate path", edit(setPath(Entry1, "ui_p/a.txt")), "bundle lists asset path \"ui_p/a.txt\" twice"},
        {"out of order", edit(setPath(Entry0, "ui_p/c.txt")), "bundle table is not in path order"},
        {"dot-dot", edit(setPath(Entry0, "ui_p/../a")), "has a relative segment"},
        {"absolute", edit(setPath(Entry0, "/ui_p/a.tx")), "is absolute"},
        {"NUL", edit(setPath(Entry0, std::string("ui_p/\0.txt", 10))), "control character"},
        {"upper case", edit(setPath(Entry0, "ui_p/A.txt")), "is not lower case"},
        {"backslash", edit(setPath(Entry0, "ui_p\\a.txt")), "contains a backslash"},
        {"unknown type", edit([](auto& b) { b[Entry0] = 9; }), "bundle entry 0 has unknown type 9"},
        {"bundle name", edit([](auto& b) { b[32 + 2] = '/'; }), "contains a path separator"},
    };
    for (const auto& c : cases) {
        const std::string error = OpenError(c.bytes);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BundleReader, LargeBundlesAreVerifiedInPiecesOnSeveralThreads) {
    BundleWriter w("big_p");
    std::vector<uint8_t> blob(6u << 20);
    // The product is taken before the shift, and the cast keeps its low byte. The content varies
    // along the blob, so pieces combined in the wrong order would not go unnoticed.
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    w.Add("big_p/blob", AssetType::Bytes, blob);
    const auto good = w.Finish();
    // The checksum computed from a source must equal the one taken over the whole buffer, or the
    // failures below would prove nothing.
    ASSERT_EQ(ComputeBundleCrc(*BundleSource::FromBytes(good)), BundleCrc(good));
    zorvan::test::TempDir dir;
    const auto path = dir.Write("big_p", std::string(good.begin(), good.end()));
    EXPECT_EQ(Bundle::LoadFromFile(path.string(), BundleCrc(good))->LoadAsset<TextAsset>("blob")->Bytes(), blob);
    // A flipped bit in any piece is found, whichever thread reads it.
    for (size_t at : {size_t{100}, good.size() / 4 + 1, good.size() / 2 + 3, good.size() - 1}) {
        auto bad = good;
        bad[at] ^= 0x10;
        EXPECT_NE(OpenError(bad).find("bundle is corrupt"), std::string::npos) << at;
        dir.Write("bad_p", std::string(bad.begin(), bad.end()));
        EXPECT_THROW(Bundle::LoadFromFile((dir / "bad_p").string()), BundleError) << at;
    }
}

TEST(BundleReader, ExpectedCrcMustMatchWhenGiven) {
    const auto bytes = TwoTextBundle();
    const uint32_t crc = BundleCrc(bytes);
    EXPECT_EQ(OpenError(bytes, crc), "");
    EXPECT_EQ(OpenError(bytes, 0), "") << "0 skips the comparison";
    // Flipping one bit of the expected value is enough, and the message differs from that of a
    // corrupt file: here the bundle is sound but not the one asked for.
    EXPECT_NE(OpenError(bytes, crc ^ 1).find("bundle CRC-32 mismatch: expected"), std::string::npos);
}

TEST(BundleReader, UnloadKeepsOrDestroysWhatWasLoaded) {
    for (bool destroy : {false, true}) {
        auto bundle = Bundle::LoadFromMemory(TwoTextBundle());
        // This pointer is held across Unload to see what becomes of an asset that is still in use.
        auto a = bundle->LoadAsset<TextAsset>("a");
        bundle->Unload(destroy);
        EXPECT_FALSE(bundle->IsLoaded());
        EXPECT_TRUE(bundle->AllAssetNames().empty());
        LogCapture log;
        EXPECT_FALSE(bundle->LoadAsset("b"));
        EXPECT_TRUE(log.Contains("(unloaded)"));
        EXPECT_EQ(a->Destroyed(), destroy);
        // Destroying empties the asset but the object itself stays valid for whoever holds it.
        // Without destroying, its text remains readable after the bundle is gone.
        EXPECT_EQ(a->Text(), destroy ? "" : "alpha");
    }
}

TEST(BundleReader, LoadAllAssetsFiltersByType) {
    BundleWriter w("mixed");
    w.AddText("mixed/one.txt", "1");
    w.Add("mixed/two.bin", AssetType::Bytes, {2});
    w.Add("mixed/manifest", AssetType::Manifest, {'{', '"', 'b', 'u', 'n', 'd', 'l', 'e', 's', '"', ':', '[', ']', '}'});
    auto bundle = Bundle::LoadFromMemory(w.Finish());
    // Text is stored under the Bytes type, so one.txt counts beside two.bin.
    EXPECT_EQ(bundle->LoadAllAssets(AssetType::Bytes).size(), 2u);
    EXPECT_EQ(bundle->LoadAllAssets(AssetType::Manifest).size(), 1u);
    EXPECT_TRUE(bundle->LoadAllAssets(AssetType::Prefab).empty());
    EXPECT_EQ(bundle->LoadAllAssets().size(), 3u);
    EXPECT_EQ(bundle->LoadAssetWithSubAssets("one", AssetType::Bytes).size(), 1u);
    // A name that exists but has another type gives an empty result.
    EXPECT_TRUE(bundle->LoadAssetWithSubAssets("one", AssetType::Prefab).empty());
}

TEST(BundleWriter, RefusesNamesAndPathsTheReaderWouldReject) {
    EXPECT_THROW(BundleWriter("a/b"), std::invalid_argument);
    EXPECT_THROW(BundleWriter(".."), std::invalid_argument);
    BundleWriter w("ok");
    for (const char* bad : {"", "Upper", "/abs", "a/../b", "a//b", "a\\b", "a/"}) EXPECT_THROW(w.AddText(bad, "x"), std::invalid_argument) << bad;
    w.AddText("x", "1");
    // A repeated path is refused when it is added, not at Finish.
    EXPECT_THROW(w.AddText("x", "2"), std::invalid_argument);
    // A bundle without assets is valid and opens.
    EXPECT_EQ(Bundle::LoadFromMemory(BundleWriter("empty").Finish())->AllAssetNames().size(), 0u);
}
