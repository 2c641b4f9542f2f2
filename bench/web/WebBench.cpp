// Downloads from loopback nginx through engine/web against plain libcurl easy in the same
// run, over http and over https, the memory held while a large download streams to a file, and
// the per-frame pump.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ProcessStatus.h"
#include "bench/support/AllocCounter.h"
#include "engine/web/Web.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebTls.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/EmbeddedServer.h"
#include "tests/support/http/NginxServer.h"
#include "tools/updateserver/LocalCertificates.h"

using namespace zorvan::engine;

namespace {

constexpr uint64_t MiB = 1 << 20;
constexpr uint64_t SmallBytes = 64 * MiB;
constexpr uint64_t LargeBytes = 256 * MiB;

// One nginx for the whole run, serving files of zeros (sparse: no time spent writing them).
zorvan::test::NginxServer& Nginx() {
    static zorvan::test::NginxServer nginx;
    return nginx;
}

// The same over TLS, with a throw-away authority that both clients trust.
struct TlsServer {
    zorvan::test::TempDir dir;
    zorvan::tools::LocalCertificates certs{dir.Path()};
    zorvan::test::NginxServer nginx{{certs.Good().certFile, certs.Good().keyFile, {}}};
};
TlsServer& Tls() {
    static TlsServer server;
    return server;
}

std::string FileUrl(const zorvan::test::NginxServer& server, uint64_t bytes) {
    const std::string name = "zeros-" + std::to_string(bytes >> 20) + "MiB.bin";
    const auto path = server.WwwRoot() / name;
    if (!std::filesystem::exists(path)) {
        std::ofstream(path).close();
        std::filesystem::resize_file(path, bytes);
    }
    return server.Url(name);
}
std::string FileUrl(uint64_t bytes) { return FileUrl(Nginx(), bytes); }

// A main loop that polls often: the figure is the transfer, not the frame rate.
void Await(WebRequest& r) {
    r.Send();
    while (!r.IsDone()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        Web::Poll();
    }
}

uint64_t WebToMemory(const std::string& url) {
    WebRequest r = WebRequest::Get(url);
    Await(r);
    if (r.Result() != WebResult::Success) throw std::runtime_error(r.Error());
    return r.TakeBody().size();
}

struct Easy {
    CURL* handle = curl_easy_init();
    ~Easy() { curl_easy_cleanup(handle); }
};

size_t AppendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The peer: one easy handle reused (its connection stays open), the body into a string
// reserved to the announced length, as engine/web does; over https it checks the server
// against the same authority file.
uint64_t EasyToMemory(Easy& easy, const std::string& url, uint64_t expected, const std::string& caFile = {}) {
    std::string body;
    body.reserve(expected);
    curl_easy_setopt(easy.handle, CURLOPT_URL, url.c_str());
    if (!caFile.empty()) curl_easy_setopt(easy.handle, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &body);
    if (CURLcode code = curl_easy_perform(easy.handle); code != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(code));
    return body.size();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PlainCurlEasy64MiB(benchmark::State& state) {
    const std::string url = FileUrl(SmallBytes);
    Easy easy;
    EasyToMemory(easy, url, SmallBytes);
    for (auto _ : state) benchmark::DoNotOptimize(EasyToMemory(easy, url, SmallBytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallBytes));
}
BENCHMARK(BM_PlainCurlEasy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebRequest64MiB(benchmark::State& state) {
    const std::string url = FileUrl(SmallBytes);
    WebToMemory(url);
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) benchmark::DoNotOptimize(WebToMemory(url));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallBytes));
    state.counters["allocs_per_request"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WebRequest64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in one loop, alternating, so that drift of a shared machine hits them alike.
void WebOverEasy(benchmark::State& state, const std::string& url, const std::string& caFile) {
    Easy easy;
    EasyToMemory(easy, url, SmallBytes, caFile);
    WebToMemory(url);
    double easySeconds = 0, webSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        EasyToMemory(easy, url, SmallBytes, caFile);
        auto t1 = std::chrono::steady_clock::now();
        WebToMemory(url);
        auto t2 = std::chrono::steady_clock::now();
        easySeconds += Seconds(t1 - t0);
        webSeconds += Seconds(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["easy_MiB_per_s"] = n * 64 / easySeconds;
    state.counters["web_MiB_per_s"] = n * 64 / webSeconds;
    state.counters["web_over_easy"] = easySeconds / webSeconds;
}

void BM_WebOverEasyThroughput(benchmark::State& state) { WebOverEasy(state, FileUrl(SmallBytes), {}); }
BENCHMARK(BM_WebOverEasyThroughput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_WebOverEasyHttpsThroughput(benchmark::State& state) {
    const std::string ca = Tls().certs.CaFile().string();
    WebTls::Set({ca, {}, false});
    WebOverEasy(state, FileUrl(Tls().nginx, SmallBytes), ca);
    WebTls::Reset();
}
BENCHMARK(BM_WebOverEasyHttpsThroughput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Peak resident memory during one download of 256 MiB, above what was resident before.
template <typename Make>
void PeakGrowth(benchmark::State& state, Make make) {
    const std::string url = FileUrl(LargeBytes);
    zorvan::test::TempDir out;
    double worstGrowth = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the current size
        const uint64_t baseline = zorvan::bench::StatusKiB("VmRSS");
        zorvan::bench::AllocationScope allocations;
        WebRequest r = make(url, out / "big.bin");
        Await(r);
        if (r.Result() != WebResult::Success) throw std::runtime_error(r.Error());
        allocs = allocations.Count();
        worstGrowth = std::max(worstGrowth, static_cast<double>(zorvan::bench::StatusKiB("VmHWM") - baseline) / 1024);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargeBytes));
    state.counters["peak_rss_growth_MiB"] = worstGrowth;
    state.counters["allocs_per_request"] = static_cast<double>(allocs);
}

void BM_StreamToFile256MiB(benchmark::State& state) {
    PeakGrowth(state, [](const std::string& url, const std::filesystem::path& file) {
        return WebRequest::GetToFile(url, file);
    });
}
BENCHMARK(BM_StreamToFile256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The contrast that shows the measurement sees memory: the same body kept in memory.
void BM_KeepInMemory256MiB(benchmark::State& state) {
    PeakGrowth(state, [](const std::string& url, const std::filesystem::path&) { return WebRequest::Get(url); });
}
BENCHMARK(BM_KeepInMemory256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A download cut at `kept` bytes, continued into its partial file with a range request; the
// peer in the same run is the same file fetched whole (nothing kept). Both make the whole file.
void ContinueInto(benchmark::State& state, uint64_t kept) {
    const std::string url = FileUrl(LargeBytes);
    zorvan::test::TempDir out;
    const std::filesystem::path partial = out / "big.bin.part";
    uint64_t fetched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(partial, std::ios::trunc).close();
        std::filesystem::resize_file(partial, kept);  // zeros, as the served file
        state.ResumeTiming();
        WebRequest r = WebRequest::GetResuming(url, partial);
        Await(r);
        if (r.Result() != WebResult::Success || std::filesystem::file_size(partial) != LargeBytes)
            throw std::runtime_error("resume failed: " + r.Error());
        fetched = r.DownloadedBytes();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargeBytes));
    state.counters["fetched_MiB"] = static_cast<double>(fetched) / MiB;
}

void BM_ResumeSecondHalf256MiB(benchmark::State& state) { ContinueInto(state, LargeBytes / 2); }
BENCHMARK(BM_ResumeSecondHalf256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ResumeNothingKept256MiB(benchmark::State& state) { ContinueInto(state, 0); }
BENCHMARK(BM_ResumeNothingKept256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The per-frame pump with transfers in flight (stalled by the server): nothing allocated.
void BM_PollWithTransfersInFlight(benchmark::State& state) {
    zorvan::tools::FaultRule stall;
    stall.stallAfterBytes = 1000;
    stall.delay = std::chrono::seconds(60);
    zorvan::test::EmbeddedServer server({stall});
    server.Write("b.bin", std::string(100000, 'b'));
    std::vector<WebRequest> requests;
    for (int64_t i = 0; i < state.range(0); ++i) {
        requests.push_back(WebRequest::Get(server.Url("b.bin")));
        requests.back().Send();
    }
    for (auto& r : requests)
        while (r.DownloadedBytes() < 1000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Web::Poll();
        }
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) Web::Poll();
    state.counters["allocs_per_poll"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
    requests.clear();
    Web::Shutdown();
}
BENCHMARK(BM_PollWithTransfersInFlight)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
