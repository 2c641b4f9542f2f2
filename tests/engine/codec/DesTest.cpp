// DES-CBC-PKCS#7 against ciphertexts made by the openssl command line (fixtures/des).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/Des.h"
#include "engine/codec/Hex.h"
#include "tests/engine/codec/Fixtures.h"

namespace zorvan::engine::codec {
namespace {

using test::ReadFixture;

struct DesCase {
    std::string name;
    Bytes key, iv, plain, cipher;
};

std::vector<DesCase> LoadCases() {
    std::istringstream lines(ToString(ReadFixture("des/cases.txt")));
    std::vector<DesCase> cases;
    std::string name, key, iv;
    while (lines >> name >> key >> iv)
        cases.push_back({name, Hex::Decode(key), Hex::Decode(iv), ReadFixture("des/" + name + ".plain"),
                         ReadFixture("des/" + name + ".des")});
    return cases;
}

std::string ErrorOf(auto&& call) {
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}

TEST(Des, MatchesTheOpensslCommandLineBothWays) {
    const auto cases = LoadCases();
    ASSERT_EQ(cases.size(), 5u);
    for (const auto& c : cases) {
        EXPECT_EQ(c.cipher.size(), (c.plain.size() / 8 + 1) * 8) << c.name;
        EXPECT_EQ(Des::Encrypt(c.plain, c.key, c.iv), c.cipher) << c.name;
        EXPECT_EQ(Des::Decrypt(c.cipher, c.key, c.iv), c.plain) << c.name;
    }
}

TEST(Des, RefusesBadSizesAndBadPaddingClearly) {
    const auto c = LoadCases().at(3);  // "text": several blocks
    const Bytes seven(7, 1), nine(9, 1);
    EXPECT_EQ(ErrorOf([&] { Des::Encrypt(c.plain, seven, c.iv); }), "DES key must be 8 bytes, got 7");
    EXPECT_EQ(ErrorOf([&] { Des::Decrypt(c.cipher, nine, c.iv); }), "DES key must be 8 bytes, got 9");
    EXPECT_EQ(ErrorOf([&] { Des::Encrypt(c.plain, c.key, {}); }), "DES IV must be 8 bytes, got 0");
    for (size_t size : {size_t{0}, size_t{7}, size_t{9}}) {
        EXPECT_EQ(ErrorOf([&] { Des::Decrypt(ByteView(c.cipher).first(size), c.key, c.iv); }),
                  "DES ciphertext must be a non-empty multiple of 8 bytes, got " + std::to_string(size));
    }
    const std::string badPadding = "DES-CBC decryption failed: bad padding (wrong key or IV, or damaged data)";
    Bytes wrongKey = c.key;
    wrongKey[0] ^= 0x02;  // bit 0 of each key byte is parity, so flip another one
    EXPECT_EQ(ErrorOf([&] { Des::Decrypt(c.cipher, wrongKey, c.iv); }), badPadding);
    Bytes damaged = c.cipher;
    damaged[damaged.size() - 1] ^= 0x55;
    EXPECT_EQ(ErrorOf([&] { Des::Decrypt(damaged, c.key, c.iv); }), badPadding);
    // A failure leaves nothing behind for the next call.
    EXPECT_EQ(Des::Decrypt(c.cipher, c.key, c.iv), c.plain);
}

TEST(Des, ConcurrentCallsNeverShareCipherState) {
    const auto cases = LoadCases();
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                const auto& c = cases[(t + static_cast<size_t>(i)) % cases.size()];
                if (Des::Encrypt(c.plain, c.key, c.iv) != c.cipher) ++mismatches[t];
                if (Des::Decrypt(c.cipher, c.key, c.iv) != c.plain) ++mismatches[t];
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(DesDeathTest, MissingLegacyProviderIsAClearError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs this test alone, so DES is set up there for the first time, with
    // OpenSSL looking for its modules in an empty folder.
    EXPECT_EXIT(
        {
            setenv("OPENSSL_MODULES", "/nonexistent/ossl-modules", 1);
            const Bytes key(8, 1);
            try {
                Des::Encrypt(key, key, key);
            } catch (const std::runtime_error& e) {
                if (std::string(e.what()).starts_with("DES-CBC needs the OpenSSL legacy provider, which did not load"))
                    std::_Exit(0);
                std::fprintf(stderr, "%s\n", e.what());
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorvan::engine::codec
