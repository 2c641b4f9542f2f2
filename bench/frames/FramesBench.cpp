// Frame extraction against the peers it has to keep up with: memcpy over the same bytes for
// plain frames, raw OpenSSL DES-CBC for encrypted payloads, raw zlib inflate for gzip bodies.
// Each extraction case reports the heap allocations per pass once warm.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Median.h"
#include "src/net/Compress.h"
#include "src/net/FrameReader.h"
#include "src/net/FrameWriter.h"
#include "src/net/PayloadCipher.h"

namespace zorvan {
namespace {

constexpr size_t PayloadSize = 64 * 1024;

const CipherKeys& Keys() {
    static const CipherKeys keys = CipherKeys::FromText("k3y-8chr", "iv-8char");
    return keys;
}

class ReturningSink final : public FrameSink {
public:
    void Deliver(ReceiveData* record) override {
        benchmark::DoNotOptimize(record->data.data());
        record->Return();
    }
};

// JSON-like text, about 5:1 under gzip.
Bytes JsonLike(size_t size) {
    std::mt19937 random(1);
    std::string text;
    while (text.size() < size)
        text += "{\"id\":" + std::to_string(random() % 100000) + ",\"name\":\"player" + std::to_string(random() % 97) +
                "\",\"score\":" + std::to_string(random() % 5000) + "},";
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Runs extraction over a stream that holds whole frames only, so the buffer is untouched.
void Extract(benchmark::State& state, const Bytes& stream, const PayloadOptions& options, size_t bytes) {
    Bytes buffer = stream;
    ReturningSink sink;
    ReadBuffer(buffer, static_cast<int64_t>(buffer.size()), options, sink);  // warm the pool
    constexpr int CountedPasses = 100;
    uint64_t allocations = 0;
    {
        const bench::AllocationScope scope;
        for (int i = 0; i < CountedPasses; ++i) ReadBuffer(buffer, static_cast<int64_t>(buffer.size()), options, sink);
        allocations = scope.Count();
    }
    for (auto _ : state) {
        const FrameScan scan = ReadBuffer(buffer, static_cast<int64_t>(buffer.size()), options, sink);
        if (!scan.ok) state.SkipWithError(scan.Describe().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["allocs_per_pass"] = static_cast<double>(allocations) / CountedPasses;
}

constexpr int PlainFrames = 1024;
constexpr size_t PlainFrameSize = 1024;
// Header and flag byte in front of each message.
constexpr size_t PlainMessageOffset = NetFrame::HeaderLength + 1;
constexpr size_t PlainMessageSize = PlainFrameSize - PlainMessageOffset;

// 1024 plain frames of 1 KiB each.
Bytes PlainStream() {
    Bytes stream;
    const Bytes message(PlainMessageSize, 'p');
    for (int i = 0; i < PlainFrames; ++i) {
        const Bytes frame = FrameWriter::EncodeTcpFrame(100 + i, message, nullptr, FrameWriter::BodyCompression::Never);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

void BM_Extract_Plain1KiBFrames(benchmark::State& state) {
    const Bytes stream = PlainStream();
    Extract(state, stream, PayloadOptions{false, nullptr, NetSettings::DefaultMaxDecompressedBytes}, stream.size());
}
BENCHMARK(BM_Extract_Plain1KiBFrames);

// The copies extraction cannot avoid: each message's bytes, from where they sit in the
// stream, into one message-sized array, as the pooled record reused above receives them. The
// same source and destination sizes keep both sides in the same caches.
class PayloadCopies {
public:
    explicit PayloadCopies(const Bytes& stream) : stream(stream), out(PlainMessageSize) {
        // A size the compiler cannot see, so it calls the library's memcpy as extraction does
        // instead of inlining a string move.
        benchmark::DoNotOptimize(size);
    }
    void Pass() {
        for (size_t frame = 0; frame < stream.size(); frame += PlainFrameSize) {
            std::memcpy(out.data(), stream.data() + frame + PlainMessageOffset, size);
            benchmark::ClobberMemory();
        }
    }

private:
    const Bytes& stream;
    Bytes out;
    size_t size = PlainMessageSize;
};

void BM_Memcpy_SameBytes(benchmark::State& state) {
    const Bytes stream = PlainStream();
    PayloadCopies copies(stream);
    for (auto _ : state) copies.Pass();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Memcpy_SameBytes);

double Microseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The two above in one loop, pass for pass and taking turns at going first, so the drift of a
// shared machine hits both alike; medians, so a disturbed pass does not decide.
void BM_Extract_Plain1KiBFramesVsMemcpy(benchmark::State& state) {
    const Bytes stream = PlainStream();
    Bytes buffer = stream;
    const PayloadOptions options{false, nullptr, NetSettings::DefaultMaxDecompressedBytes};
    ReturningSink sink;
    PayloadCopies copies(buffer);
    const auto extract = [&] {
        const auto start = std::chrono::steady_clock::now();
        const FrameScan scan = ReadBuffer(buffer, static_cast<int64_t>(buffer.size()), options, sink);
        if (!scan.ok) state.SkipWithError(scan.Describe().c_str());
        return Microseconds(std::chrono::steady_clock::now() - start);
    };
    const auto copy = [&] {
        const auto start = std::chrono::steady_clock::now();
        copies.Pass();
        return Microseconds(std::chrono::steady_clock::now() - start);
    };
    extract();
    copy();
    std::vector<double> extractUs, copyUs;
    bool extractFirst = true;
    for (auto _ : state) {
        if (extractFirst) {
            extractUs.push_back(extract());
            copyUs.push_back(copy());
        } else {
            copyUs.push_back(copy());
            extractUs.push_back(extract());
        }
        extractFirst = !extractFirst;
    }
    const double extracted = bench::Median(extractUs), copied = bench::Median(copyUs);
    state.counters["extract_us"] = extracted;
    state.counters["memcpy_us"] = copied;
    state.counters["memcpy_over_extract"] = copied / extracted;
}
BENCHMARK(BM_Extract_Plain1KiBFramesVsMemcpy)->Iterations(4000);

// Raw binary messages that happen to begin with byte 1: delivered whole, beside the same
// frames with flag 0 (BM_Extract_Plain1KiBFrames).
void BM_Extract_RawFlagOne1KiBFrames(benchmark::State& state) {
    Bytes stream;
    Bytes body(1024 - 8, 'r');
    body[0] = Compress::FlagCompress;
    for (int i = 0; i < 1024; ++i) {
        const Bytes frame = NetFrame::BuildFrame(100 + i, body);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    Extract(state, stream, PayloadOptions{false, nullptr, NetSettings::DefaultMaxDecompressedBytes}, stream.size());
}
BENCHMARK(BM_Extract_RawFlagOne1KiBFrames);

void BM_Extract_Encrypted64KiB(benchmark::State& state) {
    const Bytes stream =
        FrameWriter::EncodeTcpFrame(1, JsonLike(PayloadSize), &Keys(), FrameWriter::BodyCompression::Never);
    Extract(state, stream, PayloadOptions{true, &Keys(), NetSettings::DefaultMaxDecompressedBytes}, PayloadSize);
}
BENCHMARK(BM_Extract_Encrypted64KiB);

// The peer: a fresh EVP context per payload, as every caller of DES here makes one.
void BM_RawOpenSslDesCbc64KiB(benchmark::State& state) {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    const Bytes cipher = PayloadCipher::Encrypt(JsonLike(PayloadSize), Keys());
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    Bytes out(cipher.size() + 8);
    for (auto _ : state) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0, last = 0;
        EVP_DecryptInit_ex2(ctx, des, Keys().Key.data(), Keys().Iv.data(), nullptr);
        EVP_DecryptUpdate(ctx, out.data(), &n, cipher.data(), static_cast<int>(cipher.size()));
        EVP_DecryptFinal_ex(ctx, out.data() + n, &last);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_free(des);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PayloadSize));
}
BENCHMARK(BM_RawOpenSslDesCbc64KiB);

void BM_Extract_Gzip64KiB(benchmark::State& state) {
    const Bytes stream =
        FrameWriter::EncodeTcpFrame(1, JsonLike(PayloadSize), nullptr, FrameWriter::BodyCompression::Always);
    Extract(state, stream, PayloadOptions{false, nullptr, NetSettings::DefaultMaxDecompressedBytes}, PayloadSize);
}
BENCHMARK(BM_Extract_Gzip64KiB);

// The peer: bare zlib into a ready output buffer.
void BM_RawZlibInflate64KiB(benchmark::State& state) {
    const Bytes packed = Compress::CompressData(JsonLike(PayloadSize));
    Bytes out(PayloadSize);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 15 + 16);
        z.next_in = const_cast<Bytef*>(packed.data());
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PayloadSize));
}
BENCHMARK(BM_RawZlibInflate64KiB);

}  // namespace
}  // namespace zorvan

BENCHMARK_MAIN();
