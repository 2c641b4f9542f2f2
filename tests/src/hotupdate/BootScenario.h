#pragma once
// Start-ups of the orchestrator against a real update server: a packaged folder and a data
// folder that persist across starts of one test, content releases written by the packer, and
// a frame loop whose clock follows real time (transfers run on real threads).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "tests/support/TempDir.h"
#include "tools/pack/ContentSource.h"

namespace zorvan::test {

inline constexpr const char* AppVersion = "1.0.0";

// Bundles a_p .. of small text assets; b_p depends on a_p, c_p on b_p.
tools::ContentSource SampleContent(int bundles = 4);
// The content with the listed bundles' assets changed (a new release of them).
tools::ContentSource Changed(tools::ContentSource content, const std::vector<std::string>& bundles,
                             const std::string& mark = "v2");

// The demo's content (release 1, or 2 with its overlay) with the built game logic in scripts_p.
tools::ContentSource DemoContent(bool secondRelease);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);

struct RunOutcome {
    bool completed = false;  // onComplete came
    bool ended = false;      // the run task ended
    std::vector<std::string> errors;
    std::vector<float> fills;      // the boot screen's fill after every frame
    std::vector<int64_t> speeds;   // the speed static after every frame
    std::vector<int64_t> sizes;    // the size the progress measures against, after every frame
};

class BootScenario : public ::testing::Test {
public:
    // Folders below a fresh temporary folder, or below base (a child process's start).
    BootScenario();
    explicit BootScenario(std::filesystem::path base);
    ~BootScenario() override;
    void TearDown() override;

    std::filesystem::path Packaged() const { return base / "packaged"; }
    std::filesystem::path Data() const { return base / "data"; }

    void WritePackaged(const tools::ContentSource& content, int version);
    // Publishes a release below serverRoot for AppVersion.
    static void Publish(const tools::ContentSource& content, int version, const std::filesystem::path& serverRoot);

    // A fresh process start: new engine, registry and statics; the data folder (bundle cache,
    // preferences) stays. With bootScenes the application's scenes are registered first, so
    // the boot scene opens.
    void NewStart(bool bootScenes = false);
    // Frames with the clock following real time until done holds or the time is up; after
    // each frame, watch runs. True when done held.
    bool StepUntil(const std::function<bool()>& done, double realSeconds = 30,
                   const std::function<void()>& watch = nullptr);
    // One run of the orchestrator against updateUrl (scheme and "/download/vrkp/<version>"
    // included). Every reported error is confirmed at once unless confirm says otherwise;
    // confirm is asked each frame while a retry waits.
    RunOutcome Run(const std::string& updateUrl, std::function<bool()> confirm = nullptr, double realSeconds = 30);

    // The cached copy of the manifest in the preferences, empty when absent.
    std::string StoredManifest() const;
    // Bundle names in the hash cache.
    std::vector<std::string> CachedBundles() const;
    // Lines of the capture that start with the run's trace prefix, without it.
    std::vector<std::string> RunTrace(int run) const;

    TempDir root;
    std::filesystem::path base;
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<engine::LogCapture> capture;
    std::unique_ptr<AssetBundleUpdate> update;
};

}  // namespace zorvan::test
