/*
 * Checks the round trip between WriteAotMetadata, which packs a name and payload into bytes, and
 * HotReload, which verifies such bytes and registers the payload under the name. Loading reports
 * problems as result codes, while the writer throws. The registry is static state shared by the
 * tests, so the fixture clears it after each one. The mode passed to a load matters once a name is
 * already registered with another payload.
 */
#include <gtest/gtest.h>

#include "engine/runtime/HotReload.h"

using namespace zorvan::engine;

namespace {

std::vector<uint8_t> File(const std::string& name, std::vector<uint8_t> payload) {
    return WriteAotMetadata({name, std::move(payload)});
}

class AotMetadataTest : public ::testing::Test {
protected:
    void TearDown() override { HotReload::ResetMetadata(); }
};

}  // namespace

TEST_F(AotMetadataTest, WrittenFileRegistersItsPayloadUnderItsName) {
    const auto bytes = File("System.dll", {1, 2, 3});
    // The mode may also be given as a plain integer, here 1; line by line, the enum and integer
    // forms are mixed in these tests on purpose of covering both overloads.
    EXPECT_EQ(HotReload::LoadMetadataForAOTAssembly(bytes, 1), MetadataLoadResult::OK);
    EXPECT_EQ(HotReload::RegisteredMetadata("System.dll"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(HotReload::RegisteredMetadata("mscorlib.dll"));
    EXPECT_STREQ(MetadataModeName(MetadataMode::Superset), "Superset");
    EXPECT_STREQ(MetadataLoadResultName(MetadataLoadResult::OK), "OK");
}

TEST_F(AotMetadataTest, DamagedFilesGiveTheirOwnCode) {
    const auto good = File("Update.dll", {9, 8, 7, 6});
    // Works on a fresh copy each time, so every case below differs from the good file by its own
    // change alone.
    auto edit = [&](auto change) {
        auto copy = good;
        change(copy);
        return copy;
    };
    // The offsets follow from the name "Update.dll", 10 bytes long: byte 0 is in the magic, 4 in
    // the version, 6 in the name length, and the name fills 8 to 17. The payload length takes 18
    // to 21, low byte first, so 0x7f at 21 turns 4 into 0x7f000004. A longer or shorter name would
    // move the last offsets.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        MetadataLoadResult expected;
    } cases[] = {
        {"empty", {}, MetadataLoadResult::Truncated},
        {"magic", edit([](auto& b) { b[0] = 'X'; }), MetadataLoadResult::BadMagic},
        {"version", edit([](auto& b) { b[4] = 2; }), MetadataLoadResult::UnsupportedVersion},
        {"empty name", edit([](auto& b) { b[6] = 0; }), MetadataLoadResult::InvalidName},
        {"slash in name", edit([](auto& b) { b[8] = '/'; }), MetadataLoadResult::InvalidName},
        {"NUL in name", edit([](auto& b) { b[9] = 0; }), MetadataLoadResult::InvalidName},
        {"payload length", edit([](auto& b) { b[8 + 10 + 3] = 0x7f; }), MetadataLoadResult::TooLarge},
        {"cut", edit([](auto& b) { b.pop_back(); }), MetadataLoadResult::Truncated},
        {"extra byte", edit([](auto& b) { b.push_back(0); }), MetadataLoadResult::TrailingBytes},
        {"payload bit", edit([](auto& b) { b[8 + 10 + 4] ^= 1; }), MetadataLoadResult::ChecksumMismatch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HotReload::LoadMetadataForAOTAssembly(c.bytes, MetadataMode::Superset), c.expected) << c.what;
    }
    // None of the failed loads may leave an entry behind, not even those that got as far as
    // reading the name.
    EXPECT_FALSE(HotReload::RegisteredMetadata("Update.dll"));
}

TEST_F(AotMetadataTest, ModeDecidesWhetherAnotherPayloadMayReplaceTheRegisteredOne) {
    const auto first = File("Core.dll", {1});
    const auto other = File("Core.dll", {2});
    ASSERT_EQ(HotReload::LoadMetadataForAOTAssembly(first, MetadataMode::Consistent), MetadataLoadResult::OK);
    // Loading the same payload again is no conflict, so a repeated load is harmless in this mode.
    EXPECT_EQ(HotReload::LoadMetadataForAOTAssembly(first, MetadataMode::Consistent), MetadataLoadResult::OK);
    EXPECT_EQ(HotReload::LoadMetadataForAOTAssembly(other, MetadataMode::Consistent), MetadataLoadResult::Conflict);
    // A refused load leaves the earlier bytes registered; with mode 1 below, the same file
    // replaces them.
    EXPECT_EQ(HotReload::RegisteredMetadata("Core.dll"), (std::vector<uint8_t>{1}));
    EXPECT_EQ(HotReload::LoadMetadataForAOTAssembly(other, 1), MetadataLoadResult::OK);
    EXPECT_EQ(HotReload::RegisteredMetadata("Core.dll"), (std::vector<uint8_t>{2}));
    EXPECT_EQ(HotReload::LoadMetadataForAOTAssembly(other, 7), MetadataLoadResult::InvalidMode);
    EXPECT_STREQ(MetadataModeName(static_cast<MetadataMode>(7)), "Unknown");
}

TEST_F(AotMetadataTest, WriterRefusesWhatTheReaderWouldReject) {
    EXPECT_THROW(File("", {}), std::invalid_argument);
    EXPECT_THROW(File("a/b.dll", {}), std::invalid_argument);
    // The name limit is 255 bytes: 256 throws, and 255 passes even with an empty payload.
    EXPECT_THROW(File(std::string(256, 'a'), {}), std::invalid_argument);
    EXPECT_NO_THROW(File(std::string(255, 'a'), {}));
}
