// AES-256-GCM sealing: round trips, and every alteration is caught.
#include <gtest/gtest.h>

#include <string>

#include "engine/codec/AesGcm.h"

namespace zorvan::engine::codec {
namespace {

TEST(AesGcm, SealsWithAFreshNonceAndOpensWithTheSameKeyAndName) {
    const auto key = AesGcm::NewKey();
    EXPECT_NE(key, AesGcm::NewKey());
    for (const std::string& plain : {std::string(), std::string("42"), std::string(5000, 'x')}) {
        const Bytes a = AesGcm::Seal(key, AsBytes(plain), AsBytes("Version"));
        const Bytes b = AesGcm::Seal(key, AsBytes(plain), AsBytes("Version"));
        EXPECT_EQ(a.size(), plain.size() + AesGcm::Overhead);
        EXPECT_NE(a, b);  // random nonce per seal
        EXPECT_EQ(AesGcm::Open(key, a, AsBytes("Version")), ToBytes(plain));
        EXPECT_EQ(AesGcm::Open(key, b, AsBytes("Version")), ToBytes(plain));
    }
}

TEST(AesGcm, AnyAlterationOrMismatchFailsToOpen) {
    const auto key = AesGcm::NewKey();
    const Bytes sealed = AesGcm::Seal(key, AsBytes("gold=100"), AsBytes("coins"));
    for (size_t i = 0; i < sealed.size(); ++i) {
        Bytes altered = sealed;
        altered[i] ^= 0x01;
        EXPECT_FALSE(AesGcm::Open(key, altered, AsBytes("coins"))) << "byte " << i;
    }
    EXPECT_FALSE(AesGcm::Open(key, sealed, AsBytes("gems")));
    EXPECT_FALSE(AesGcm::Open(AesGcm::NewKey(), sealed, AsBytes("coins")));
    EXPECT_FALSE(AesGcm::Open(key, ByteView(sealed).first(sealed.size() - 1), AsBytes("coins")));
    EXPECT_FALSE(AesGcm::Open(key, ByteView(sealed).first(AesGcm::Overhead - 1), AsBytes("coins")));
    EXPECT_FALSE(AesGcm::Open(key, {}, AsBytes("coins")));
}

}  // namespace
}  // namespace zorvan::engine::codec
