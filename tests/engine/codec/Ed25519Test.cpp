// Ed25519 against RFC 8032's vectors and a signature made by the OpenSSL command line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/Base64.h"
#include "engine/codec/Ed25519.h"
#include "engine/codec/Hex.h"
#include "tests/engine/codec/Fixtures.h"

namespace zorvan::engine::codec {
namespace {

using test::ReadFixture;

std::string FixtureText(const std::string& name) { return ToString(ReadFixture("ed25519/" + name)); }

TEST(Ed25519, SignsAndVerifiesRfc8032Vectors) {
    const struct {
        const char* key;
        std::string message;
        const char* signature;
    } vectors[] = {
        {"rfc8032-1", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"rfc8032-2", "\x72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    };
    for (const auto& v : vectors) {
        const auto priv = Ed25519::PrivateKey::FromPem(FixtureText(std::string(v.key) + ".pem"));
        const Bytes signature = priv.Sign(AsBytes(v.message));
        EXPECT_EQ(Hex::Encode(signature), v.signature) << v.key;
        EXPECT_EQ(priv.PublicKeyPem(), FixtureText(std::string(v.key) + ".pub")) << v.key;
        const auto pub = Ed25519::PublicKey::FromPem(FixtureText(std::string(v.key) + ".pub"));
        EXPECT_TRUE(pub.Verify(AsBytes(v.message), signature)) << v.key;
    }
}

TEST(Ed25519, RefusesAlteredMessagesSignaturesAndOtherKeys) {
    const auto pub = Ed25519::PublicKey::FromPem(FixtureText("other.pub"));
    const std::string message = FixtureText("message.txt");
    const Bytes signature = Base64::Decode(FixtureText("message.sig"));
    ASSERT_TRUE(pub.Verify(AsBytes(message), signature));

    std::string altered = message;
    altered[0] ^= 1;
    EXPECT_FALSE(pub.Verify(AsBytes(altered), signature));
    EXPECT_FALSE(pub.Verify(AsBytes(message + "\n"), signature));
    for (size_t at : {size_t{0}, size_t{31}, size_t{63}}) {
        Bytes flipped = signature;
        flipped[at] ^= 0x80;
        EXPECT_FALSE(pub.Verify(AsBytes(message), flipped)) << at;
    }
    EXPECT_FALSE(pub.Verify(AsBytes(message), Bytes(signature.begin(), signature.end() - 1)));
    EXPECT_FALSE(pub.Verify(AsBytes(message), {}));
    const auto stranger = Ed25519::PublicKey::FromPem(FixtureText("rfc8032-1.pub"));
    EXPECT_FALSE(stranger.Verify(AsBytes(message), signature));
}

TEST(Ed25519, MalformedKeysAreRefusedWithAReason) {
    const std::string pub = FixtureText("other.pub");
    const std::string priv = FixtureText("other.pem");
    std::string truncated = pub.substr(0, pub.size() / 2);
    const std::pair<std::string, std::string> publicCases[] = {
        {"", "no PEM block"},
        {"not a key at all", "no PEM block"},
        {truncated, "no PEM block"},
        {priv, "no PEM block"},  // a private key where the public one belongs
        {std::string(Ed25519::MaxPemBytes + 1, 'A'), "too large"},
    };
    for (const auto& [text, reason] : publicCases) {
        try {
            Ed25519::PublicKey::FromPem(text);
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Ed25519::PrivateKey::FromPem(pub), std::invalid_argument);
    EXPECT_THROW(Ed25519::PrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
                 std::invalid_argument);
}

TEST(Ed25519, RefusesKeysOfAnotherAlgorithm) {
    const std::string p256 = FixtureText("p256.pub");
    try {
        Ed25519::PublicKey::FromPem(p256);
        ADD_FAILURE() << "accepted a P-256 key";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("not Ed25519"), std::string::npos) << e.what();
    }
}

TEST(Ed25519, OneKeyVerifiesFromManyThreads) {
    const auto pub = Ed25519::PublicKey::FromPem(FixtureText("other.pub"));
    const std::string message = FixtureText("message.txt");
    const Bytes signature = Base64::Decode(FixtureText("message.sig"));
    std::vector<int> verified(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < verified.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) verified[t] += pub.Verify(AsBytes(message), signature) ? 1 : 0;
        });
    for (auto& thread : threads) thread.join();
    for (int count : verified) EXPECT_EQ(count, 50);
}

}  // namespace
}  // namespace zorvan::engine::codec
