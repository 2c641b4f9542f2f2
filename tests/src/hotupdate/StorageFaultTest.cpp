// A bundle the cache cannot store (here a full disk: its download lands on /dev/full) stops the
// run with the reason on every route that downloads, instead of a retry that cannot help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/BundleCache.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/DevFullTurn.h"
#include "tests/support/http/EmbeddedServer.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class StorageFault : public BootScenario {
protected:
    std::string Url() const { return server.Url("download/vrkp/1.0.0"); }
    // Sends the download of the bundle's released version to a device that is always full.
    std::string FillDiskFor(const std::string& bundle) {
        UpdateManifestPtr manifest;
        std::string error;
        std::ifstream in(server.Root() / "download/vrkp/1.0.0/Android/UpdateManifest.txt");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(AssetBundleUpdate::TryDeserializeManifest(text, manifest, error)) << error;
        const fs::path partial =
            fs::path(engine::BundleCache::Default().Root()) / bundle / (manifest->Items->Get(bundle)->Hash + ".part");
        fs::create_directories(partial.parent_path());
        fs::create_symlink("/dev/full", partial);
        return partial.string();
    }
    // The run ends at once with the reason, reported once: no retry.
    void ExpectStopped(const std::string& partial) {
        const RunOutcome run = Run(Url());
        EXPECT_TRUE(run.ended);
        EXPECT_FALSE(run.completed);
        EXPECT_THAT(run.errors,
                    ElementsAre("资源包 c_p 无法写入本地缓存，更新停止：bundle cache cannot be written: Cannot write " +
                                partial + ": No space left on device"));
    }

    DevFullTurn turn;
    EmbeddedServer server;
};

TEST_F(StorageFault, OnTheRemoteRoute) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"c_p"}), 2, server.Root());
    ExpectStopped(FillDiskFor("c_p"));
    EXPECT_EQ(StoredManifest(), "") << "the release was not applied";
}

TEST_F(StorageFault, OnTheCacheRouteWhenADamagedCachedCopyIsFetchedAgain) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"a_p", "b_p", "c_p", "d_p"}), 2, server.Root());
    ASSERT_TRUE(Run(Url()).completed);
    NewStart();
    for (const auto& v : engine::BundleCache::Default().List())
        if (v.Name == "c_p")
            std::ofstream(engine::BundleCache::Default().PathOf(v.Name, v.Hash), std::ios::trunc) << "x";
    ExpectStopped(FillDiskFor("c_p"));
}

TEST_F(StorageFault, OnTheLocalRouteWhenADamagedPackagedCopyIsFetchedFromTheServer) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(r1, 1, server.Root());
    std::ofstream(Packaged() / "AssetBundles" / "c_p", std::ios::trunc) << "not a bundle";
    ExpectStopped(FillDiskFor("c_p"));
}

}  // namespace
}  // namespace zorvan::test
