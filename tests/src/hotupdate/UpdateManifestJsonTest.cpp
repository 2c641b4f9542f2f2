/*
 * Pins the JSON text of a manifest in both directions, through UpdateManifestJson::Write and Read.
 * Read checks only the form, meaning types and number ranges: it keeps null items, missing fields
 * and keys that differ only in case, which AssetBundleUpdate::TryDeserializeManifest goes on to
 * judge. Text of the wrong form throws std::invalid_argument, while the literal null gives a null
 * manifest.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "src/hotupdate/UpdateManifest.h"

namespace zorvan {
namespace {

// Items come out in the order they were added, ui_p before a_p, not sorted. The CRC is the largest
// uint32 and must not turn into -1.
TEST(UpdateManifestJson, WritesMembersInDeclarationOrder) {
    UpdateManifest m;
    m.Version = 7;
    m.Items.emplace();
    m.Items->TryAdd("ui_p", std::make_shared<UpdateItem>(UpdateItem{"ui_p", "00112233445566778899aabbccddeeff", 4294967295u, 12}));
    m.Items->TryAdd("a_p", std::make_shared<UpdateItem>(UpdateItem{"a_p", "ffeeddccbbaa99887766554433221100", 1, -3}));
    EXPECT_EQ(UpdateManifestJson::Write(m),
              R"({"Version":7,"Items":{"ui_p":{"Name":"ui_p","Hash":"00112233445566778899aabbccddeeff","CRC":4294967295,"Size":12},)"
              R"("a_p":{"Name":"a_p","Hash":"ffeeddccbbaa99887766554433221100","CRC":1,"Size":-3}}})");
    // Absent Items are written as null, not left out and not as an empty object.
    m.Items.reset();
    EXPECT_EQ(UpdateManifestJson::Write(m), R"({"Version":7,"Items":null})");
}

// "A" and "a" stay separate entries, so three are counted. A missing Hash reads as empty text, the
// unknown member Extra is ignored, and Version may follow Items.
TEST(UpdateManifestJson, ReadKeepsStoredOrderCollidingKeysAndNulls) {
    auto m = UpdateManifestJson::Read(
        R"({"Items":{"z":{"Name":"z"},"A":null,"a":{"Name":"x","Hash":"h","CRC":3,"Size":9,"Extra":true}},"Version":2})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Version, 2);
    ASSERT_TRUE(m->Items);
    ASSERT_EQ(m->Items->Count(), 3u);
    auto it = m->Items->begin();
    EXPECT_EQ(it->Key, "z");
    EXPECT_EQ(it->Value->Hash, "");
    ++it;
    EXPECT_EQ(it->Key, "A");
    EXPECT_EQ(it->Value, nullptr);
    ++it;
    EXPECT_EQ(it->Value->Name, "x");
    EXPECT_EQ(it->Value->CRC, 3u);
    EXPECT_EQ(it->Value->Size, 9);
}

// The Size is the largest int64; passing through a double would round it up to 9223372036854775808
// and spoil the text.
TEST(UpdateManifestJson, ReadRoundTripsWrite) {
    auto m = UpdateManifestJson::Read(R"({"Version":-1,"Items":{"b":{"Name":"b","Hash":"H","CRC":0,"Size":9223372036854775807}}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(UpdateManifestJson::Write(*m),
              R"({"Version":-1,"Items":{"b":{"Name":"b","Hash":"H","CRC":0,"Size":9223372036854775807}}})");
}

TEST(UpdateManifestJson, NullLiteralAndMissingItems) {
    EXPECT_EQ(UpdateManifestJson::Read("null"), nullptr);
    auto m = UpdateManifestJson::Read(R"({"Version":1})");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->Items);
    EXPECT_EQ(m->ItemCount(), 0u);
}

// The range rows sit just past the limit: 2147483648 is one above int32 and 4294967296 one above
// uint32. The Size row would become -1 if it were simply cast to int64.
TEST(UpdateManifestJson, RejectsTextThatIsNotTheForm) {
    const char* bad[] = {
        "{",                                                  // not JSON
        "[1,2]",                                              // not an object
        R"({"Version":"5"})",                                 // wrong type
        R"({"Version":2147483648})",                          // above int32
        R"({"Version":1.5})",                                 // not an integer
        R"({"Version":null})",                                // null integer
        R"({"Items":[]})",                                    // Items not an object
        R"({"Items":{"a":5}})",                               // item not an object
        R"({"Items":{"a":{"Name":3}}})",                      // Name not text
        R"({"Items":{"a":{"Hash":true}}})",                   // Hash not text
        R"({"Items":{"a":{"CRC":-1}}})",                      // CRC below uint32
        R"({"Items":{"a":{"CRC":4294967296}}})",              // CRC above uint32
        R"({"Items":{"a":{"Size":18446744073709551615}}})",   // Size above int64
    };
    for (const char* json : bad) EXPECT_THROW(UpdateManifestJson::Read(json), std::invalid_argument) << json;
}

// The name alone is MaxManifestBytes long, so the text around it pushes the whole over the limit.
// It is otherwise well formed, which leaves length as the only reason to refuse it.
TEST(UpdateManifestJson, RejectsHugeText) {
    std::string json = R"({"Version":1,"Items":{"a":{"Name":")" +
                       std::string(UpdateManifestJson::MaxManifestBytes, 'a') + R"("}}})";
    EXPECT_THROW(UpdateManifestJson::Read(json), std::invalid_argument);
}

}  // namespace
}  // namespace zorvan
