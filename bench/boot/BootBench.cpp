// The boot's update against its peers in the same run: a full update of 200 bundles of
// 256 KiB from loopback nginx against plain libcurl fetching the same files two at a time;
// the cache route for those bundles against reading the cached files; the peak memory of the
// full update; and the frames spent waiting on a transfer, which allocate nothing.
//
// The frame loop runs back to back here: the figure is the update's own cost, not the frame
// rate a game would cap it at.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench/support/ProcessStatus.h"
#include "bench/support/AllocCounter.h"
#include "engine/content/BundleCache.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Application.h"
#include "engine/tasks/Task.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/HUResources.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/EmbeddedServer.h"
#include "tests/support/http/NginxServer.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;
namespace Application = engine::Application;

constexpr int BundleCount = 200;
constexpr size_t BundleBytes = 256 * 1024;
constexpr const char* AppVersion = "1.0.0";

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 200 bundles of one 256 KiB asset each; the seed makes a release of its own.
tools::ContentSource Release(uint64_t seed) {
    tools::ContentSource content;
    for (int i = 0; i < BundleCount; ++i) {
        std::vector<uint8_t> bytes(BundleBytes);
        uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(i) + 1;
        for (auto& b : bytes) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<uint8_t>(x);
        }
        content.PutAsset(fmt::format("b{0}_p/data.bin", i), std::move(bytes));
    }
    return content;
}

// Release 1 packaged, release 2 (every bundle changed) on nginx.
struct Content {
    test::TempDir dir;
    test::NginxServer nginx;
    std::vector<std::string> bundleUrls;
    Content() {
        tools::WriteRelease(Release(1), 1, dir / "packaged");
        const UpdateManifest remote =
            tools::WriteRelease(Release(2), 2, nginx.WwwRoot(), tools::ReleaseLayout{AppVersion});
        for (const auto& [key, item] : *remote.Items)
            bundleUrls.push_back(nginx.Url(std::string("download/vrkp/") + AppVersion + "/Android/AssetBundles/" + item->Name));
    }
    std::string UpdateUrl() const { return nginx.Url(std::string("download/vrkp/") + AppVersion); }
};

Content& Shared() {
    static Content content;
    return content;
}

// One process start: engine, paths, preferences and registry, torn down at the end.
class Start {
public:
    Start(const fs::path& packaged, const fs::path& data) : packaged(packaged) {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        Application::Reset();
        Application::SetVersion(AppVersion);
        Application::SetPackagedContentPath(packaged.string());
        Application::SetDataPath(data.string());
        engine::Prefs::OpenDefault(data / "prefs.db");
        HUResources::Reset();
        HUResources::AssetBundleFolder = (packaged / "AssetBundles").string();
        AssetBundleUpdate::ResetStatics();
        player = std::make_unique<engine::Player>(std::make_shared<engine::SystemClock>());
        player->Start();
        CustomLoading<UpdateItemPtr, AssetBundleUpdate::BundlePtr>::RoutineRunner = [](engine::Task t) {
            engine::StartTask(std::move(t));
        };
    }
    ~Start() {
        update.reset();
        player.reset();
        HUResources::RemoveAllAssetBundle(true);
        HUResources::Reset();
        engine::Prefs::CloseDefault();
        CustomLoading<UpdateItemPtr, AssetBundleUpdate::BundlePtr>::RoutineRunner = nullptr;
        engine::Log::SetSink(nullptr);
    }

    // Sends the run off; frames then move it on.
    void Begin(const std::string& url) {
        update = std::make_unique<AssetBundleUpdate>(url, packaged.string());
        AssetBundleUpdate::CompleteCallback done = [this] { completed = true; };
        AssetBundleUpdate::ExceptionCallback failed = [this](const std::string& error) {
            throw std::runtime_error("the update reported: " + error);
        };
        run = engine::StartTask(update->Start(nullptr, done, failed));
    }
    bool Running() const { return run.IsRunning(); }
    void Frame() { player->Frame(); }

    // Frames back to back until the run ends; watch runs after every frame.
    template <typename Watch>
    void Finish(Watch&& watch) {
        while (run.IsRunning()) {
            player->Frame();
            watch();
        }
        if (!completed) throw std::runtime_error("the update did not complete");
    }
    void Finish() {
        Finish([] {});
    }

private:
    fs::path packaged;
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<AssetBundleUpdate> update;
    engine::TaskHandle run;
    bool completed = false;
};

// A full update into an empty data folder; the seconds from sending the run to its end.
double FullUpdate(const fs::path& data) {
    fs::remove_all(data);
    Start start(Shared().dir / "packaged", data);
    const auto t0 = std::chrono::steady_clock::now();
    start.Begin(Shared().UpdateUrl());
    start.Finish();
    return Seconds(std::chrono::steady_clock::now() - t0);
}

struct FileSink {
    int fd = -1;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* sink) {
    const int fd = static_cast<FileSink*>(sink)->fd;
    return ::write(fd, data, size * count) == static_cast<ssize_t>(size * count) ? size * count : 0;
}

// The peer: curl multi, two transfers at a time, each body written to a file. With durable,
// each file is also flushed to disk and renamed into place, as the bundle cache stores them.
void CurlTwoAtATime(const std::vector<std::string>& urls, const fs::path& folder, bool durable) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    CURLM* multi = curl_multi_init();
    struct Slot {
        CURL* easy = curl_easy_init();
        FileSink sink;
        fs::path path;
    } slots[2];
    auto store = [durable](Slot& slot) {
        if (durable) ::fdatasync(slot.sink.fd);
        ::close(slot.sink.fd);
        fs::rename(slot.path.string() + ".tmp", slot.path);
    };
    size_t next = 0;
    int running = 0;
    auto launch = [&](Slot& slot) {
        const std::string& url = urls[next];
        slot.path = folder / std::to_string(next);
        slot.sink.fd = ::open((slot.path.string() + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ++next;
        curl_easy_setopt(slot.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(slot.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.sink);
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
        curl_multi_add_handle(multi, slot.easy);
    };
    for (auto& slot : slots)
        if (next < urls.size()) launch(slot);
    do {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            if (msg->data.result != CURLE_OK) throw std::runtime_error(curl_easy_strerror(msg->data.result));
            Slot* slot = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &slot);
            curl_multi_remove_handle(multi, slot->easy);
            store(*slot);
            if (next < urls.size()) launch(*slot);
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        curl_multi_perform(multi, &running);
    } while (running > 0 || next < urls.size());
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        Slot* slot = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &slot);
        curl_multi_remove_handle(multi, slot->easy);
        store(*slot);
    }
    for (auto& slot : slots) curl_easy_cleanup(slot.easy);
    curl_multi_cleanup(multi);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Both in one loop, alternating, so drift of a shared machine hits them alike; medians, so
// one disturbed run does not decide. Timed: the run itself, from sending it to its end (the
// engine's start-up and the emptied folder aside).
void BM_FullUpdateVsCurlTwoAtATime(benchmark::State& state) {
    test::TempDir work;
    CurlTwoAtATime(Shared().bundleUrls, work / "curl", false);
    FullUpdate(work / "data");
    std::vector<double> curlMs, durableMs, updateMs;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CurlTwoAtATime(Shared().bundleUrls, work / "curl", false);
        auto t1 = std::chrono::steady_clock::now();
        CurlTwoAtATime(Shared().bundleUrls, work / "curl", true);
        auto t2 = std::chrono::steady_clock::now();
        curlMs.push_back(Seconds(t1 - t0) * 1000);
        durableMs.push_back(Seconds(t2 - t1) * 1000);
        updateMs.push_back(FullUpdate(work / "data") * 1000);
    }
    const double curl = Median(curlMs), durable = Median(durableMs), update = Median(updateMs);
    state.counters["curl_ms"] = curl;
    state.counters["curl_durable_ms"] = durable;
    state.counters["update_ms"] = update;
    state.counters["update_over_curl"] = update / curl;
    state.counters["update_over_durable_curl"] = update / durable;
}
BENCHMARK(BM_FullUpdateVsCurlTwoAtATime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Reads every cached bundle file with read(), as the peer of the cache route.
uint64_t ReadCachedFiles(const std::vector<std::string>& files) {
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (const auto& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<uint64_t>(n);
        ::close(fd);
    }
    return total;
}

void BM_CacheRouteVsReadingTheFiles(benchmark::State& state) {
    test::TempDir work;
    const fs::path data = work / "data";
    FullUpdate(data);
    std::vector<std::string> files;
    for (const auto& v : engine::BundleCache((data / "BundleCache").string()).List())
        files.push_back(engine::BundleCache((data / "BundleCache").string()).PathOf(v.Name, v.Hash));
    if (files.size() != BundleCount) throw std::runtime_error("the full update did not cache every bundle");
    std::vector<double> readMs, routeMs;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadCachedFiles(files));
        auto t1 = std::chrono::steady_clock::now();
        readMs.push_back(Seconds(t1 - t0) * 1000);
        Start start(Shared().dir / "packaged", data);
        t1 = std::chrono::steady_clock::now();
        start.Begin(Shared().UpdateUrl());
        start.Finish();
        routeMs.push_back(Seconds(std::chrono::steady_clock::now() - t1) * 1000);
        if (AssetBundleUpdate::currentStatus != "资源加载完成") throw std::runtime_error("not the cache route");
    }
    const double read = Median(readMs), route = Median(routeMs);
    state.counters["read_ms"] = read;
    state.counters["cache_route_ms"] = route;
    state.counters["route_over_read"] = route / read;
}
BENCHMARK(BM_CacheRouteVsReadingTheFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Resident memory at its peak during a full update, above what was resident before it.
void BM_FullUpdatePeakMemory(benchmark::State& state) {
    test::TempDir work;
    FullUpdate(work / "data");
    double worst = 0;
    for (auto _ : state) {
        fs::remove_all(work / "data");
        malloc_trim(0);  // freed memory of earlier work goes back, so the baseline is what is in use
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the current size
        const uint64_t baseline = zorvan::bench::StatusKiB("VmRSS");
        {
            Start start(Shared().dir / "packaged", work / "data");
            start.Begin(Shared().UpdateUrl());
            start.Finish();
        }
        worst = std::max(worst, static_cast<double>(zorvan::bench::StatusKiB("VmHWM") - baseline) / 1024);
    }
    state.counters["peak_rss_growth_MiB"] = worst;
}
BENCHMARK(BM_FullUpdatePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Frames while both queue slots wait on stalled downloads: the queue, the request waits and
// the web pump allocate nothing per frame.
void BM_FrameWhileDownloadsWait(benchmark::State& state) {
    tools::FaultRule stall;
    stall.pathPrefix = "/download/";
    stall.stallAfterBytes = 1000;
    stall.delay = std::chrono::seconds(120);
    test::EmbeddedServer server;
    tools::WriteRelease(Release(3), 2, server.Root(), tools::ReleaseLayout{AppVersion});
    tools::FaultRule manifestFree;  // the manifest itself comes at once
    manifestFree.pathPrefix = std::string("/download/vrkp/") + AppVersion + "/Android/UpdateManifest.txt";
    server.SetFaults({manifestFree, stall});
    test::TempDir work;
    Start start(Shared().dir / "packaged", work / "data");
    start.Begin(server.Url(std::string("download/vrkp/") + AppVersion));
    // Until both downloads are under way: the packaged base first, then the remote route.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (AssetBundleUpdate::currentStatus != "下载远程资源" || AssetBundleUpdate::downloadSize == 0) {
        if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the downloads never started");
        start.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 100; ++i) start.Frame();  // warm
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) start.Frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWhileDownloadsWait);

}  // namespace
}  // namespace zorvan

BENCHMARK_MAIN();
