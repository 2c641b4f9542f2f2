/*
 * Drives start-ups of the updater inside the test process. WritePackaged and Publish lay out
 * releases, NewStart rebuilds the engine's global state over the same folders, and Run starts the
 * orchestrator's task and hands it to StepUntil. StepUntil then moves the manual clock and the
 * player frame by frame until the task ends or real time runs out. Much of the state is static, so
 * the order of teardown and set-up matters throughout.
 */
#include "tests/src/hotupdate/BootScenario.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/content/BundleCache.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Application.h"
#include "engine/tasks/Task.h"
#include "src/hotupdate/BootProgress.h"
#include "src/hotupdate/BootScenes.h"
#include "src/hotupdate/HotUpdate.h"
#include "src/hotupdate/HUResources.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::test {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

tools::ContentSource SampleContent(int bundles) {
    tools::ContentSource content;
    for (int i = 0; i < bundles; ++i) {
        // i = 2 gives "c_p", which depends on "b_p"; a_p has no dependency. The letters last for
        // 26 bundles.
        const std::string name = std::string(1, static_cast<char>('a' + i)) + "_p";
        content.PutAsset(name + "/data.txt", Bytes("content of " + name + " " + std::string(2000, 'x')));
        if (i > 0) content.FindBundle(name)->Dependencies = {std::string(1, static_cast<char>('a' + i - 1)) + "_p"};
    }
    return content;
}

tools::ContentSource Changed(tools::ContentSource content, const std::vector<std::string>& bundles,
                             const std::string& mark) {
    // content was taken by value, so the caller's release stays as it was and can be compared with
    // the changed one.
    for (const auto& name : bundles) content.PutAsset(name + "/data.txt", Bytes("content of " + name + " " + mark));
    return content;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

tools::ContentSource DemoContent(bool secondRelease) {
    const fs::path source = ZORVAN_DEMO_CONTENT_DIR;
    std::vector<fs::path> folders{source / "base"};
    if (secondRelease) folders.push_back(source / "release2");
    auto content = tools::ReadContentFolders(folders);
    // The game logic comes from the build and not from the content folders, so it is added in both
    // releases.
    content.PutAsset("scripts_p/Assembly-CSharp.bytes", ReadBytes(ZORVAN_DEMO_LOGIC_FILE));
    return content;
}

// An empty path selects the temporary folder.
BootScenario::BootScenario() : BootScenario(std::filesystem::path()) {}

// root is declared before base and so is constructed first, which lets base take its path from it.
BootScenario::BootScenario(fs::path folder)
    : base(folder.empty() ? root.Path() : std::move(folder)), clock(std::make_shared<engine::ManualClock>()) {
    fs::create_directories(Packaged());
    fs::create_directories(Data());
    NewStart();
}

// gtest calls TearDown itself, but an object used outside its runner relies on this call. Within a
// test the function therefore runs twice, and its steps must bear repeating.
BootScenario::~BootScenario() { TearDown(); }

void BootScenario::TearDown() {
    player.reset();  // its tasks go first: they use the orchestrator
    update.reset();
    engine::Prefs::CloseDefault();
    HUResources::Reset();
    AssetBundleUpdate::ResetStatics();
    HotUpdate::ResetStatics();
    // The runner is static and would otherwise outlive this scenario's engine.
    CustomLoading<UpdateItemPtr, AssetBundleUpdate::BundlePtr>::RoutineRunner = nullptr;
    engine::Application::Reset();
    // Dropped last, so that lines logged by the steps above are still captured.
    capture.reset();
}

void BootScenario::WritePackaged(const tools::ContentSource& content, int version) {
    tools::WriteRelease(content, version, Packaged());
}

void BootScenario::Publish(const tools::ContentSource& content, int version, const fs::path& serverRoot) {
    tools::WriteRelease(content, version, serverRoot, tools::ReleaseLayout{AppVersion});
}

void BootScenario::NewStart(bool bootScenes) {
    player.reset();  // its tasks go first: they use the orchestrator
    update.reset();
    HUResources::Reset();
    AssetBundleUpdate::ResetStatics();
    HotUpdate::ResetStatics();
    // The reset comes before the version and the paths are set, and those are in place before the
    // player starts.
    engine::Application::Reset();
    engine::Application::SetVersion(AppVersion);
    engine::Application::SetPackagedContentPath(Packaged().string());
    engine::Application::SetDataPath(Data().string());
    engine::Prefs::OpenDefault(Data() / "prefs.db");
    // Set after HUResources::Reset so that the reset cannot undo it.
    HUResources::AssetBundleFolder = (Packaged() / "AssetBundles").string();
    capture.reset();  // a capture restores the sink it replaced: drop the old one first
    capture = std::make_unique<engine::LogCapture>();
    // The clock is shared with the earlier starts, so time goes on across a restart and does not
    // begin again at zero.
    player = std::make_unique<engine::Player>(clock);
    if (bootScenes) BootScenes::Register();
    player->Start();
    CustomLoading<UpdateItemPtr, AssetBundleUpdate::BundlePtr>::RoutineRunner = [](engine::Task t) {
        engine::StartTask(std::move(t));
    };
}

RunOutcome BootScenario::Run(const std::string& updateUrl, std::function<bool()> confirm, double realSeconds) {
    RunOutcome outcome;
    // The fixture owns the orchestrator, so the raw pointer captured below stays valid until the
    // next Run, NewStart or TearDown.
    update = std::make_unique<AssetBundleUpdate>(updateUrl, Packaged().string());
    AssetBundleUpdate* u = update.get();
    AssetBundleUpdate::UpdateCallback onUpdate = [](const LoadingItem&) {};
    AssetBundleUpdate::CompleteCallback onComplete = [&outcome] { outcome.completed = true; };
    AssetBundleUpdate::ExceptionCallback onException = [&outcome, u, confirm](const std::string& error) {
        outcome.errors.push_back(error);
        // Set anew on each reported error. Without a confirm function the answer is yes the first
        // time it is asked.
        u->TryContinue = confirm ? confirm : [] { return true; };
    };
    const engine::TaskHandle run = engine::StartTask(update->Start(onUpdate, onComplete, onException));
    // The watcher runs once per frame, so the same index in fills, speeds and sizes belongs to the
    // same frame.
    outcome.ended = StepUntil([&run] { return !run.IsRunning(); }, realSeconds, [&outcome] {
        outcome.fills.push_back(CurrentBootProgress().Fill);
        outcome.speeds.push_back(AssetBundleUpdate::downloadSpeed);
        outcome.sizes.push_back(AssetBundleUpdate::curDataSize);
    });
    return outcome;
}

// done is asked before the time limit is looked at, so a condition that already holds gives true
// without a single frame, even with realSeconds at 0.
bool BootScenario::StepUntil(const std::function<bool()>& done, double realSeconds, const std::function<void()>& watch) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > std::chrono::duration<double>(realSeconds)) return false;
        // The clock moves by the real time since the last frame, at least 0.1 ms, so no frame sees
        // time stand still.
        clock->Advance(std::max(1e-4, std::chrono::duration<double>(now - last).count()));
        last = now;
        player->Frame();
        if (watch) watch();
        // A short pause between frames leaves the processor to the transfer threads.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

std::string BootScenario::StoredManifest() const {
    return engine::Prefs::Default().GetString(std::string(AssetBundleUpdate::VersionKey), "");
}

std::vector<std::string> BootScenario::CachedBundles() const {
    std::vector<std::string> out;
    for (const auto& v : engine::BundleCache::Default().List()) out.push_back(v.Name);
    return out;
}

std::vector<std::string> BootScenario::RunTrace(int run) const {
    // The bracket after the number keeps run 1 from matching the lines of run 10.
    const std::string prefix = "[热更新诊断][启动#" + std::to_string(run) + "] ";
    std::vector<std::string> out;
    // NewStart replaces the capture, so only lines logged since the latest start can be found.
    for (const auto& line : capture->Texts())
        if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    return out;
}

}  // namespace zorvan::test
