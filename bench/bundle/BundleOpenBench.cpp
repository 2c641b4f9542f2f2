// Opening a 16 MiB bundle from the bundle cache (read, CRC-check every byte, index the table)
// against the floor of reading the same file with read(): into one buffer as a loader that
// wants the bytes would, and in fixed chunks as a stream would. Real time, which is what a
// boot waits for. The open reads the file once, 64 KiB at a time, and checks each piece while it
// is still in the core's cache, so it costs a read of the file plus the CRC.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/content/Bundle.h"
#include "engine/content/BundleCache.h"
#include "engine/content/BundleWriter.h"

using namespace zorvan::engine;

namespace {

constexpr size_t BundleBytes = 16u << 20;
constexpr int Assets = 64;

struct Fixture {
    std::string dir;
    std::string path;
    uint32_t crc = 0;
    uint64_t size = 0;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        BundleWriter writer("big_p");
        std::mt19937 random(7);
        for (int i = 0; i < Assets; ++i) {
            std::vector<uint8_t> bytes(BundleBytes / Assets);
            for (auto& b : bytes) b = static_cast<uint8_t>(random());
            writer.Add("big_p/asset" + std::to_string(i) + ".bin", AssetType::Bytes, std::move(bytes));
        }
        const auto bundle = writer.Finish();
        crc = BundleCrc(bundle);
        size = bundle.size();
        BundleCache cache(dir + "/cache");
        const auto hash = Hash128::Compute(bundle);
        cache.Store("big_p", hash, bundle);
        path = cache.PathOf("big_p", hash);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const Fixture& Data() {
    static const Fixture fixture;
    return fixture;
}

void OpenVerifyIndexFromCache(benchmark::State& state) {
    const Fixture& f = Data();
    uint64_t allocations = 0;
    for (auto _ : state) {
        zorvan::bench::AllocationScope scope;
        auto bundle = Bundle::LoadFromFile(f.path, f.crc);
        benchmark::DoNotOptimize(bundle->Contains("big_p/asset63.bin"));
        allocations += scope.Count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
    state.counters["allocs/open"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void ReadWholeFile(benchmark::State& state) {
    const Fixture& f = Data();
    std::vector<uint8_t> buffer(f.size);
    for (auto _ : state) {
        const int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        ssize_t n;
        while ((n = read(fd, buffer.data() + done, buffer.size() - done)) > 0) done += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}

void ReadFileInChunks(benchmark::State& state) {
    const Fixture& f = Data();
    std::vector<uint8_t> buffer(256 * 1024);
    for (auto _ : state) {
        const int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        while (read(fd, buffer.data(), buffer.size()) > 0) benchmark::DoNotOptimize(buffer.data());
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}

}  // namespace

BENCHMARK(OpenVerifyIndexFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadFileInChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
