// The one-pass digest a download is checked with must agree with the separate hashes.
#include <gtest/gtest.h>

#include "engine/codec/Hash128.h"
#include "engine/content/BundleError.h"
#include "engine/content/ContentHash.h"
#include "tests/engine/content/BundleTestSupport.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;

namespace {

// Letters advance by five (31 mod 26) and shift one more after each seventh character, so the text
// repeats after 182 bytes instead of 26: index 6 gives 'e', index 7 gives 'k'. Bytes read twice or
// from the wrong offset then tend to change both digests.
std::vector<uint8_t> BundleOfText(size_t length) {
    BundleWriter w("ui_p");
    std::string text(length, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 31 + i / 7) % 26);
    w.AddText("ui_p/big.txt", text);
    return w.Finish();
}

}  // namespace

TEST(ContentHash, DigestAgreesWithTheContentHashAndTheBundleCrcFromFileAndMemory) {
    zorvan::test::TempDir dir;
    // Small, exactly a chunk's worth of text, and several chunks with a ragged end.
    for (size_t length : {5u, 65536u, 300001u}) {
        auto bytes = BundleOfText(length);
        const auto path = dir.Write("b" + std::to_string(length), std::string(bytes.begin(), bytes.end()));
        // The same bytes are read through a file and through memory, so a difference between the
        // two source kinds shows up against the same expected hashes.
        std::unique_ptr<BundleSource> sources[] = {BundleSource::OpenFile(path.string()), BundleSource::FromBytes(bytes)};
        for (const auto& source : sources) {
            const BundleDigest digest = DigestBundle(*source);
            EXPECT_EQ(digest.ContentHash, codec::Hash128::Compute(bytes)) << length;
            EXPECT_EQ(digest.Crc, ComputeBundleCrc(bytes)) << length;
        }
    }
}

TEST(ContentHash, TheCrcFieldCountsForTheContentHashOnly) {
    auto bytes = zorvan::test::TwoTextBundle();
    const BundleDigest before = DigestBundle(*BundleSource::FromBytes(bytes));
    // XOR with a non-zero value is certain to change the byte, and offset 2 lies inside the
    // four-byte CRC field.
    bytes[BundleCrcOffset + 2] ^= 0x5a;
    const BundleDigest after = DigestBundle(*BundleSource::FromBytes(bytes));
    EXPECT_EQ(after.Crc, before.Crc);
    EXPECT_NE(after.ContentHash, before.ContentHash);
}

TEST(ContentHash, ASourceShorterThanAHeaderIsRefused) {
    // One byte short is the nearest failing length.
    EXPECT_THROW(DigestBundle(*BundleSource::FromBytes(std::vector<uint8_t>(BundleHeaderSize - 1))), BundleError);
}
