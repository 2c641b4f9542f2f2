// A start killed in the middle of an update, then started again: the next start must end in
// a consistent state, never with a stored manifest whose bundles are not all cached and valid,
// and it fetches only what the killed start had not received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/content/BundleCache.h"
#include "engine/content/TextAsset.h"
#include "src/hotupdate/HUResources.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/http/EmbeddedServer.h"

extern char** environ;

namespace zorvan::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

class InterruptedUpdate : public BootScenario {
protected:
    EmbeddedServer server;
};

TEST_F(InterruptedUpdate, KilledWhileDownloadingThenStartedAgain) {
    const auto r1 = SampleContent();
    auto r2 = Changed(r1, {"b_p", "d_p"});
    r2.PutAsset("d_p/big.bin", std::vector<uint8_t>(600000, 3));
    WritePackaged(r1, 1);
    Publish(r2, 2, server.Root());
    const std::string android = "/download/vrkp/1.0.0/Android/AssetBundles/";
    tools::FaultRule slow;
    slow.pathPrefix = android + "d_p";
    slow.bytesPerSecond = 100000;
    server.SetFaults({slow});

    const std::string url = server.Url("download/vrkp/1.0.0");
    const std::string folder = base.string();
    char* argv[] = {const_cast<char*>(HOTUPDATE_BOOT_CHILD), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(url.c_str()), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, HOTUPDATE_BOOT_CHILD, nullptr, nullptr, argv, environ), 0);
    // Bytes of partial downloads in the child's cache.
    auto partialBytes = [&] {
        uint64_t bytes = 0;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(Data() / "BundleCache", ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().extension() == ".part") bytes += it->file_size(ec);
        return bytes;
    };
    // Killed once b_p is stored and d_p is on its way, with some of it written (a loaded machine
    // may take a while between the request and the first bytes).
    bool midUpdate = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !midUpdate && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto requests = server.Server().Requests();
        const auto cached = CachedBundles();
        midUpdate = std::count(cached.begin(), cached.end(), "b_p") == 1 &&
                    std::count(requests.begin(), requests.end(), "GET " + android + "d_p") == 1 && partialBytes() > 0;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(midUpdate) << "the child never reached the middle of the update";
    ASSERT_TRUE(WIFSIGNALED(status));

    NewStart();
    EXPECT_EQ(StoredManifest(), "") << "no manifest for a release that was not fully applied";
    EXPECT_THAT(CachedBundles(), ElementsAre("b_p")) << "nothing partial in the cache";
    const std::filesystem::path bundleFile = server.Root() / "download/vrkp/1.0.0/Android/AssetBundles/d_p";
    const uint64_t size = std::filesystem::file_size(bundleFile);
    uint64_t kept = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(engine::BundleCache::Default().Root()))
        if (entry.path().extension() == ".part") kept += entry.file_size();
    ASSERT_GT(kept, 0u) << "the killed transfer left what it had received";
    ASSERT_LT(kept, size);

    server.SetFaults({});
    server.Server().ClearRequests();
    const RunOutcome run = Run(url);
    ASSERT_TRUE(run.completed);
    EXPECT_THAT(server.Server().Requests(), ElementsAre("GET /download/vrkp/1.0.0/Android/UpdateManifest.txt",
                                                        "GET " + android + "d_p"));
    EXPECT_THAT(CachedBundles(), UnorderedElementsAre("b_p", "d_p"));
    std::string finished;
    for (const auto& line : capture->Texts())
        if (line.starts_with("[热更新诊断] 包完成 name=d_p ")) finished = line;
    EXPECT_THAT(finished, HasSubstr(" bytes=" + std::to_string(size - kept) + " response=206 "))
        << "the restart fetched only the missing " << size - kept << " of " << size << " bytes";
    std::ifstream in(server.Root() / "download/vrkp/1.0.0/Android/UpdateManifest.txt");
    EXPECT_EQ(StoredManifest(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    auto big = HUResources::Load<engine::TextAsset>("d_p/big.bin");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Bytes().size(), 600000u);
}

}  // namespace
}  // namespace zorvan::test
