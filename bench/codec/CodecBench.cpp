// The codecs on 64 KiB, each beside the library call it wraps or replaces on the same bytes:
// Base64 against EVP_EncodeBlock/EVP_DecodeBlock (ours is hand-written, so it has to win),
// DES-CBC against a reused EVP context, gzip inflate against bare zlib into a ready buffer,
// Ed25519 verification (a release manifest of 64 KiB) against a reused EVP context.
// "allocs" is heap allocations per call.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/codec/Base64.h"
#include "engine/codec/Des.h"
#include "engine/codec/Ed25519.h"
#include "engine/codec/Gzip.h"

namespace {

using namespace zorvan::engine::codec;
using zorvan::bench::AllocationScope;

// Not a multiple of 3 (65,536 = 3 * 21,845 + 1), so the Base64 cases also go through the padded
// last group. Run reports throughput from this figure too, so a payload of another length would
// skew the rates.
constexpr size_t Size = 64 * 1024;
// DES takes a key and an IV of eight bytes each; both decrypt benchmarks share them so that they
// do the same work.
const Bytes Key{1, 2, 3, 4, 5, 6, 7, 8}, Iv{8, 7, 6, 5, 4, 3, 2, 1};

// Built on the first call and kept; the fixed seed gives every run the same bytes, and later calls
// only hand back the reference.
const Bytes& RandomPayload() {
    static const Bytes bytes = [] {
        Bytes b(Size);
        std::mt19937 rng(7);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    }();
    return bytes;
}

// JSON-like text, about 5:1 under gzip.
const Bytes& TextPayload() {
    static const Bytes bytes = [] {
        std::string s;
        std::mt19937 rng(9);
        while (s.size() < Size) s += "{\"id\":" + std::to_string(rng() % 100000) + ",\"name\":\"item\",\"ok\":true},";
        // The loop overshoots by up to one record, so the cut may fall inside an object: this is
        // text to compress, not JSON to parse.
        s.resize(Size);
        return Bytes(s.begin(), s.end());
    }();
    return bytes;
}

// Times body and counts its allocations, so setup that should not be measured must be done before
// the call. Throughput is based on the 64 KiB of plain data even where body reads Base64 text,
// ciphertext or gzip, which keeps the two sides of each pair comparable.
template <typename Body>
void Run(benchmark::State& state, Body body) {
    AllocationScope allocations;
    for (auto _ : state) body();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.Count()) /
                                                  static_cast<double>(state.iterations()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Size));
}

void BM_Base64Encode(benchmark::State& state) {
    Run(state, [] { benchmark::DoNotOptimize(Base64::Encode(RandomPayload())); });
}
BENCHMARK(BM_Base64Encode);

void BM_Base64Encode_EvpEncodeBlock(benchmark::State& state) {
    Run(state, [] {
        // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
        // appends: 65,538 / 3 * 4 + 1 = 87,385. The string is made inside the body, so its
        // allocation is part of the measured cost.
        std::string out((Size + 2) / 3 * 4 + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), RandomPayload().data(), static_cast<int>(Size));
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_Base64Encode_EvpEncodeBlock);

void BM_Base64Decode(benchmark::State& state) {
    const std::string text = Base64::Encode(RandomPayload());
    Run(state, [&] { benchmark::DoNotOptimize(Base64::Decode(text)); });
}
BENCHMARK(BM_Base64Decode);

// EVP_DecodeBlock checks less (it skips whitespace and keeps padding bytes in its count).
void BM_Base64Decode_EvpDecodeBlock(benchmark::State& state) {
    const std::string text = Base64::Encode(RandomPayload());
    Run(state, [&] {
        // Three bytes for every four characters, padding included: 87,384 characters need 65,538
        // bytes, two more than the payload.
        Bytes out(text.size() / 4 * 3);
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_Base64Decode_EvpDecodeBlock);

void BM_DesDecrypt(benchmark::State& state) {
    const Bytes cipher = Des::Encrypt(RandomPayload(), Key, Iv);
    Run(state, [&] { benchmark::DoNotOptimize(Des::Decrypt(cipher, Key, Iv)); });
}
BENCHMARK(BM_DesDecrypt);

// The floor: one EVP context set up once and reused, output buffer ready.
void BM_DesDecrypt_ReusedEvpContext(benchmark::State& state) {
    const Bytes cipher = Des::Encrypt(RandomPayload(), Key, Iv);
    // OpenSSL 3 keeps single DES in the legacy provider. Loading a provider explicitly stops the
    // default one from loading by itself, so it is loaded as well.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(cipher.size());
    Run(state, [&] {
        int n = 0, last = 0;
        // CBC chaining changes the context's IV as it decrypts, so each pass has to set it again
        // before the first block.
        EVP_DecryptInit_ex2(ctx, EVP_des_cbc(), Key.data(), Iv.data(), nullptr);
        EVP_DecryptUpdate(ctx, out.data(), &n, cipher.data(), static_cast<int>(cipher.size()));
        // Update holds back the last block until its padding can be checked here, so any remaining
        // plaintext goes after the n bytes already written.
        EVP_DecryptFinal_ex(ctx, out.data() + n, &last);
        benchmark::DoNotOptimize(out);
    });
    EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_DesDecrypt_ReusedEvpContext);

void BM_GzipDecompress(benchmark::State& state) {
    const Bytes packed = Gzip::Compress(TextPayload());
    Run(state, [&] { benchmark::DoNotOptimize(Gzip::Decompress(packed)); });
}
BENCHMARK(BM_GzipDecompress);

void BM_GzipDecompress_BareZlib(benchmark::State& state) {
    const Bytes packed = Gzip::Compress(TextPayload());
    Bytes out(Size);
    z_stream zs{};
    // 31 is the largest window, 15 bits, plus 16 to make zlib expect a gzip header and trailer.
    inflateInit2(&zs, 31);
    Run(state, [&] {
        // Resets the stream but keeps its allocated state. The pointers and counts below must be
        // set again because the previous inflate moved them.
        inflateReset(&zs);
        zs.next_in = const_cast<Bytef*>(packed.data());
        zs.avail_in = static_cast<uInt>(packed.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        // Z_FINISH suits a single call: the whole input is present and out has room for all 64
        // KiB.
        benchmark::DoNotOptimize(inflate(&zs, Z_FINISH));
    });
    inflateEnd(&zs);
}
BENCHMARK(BM_GzipDecompress_BareZlib);

void BM_GzipCompress(benchmark::State& state) {
    Run(state, [] { benchmark::DoNotOptimize(Gzip::Compress(TextPayload())); });
}
BENCHMARK(BM_GzipCompress);

}  // namespace
// Owns a freshly generated key pair, which the benchmarks use raw or pass to the wrapper as PEM.
struct SigningKey {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ~SigningKey() { EVP_PKEY_free(raw); }
    std::string PrivatePem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        // The null cipher and passphrase arguments write the key unencrypted, so FromPem needs no
        // password.
        PEM_write_bio_PrivateKey(bio, raw, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // data points into the BIO's own buffer and has no terminating NUL, so it is copied by
        // length before BIO_free.
        std::string pem(data, static_cast<size_t>(size));
        BIO_free(bio);
        return pem;
    }
};

void BM_Ed25519Verify(benchmark::State& state) {
    const SigningKey key;
    const auto priv = Ed25519::PrivateKey::FromPem(key.PrivatePem());
    const auto pub = Ed25519::PublicKey::FromPem(priv.PublicKeyPem());
    const Bytes signature = priv.Sign(TextPayload());
    Run(state, [&] { benchmark::DoNotOptimize(pub.Verify(TextPayload(), signature)); });
}
BENCHMARK(BM_Ed25519Verify);

// The floor: the key and one digest context kept, re-initialised for each check.
void BM_Ed25519Verify_ReusedEvpContext(benchmark::State& state) {
    const SigningKey key;
    // Parsed from the same pair as key.raw, so the signature made here verifies against the raw
    // key below.
    const auto priv = Ed25519::PrivateKey::FromPem(key.PrivatePem());
    const Bytes signature = priv.Sign(TextPayload());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Run(state, [&] {
        // The digest name stays null because Ed25519 does its own hashing. It also takes the
        // message in one piece, hence the one-shot EVP_DigestVerify instead of update and final
        // calls.
        EVP_DigestVerifyInit_ex(ctx, nullptr, nullptr, nullptr, nullptr, key.raw, nullptr);
        benchmark::DoNotOptimize(EVP_DigestVerify(ctx, signature.data(), signature.size(), TextPayload().data(),
                                                  TextPayload().size()));
    });
    EVP_MD_CTX_free(ctx);
}
BENCHMARK(BM_Ed25519Verify_ReusedEvpContext);

BENCHMARK_MAIN();
