// Base64 and MD5 of 1 MiB through UtilsExtend, beside OpenSSL's own EVP_EncodeBlock and
// EVP_Digest on the same bytes.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "engine/codec/Base64.h"
#include "engine/codec/Md5.h"
#include "src/utils/UtilsExtendEncoding.h"

namespace {

// The bytes are built on the first call and kept for the life of the process, so the returned
// reference stays valid. The fixed seed 3 gives the same 1,048,576 bytes on every run, and each
// benchmark that reads them works on identical input.
const std::vector<uint8_t>& Payload() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(1 << 20);
        std::mt19937 rng(3);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    }();
    return bytes;
}

void BM_ToBase64(benchmark::State& state) {
    const auto& in = Payload();
    for (auto _ : state) benchmark::DoNotOptimize(zorvan::UtilsExtend::ToBase64(in));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ToBase64);

void BM_EvpEncodeBlock(benchmark::State& state) {
    const auto& in = Payload();
    for (auto _ : state) {
        // Every started group of 3 bytes becomes 4 characters: (1,048,576 + 2) / 3 * 4 =
        // 1,398,104. The extra one holds the terminating NUL that EVP_EncodeBlock writes after the
        // text; without it the call would write past the string's size.
        std::string out((in.size() + 2) / 3 * 4 + 1, '\0');  // the same output allocation per call
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_EvpEncodeBlock);

void BM_Base64ToBytes(benchmark::State& state) {
    // Encoding happens before the loop, so only decoding is timed.
    const std::string text = zorvan::UtilsExtend::ToBase64(Payload());
    for (auto _ : state) benchmark::DoNotOptimize(zorvan::UtilsExtend::Base64ToBytes(text));
    // The rate counts decoded bytes, not characters of text, so decoding and encoding speeds can
    // be compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(BM_Base64ToBytes);

// The codec's decoder alone: Base64ToBytes adds the scan for blanks.
void BM_CodecBase64Decode(benchmark::State& state) {
    const std::string text = zorvan::UtilsExtend::ToBase64(Payload());
    for (auto _ : state) benchmark::DoNotOptimize(zorvan::engine::codec::Base64::Decode(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(BM_CodecBase64Decode);

void BM_EvpDecodeBlock(benchmark::State& state) {
    const std::string text = zorvan::UtilsExtend::ToBase64(Payload());
    for (auto _ : state) {
        // EVP_DecodeBlock writes 3 bytes for each 4 characters and does not drop those that stand
        // for padding. 1,398,104 characters therefore need 1,048,578 bytes, two more than the
        // payload, because its last group holds a single byte and ends in two padding signs.
        std::vector<uint8_t> out(text.size() / 4 * 3);
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}
BENCHMARK(BM_EvpDecodeBlock);

void BM_Md5Compute(benchmark::State& state) {
    const auto& in = Payload();
    for (auto _ : state) benchmark::DoNotOptimize(zorvan::engine::codec::Md5::Compute(in));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Md5Compute);

void BM_MD5Encrypt(benchmark::State& state) {
    // The explicit length keeps zero bytes inside the payload from ending the string early. The
    // copy is made once, outside the timed loop.
    const std::string text(reinterpret_cast<const char*>(Payload().data()), Payload().size());
    for (auto _ : state) benchmark::DoNotOptimize(zorvan::UtilsExtend::MD5Encrypt(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MD5Encrypt);

void BM_EvpDigestMd5(benchmark::State& state) {
    const auto& in = Payload();
    // Fetching the algorithm once keeps its lookup out of the timing. The fetched object is owned
    // here and must be freed after the loop.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(in.data(), in.size(), digest, &length, md5, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_free(md5);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_EvpDigestMd5);

}  // namespace

BENCHMARK_MAIN();
