// `zorvan snapshot`: the picture of every canvas at a moment of a boot against the demo
// content. The content is packed and served on loopback as `zorvan demo` does (in a fresh
// work folder, so no earlier run's cache or game server shows); the frames run on a manual
// clock. While the boot talks to the update server, simulated time is kept from running ahead
// of real time, as the loaders time their requests by it; once the game runs, frames run as
// fast as they can, so a moment of the game is the same picture on every run.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Application.h"
#include "engine/ui/PngFile.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiRaster.h"
#include "src/hotupdate/BootScenes.h"
#include "src/hotupdate/HotUpdate.h"
#include "src/hotupdate/config/Const.h"
#include "tools/pack/ReleaseWriter.h"
#include "tools/updateserver/UpdateServer.h"
#include "tools/zorvan/DemoContent.h"

namespace zorvan::tools {

namespace {

namespace fs = std::filesystem;

constexpr double FrameSeconds = 1.0 / 60;
// Real seconds the boot may take before the snapshot gives up.
constexpr double BootLimitSeconds = 120;
// The boot screen's download runs at this pace, so its bar is seen part-way.
constexpr uint64_t BootScreenBytesPerSecond = 4 * 1024;

struct SnapshotOptions {
    std::string scene = "demo";
    std::string size = "1080x1920";
    std::string out;
    std::optional<double> at;
    bool verbose = false;
};

struct Size {
    int width, height;
};

Size ParseSize(const std::string& text) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > engine::RasterImage::MaxSide ||
        h > engine::RasterImage::MaxSide)
        throw std::invalid_argument(fmt::format("--size {0}: give WIDTHxHEIGHT, each in [1, {1}]", text,
                                                engine::RasterImage::MaxSide));
    return {w, h};
}

// A fresh folder removed with what it holds.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "zorvan-snapshot-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a work folder under " + pattern);
        path = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The boot's log kept quiet; its errors are named if the snapshot fails.
class ErrorWatch {
public:
    explicit ErrorWatch(bool verbose) {
        previous = engine::Log::SetSink([this, verbose](engine::LogLevel level, std::string_view text) {
            if (verbose) std::cerr << "[" << engine::LogLevelName(level) << "] " << text << "\n";
            if (level < engine::LogLevel::Error) return;
            std::lock_guard lock(mutex);
            last = std::string(text);
        });
    }
    ~ErrorWatch() { engine::Log::SetSink(std::move(previous)); }
    std::string Last() {
        std::lock_guard lock(mutex);
        return last.empty() ? "no error was logged" : last;
    }

private:
    engine::Log::Sink previous;
    std::mutex mutex;
    std::string last;
};

// A root node of the active scene, when that scene has the build index, that passes the test.
template <typename Test>
engine::Node* ActiveRoot(int buildIndex, Test&& test) {
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    if (!scene || scene->BuildIndex() != buildIndex) return nullptr;
    for (engine::Node* root : scene->GetRootGameObjects())
        if (test(*root)) return root;
    return nullptr;
}

HotUpdate* BootScreen() {
    engine::Node* root = ActiveRoot(0, [](engine::Node& n) { return n.GetComponentInChildren<HotUpdate>(true) != nullptr; });
    return root ? root->GetComponentInChildren<HotUpdate>(true) : nullptr;
}

bool GameRunning() {
    return ActiveRoot(1, [](engine::Node& n) { return n.Name() == HotUpdate::RootPrefabName; }) != nullptr;
}

void Snapshot(const SnapshotOptions& options) {
    const Size size = ParseSize(options.size);
    const bool bootScene = options.scene == "boot";
    const double at = options.at.value_or(bootScene ? 1.0 : 1.5);
    if (!(at >= 0) || at > 3600) throw std::invalid_argument("--at must lie in [0, 3600] seconds");

    WorkFolder work;
    const std::string appVersion = engine::Application::Version();
    WriteRelease(DemoRelease(false), 1, work.path / "packaged");
    WriteRelease(DemoRelease(true), 2, work.path / "server", ReleaseLayout{appVersion});
    ServerOptions serverOptions;
    serverOptions.root = work.path / "server";
    UpdateServer server(serverOptions);
    if (bootScene) {
        FaultRule pace;
        pace.pathPrefix = "/download/vrkp/" + appVersion + "/Android/AssetBundles/";
        pace.bytesPerSecond = BootScreenBytesPerSecond;
        server.SetFaults({pace});
    }
    server.Start();

    ErrorWatch errors(options.verbose);
    engine::Screen::SetResolution(size.width, size.height);
    engine::Application::SetPackagedContentPath((work.path / "packaged").string());
    engine::Application::SetDataPath((work.path / "data").string());
    fs::create_directories(work.path / "data");
    engine::Prefs::OpenDefault(work.path / "data" / "prefs.db");
    Const::updateHost = "127.0.0.1:" + std::to_string(server.Port());
    BootScenes::Register();

    engine::UiRaster raster(size.width, size.height);
    {
        auto clock = std::make_shared<engine::ManualClock>();
        engine::Player player(clock);
        player.Start();
        const auto realStart = std::chrono::steady_clock::now();
        double simulated = 0;
        auto frame = [&](bool paced) {
            clock->Advance(FrameSeconds);
            simulated += FrameSeconds;
            if (paced) std::this_thread::sleep_until(realStart + std::chrono::duration<double>(simulated));
            player.Frame();
        };
        auto failIfStuck = [&](const char* waitingFor) {
            HotUpdate* driver = BootScreen();
            engine::Node* dialog = driver ? driver->retryDialog.Get() : nullptr;
            if (dialog && dialog->ActiveSelf())
                throw std::runtime_error(std::string("the boot showed its error dialog while waiting for ") + waitingFor +
                                         ": " + errors.Last());
            if (simulated > BootLimitSeconds)
                throw std::runtime_error(fmt::format("no {0} after {1} s: {2}", waitingFor, BootLimitSeconds, errors.Last()));
        };

        if (bootScene) {
            while (simulated < at) {
                frame(true);
                if (!BootScreen())
                    throw std::runtime_error(fmt::format("the boot screen was gone at {0:.2f} s; pick an earlier --at",
                                                         simulated));
                failIfStuck("the moment");
            }
        } else {
            while (!GameRunning()) {
                frame(true);
                failIfStuck("the game");
            }
            const double gameStart = simulated;
            while (simulated - gameStart < at) frame(false);
        }
        raster.Clear({0, 0, 0, 255});
        raster.DrawScenes();
    }
    engine::Prefs::CloseDefault();
    server.Stop();

    const fs::path out = options.out;
    if (out.has_parent_path()) fs::create_directories(out.parent_path());
    engine::PngFile::Write(raster.Picture(), out);
    std::cout << fmt::format("Snapshot of {0} at {1:g} s ({2}x{3}, {4} graphics): {5}\n",
                             bootScene ? "the boot screen" : "the demo game", at, size.width, size.height,
                             raster.GetStats().graphics, out.string());
}

}  // namespace

void AddSnapshotCommand(CLI::App& app) {
    auto options = std::make_shared<SnapshotOptions>();
    CLI::App* snapshot = app.add_subcommand("snapshot", "Boot the demo content and write a picture of its canvases.");
    snapshot->add_option("--scene", options->scene, "boot: the boot screen part-way; demo: the demo game once it runs")
        ->check(CLI::IsMember({"boot", "demo"}))
        ->capture_default_str();
    snapshot->add_option("--size", options->size, "Screen size in pixels, WIDTHxHEIGHT")->capture_default_str();
    snapshot->add_option("--out", options->out, "PNG file to write")->required();
    snapshot->add_option("--at", options->at,
                         "Simulated seconds since the boot started (boot, default 1) or since the game started "
                         "(demo, default 1.5)");
    snapshot->add_flag("--verbose", options->verbose, "Mirror the log to stderr");
    snapshot->callback([options] { Snapshot(*options); });
}

}  // namespace zorvan::tools
