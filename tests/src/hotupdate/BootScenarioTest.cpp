// Start-up scenarios against the embedded update server with its fault options, one data
// folder per test that persists across starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/content/TextAsset.h"
#include "src/hotupdate/HUResources.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/http/EmbeddedServer.h"
#include "tests/support/http/NginxServer.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Base has no leading slash because it is joined to server.Root() as a path, and joining a part
// that starts with a slash would drop the root. Android adds the slash, since the fault prefixes
// and the recorded request lines have it.
const std::string Base = "download/vrkp/1.0.0";
const std::string Android = "/" + Base + "/Android";

// A missing asset gives a marker instead of a null dereference, so it shows up as an ordinary
// mismatch. Callers may still take substr(0, 15), because substr from 0 accepts a shorter string.
std::string Text(const std::string& path) {
    auto asset = HUResources::Load<engine::TextAsset>(path);
    return asset ? std::string(asset->Text()) : std::string("<missing>");
}

// Sets the path prefix alone. The caller then adds one fault (a status, a byte rate or a number of
// corrupted bytes) and hands the rule to SetFaults.
tools::FaultRule Rule(const std::string& prefix) {
    tools::FaultRule rule;
    rule.pathPrefix = prefix;
    return rule;
}

// With the default port 0 the server gets a free port, which is read back with Port() after Start.
// Passing a number puts a server on a port chosen earlier.
tools::ServerOptions Options(const std::filesystem::path& root, uint16_t port = 0) {
    tools::ServerOptions options;
    options.root = root;
    options.port = port;
    return options;
}

std::string ReadFile(const std::filesystem::path& p) {
    const auto bytes = ReadBytes(p);
    return {bytes.begin(), bytes.end()};
}

UpdateManifestPtr ReadManifest(const std::filesystem::path& folder) {
    UpdateManifestPtr manifest;
    std::string error;
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function
    // returning a pointer cannot do. After a failed parse the pointer goes back as the parser left
    // it.
    EXPECT_TRUE(AssetBundleUpdate::TryDeserializeManifest(ReadFile(folder / "UpdateManifest.txt"), manifest, error))
        << error;
    return manifest;
}

// GoogleTest builds a new fixture object for each test, so the server, its faults and its request
// log start afresh. Within one test they outlast NewStart, which is why tests that count the
// requests of a second start clear the log first.
class Scenario : public BootScenario {
protected:
    std::string Url() const { return server.Url(Base); }
    // The bundle files the server was asked for, by name.
    std::vector<std::string> BundleRequests() {
        std::vector<std::string> out;
        // "GET /download/vrkp/1.0.0/Android/AssetBundles/c_p" becomes "c_p". Order and repeats are
        // kept, so a bundle fetched again after a failure is listed twice; manifest requests do
        // not match the marker.
        const std::string marker = "GET " + Android + "/AssetBundles/";
        for (const auto& r : server.Server().Requests())
            if (r.starts_with(marker)) out.push_back(r.substr(marker.size()));
        return out;
    }
    // Reads the published file from disk, so it adds nothing to the request log and shows the tree
    // as it is at the time of the call. A test that publishes again must save the text first if it
    // still needs it.
    std::string RemoteManifestText() { return ReadFile(server.Root() / (Base + "/Android/UpdateManifest.txt")); }
    // Release 2 changes d_p, the last bundle of the queue (a job starting later would switch the
    // statistics off), to hold `bytes` more, sent at `rate` bytes a second.
    void PublishSlowBigBundle(size_t bytes, uint64_t rate) {
        auto r1 = SampleContent();
        WritePackaged(r1, 1);
        auto r2 = Changed(r1, {"d_p"});
        r2.PutAsset("d_p/big.bin", std::vector<uint8_t>(bytes, 7));
        Publish(r2, 2, server.Root());
        // The prefix covers the whole bundle folder, yet only d_p differs from the packaged
        // release, so d_p is the download that the rate slows.
        auto slow = Rule(Android + "/AssetBundles/");
        slow.bytesPerSecond = rate;
        server.SetFaults({slow});
    }

    EmbeddedServer server;
};

TEST_F(Scenario, FirstStartWithPackagedEqualToRemoteLoadsThePackagedFolderOnly) {
    const auto content = SampleContent();
    WritePackaged(content, 1);
    Publish(content, 1, server.Root());
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    EXPECT_THAT(run.errors, IsEmpty());
    const auto trace = RunTrace(1);
    EXPECT_THAT(trace, Contains("Vardex 缓存清单=不存在"));
    EXPECT_THAT(trace, Contains("加载决策=本地直读：remoteVersion=1 localVersion=1 source=StreamingAssets mode=no-hash"));
    EXPECT_THAT(trace, Contains("本地直读完成 source=StreamingAssets/no-hash version=1；不写入远端 Hash 缓存清单"));
    EXPECT_EQ(trace.back(), "启动完成 source=StreamingAssets/no-hash");
    // ElementsAre must match the whole log, so this also proves that no bundle was requested.
    EXPECT_THAT(server.Server().Requests(), ElementsAre("GET " + Android + "/UpdateManifest.txt"));
    EXPECT_EQ(StoredManifest(), "");
    EXPECT_THAT(CachedBundles(), IsEmpty());
    EXPECT_EQ(HUResources::Backup().size(), 4u);
    // "content of d_p " is exactly 15 characters with its last space. The rest of the sample text
    // is not compared.
    EXPECT_EQ(Text("d_p/data.txt").substr(0, 15), "content of d_p ");
    EXPECT_EQ(AssetBundleUpdate::currentStatus, "资源加载完成");
}

TEST_F(Scenario, UpdateFetchesOnlyTheChangedBundlesAndTheNextStartFetchesNone) {
    const auto r1 = SampleContent();
    const auto r2 = Changed(r1, {"b_p", "d_p"});
    WritePackaged(r1, 1);
    // b_p and d_p get new content and so new hashes, while a_p and c_p keep those of release 1 and
    // can come from the packaged folder. Release 2 still lists all four, hence items=4 in the
    // trace although two are fetched.
    Publish(r2, 2, server.Root());

    RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    EXPECT_THAT(run.errors, IsEmpty());
    auto trace = RunTrace(1);
    EXPECT_THAT(trace, Contains("加载基础包 source=StreamingAssets mode=no-hash version=1"));
    EXPECT_THAT(trace, Contains("加载远程更新包 remoteVersion=2 items=4"));
    EXPECT_EQ(trace.back(), "启动完成 source=remote-update");
    EXPECT_THAT(BundleRequests(), UnorderedElementsAre("b_p", "d_p"));
    // The stored copy must equal the server's text character for character, not merely parse to
    // the same items.
    EXPECT_EQ(StoredManifest(), RemoteManifestText());
    EXPECT_THAT(CachedBundles(), UnorderedElementsAre("b_p", "d_p"));
    EXPECT_EQ(Text("b_p/data.txt"), "content of b_p v2");
    EXPECT_EQ(Text("a_p/data.txt").substr(0, 15), "content of a_p ");
    EXPECT_TRUE(capture->Contains("[热更新诊断] 保存 Vardex.Version version=2 items=4"));

    // The cached copy lists a_p and c_p, which came from the packaged folder and so are not in
    // the hash cache: the copy is dropped and written again on every start, yet nothing is
    // fetched, because the changed bundles come from the hash cache.
    server.Server().ClearRequests();
    NewStart();
    run = Run(Url());
    ASSERT_TRUE(run.completed);
    trace = RunTrace(1);
    EXPECT_THAT(trace, Contains("缓存决策=丢失或无效：version=2 reason=缺少 Hash 缓存：a_p"));
    EXPECT_EQ(trace.back(), "启动完成 source=remote-update");
    EXPECT_THAT(BundleRequests(), IsEmpty());
    EXPECT_EQ(StoredManifest(), RemoteManifestText());
    EXPECT_EQ(Text("d_p/data.txt"), "content of d_p v2");
}

// All four bundles change here, so each item of the stored manifest has its own entry in the hash
// cache. That separates this test from the one before, where unchanged bundles are absent from the
// cache and the second start takes the remote-update route again.
TEST_F(Scenario, CacheRouteWhenTheCachedReleaseIsFullyCached) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"a_p", "b_p", "c_p", "d_p"}), 2, server.Root());
    ASSERT_TRUE(Run(Url()).completed);
    EXPECT_EQ(BundleRequests().size(), 4u);

    server.Server().ClearRequests();
    NewStart();
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    const auto trace = RunTrace(1);
    EXPECT_THAT(trace, Contains("缓存决策=加载缓存：remoteVersion=2 cacheVersion=2 remoteHashMatch=True"));
    EXPECT_EQ(trace.back(), "启动完成 source=hash-cache");
    EXPECT_THAT(BundleRequests(), IsEmpty());
    EXPECT_TRUE(capture->Contains("cacheBefore=True"));
    EXPECT_EQ(Text("c_p/data.txt"), "content of c_p v2");
}

TEST_F(Scenario, ServerDownThenBackAfterTheRetryDialogIsConfirmed) {
    const auto content = SampleContent();
    WritePackaged(content, 1);
    Publish(content, 1, server.Root());
    // A port nothing listens on, then a server started there once the user saw the error.
    std::unique_ptr<tools::UpdateServer> later;
    uint16_t port;
    {
        // The probe finds a free port and gives it up again. The URL can then name a port that
        // refuses the first attempt and that the later server can take over.
        tools::UpdateServer probe(Options(server.Root()));
        probe.Start();
        port = probe.Port();
        probe.Stop();
    }
    bool confirmed = false;
    auto confirm = [&] {
        // The flag keeps a further call of confirm from starting another server on a port that is
        // already in use.
        if (!confirmed) {
            later = std::make_unique<tools::UpdateServer>(Options(server.Root(), port));
            later->Start();
            confirmed = true;
        }
        return true;
    };
    const std::string url = "127.0.0.1:" + std::to_string(port) + "/" + Base + "/";
    const RunOutcome run = Run(url, confirm);
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_TRUE(run.errors[0].starts_with("加载更新清单失败：")) << run.errors[0];
    const std::string manifestUrl = "http://127.0.0.1:" + std::to_string(port) + Android + "/UpdateManifest.txt";
    const auto trace = RunTrace(1);
    // A line that is not in the trace gets the index trace.size(). The first two comparisons would
    // still hold if the attempt=2 line were missing, so the third one, against the size, proves
    // that it is there.
    auto at = [&](const std::string& line) { return std::find(trace.begin(), trace.end(), line) - trace.begin(); };
    EXPECT_LT(at("读取清单 attempt=1 path=" + manifestUrl), at("读取清单失败，等待重试 attempt=1 path=" + manifestUrl));
    EXPECT_LT(at("读取清单失败，等待重试 attempt=1 path=" + manifestUrl), at("读取清单 attempt=2 path=" + manifestUrl));
    EXPECT_LT(at("读取清单 attempt=2 path=" + manifestUrl), static_cast<long>(trace.size()));
}

TEST_F(Scenario, RetryWaitsForTheUserBeforeTheNextAttempt) {
    const auto content = SampleContent();
    WritePackaged(content, 1);
    Publish(content, 1, server.Root());
    auto unavailable = Rule(Android + "/UpdateManifest.txt");
    unavailable.status = 503;
    server.SetFaults({unavailable});
    int asked = 0;
    auto confirm = [&] {
        // The user answers after ten frames of looking at the dialog.
        if (++asked < 10) return false;
        // The fault has to go before confirm returns true; otherwise the next attempt would meet
        // the 503 again and add a second error.
        server.SetFaults({});
        return true;
    };
    const RunOutcome run = Run(Url(), confirm);
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_GE(asked, 10);
    const auto requests = server.Server().Requests();
    // Two requests in all: the one answered with 503 and the one after the tenth call of confirm.
    // A retry made while confirm still returned false would raise the count.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET " + Android + "/UpdateManifest.txt"), 2);
}

TEST_F(Scenario, CorruptBundleIsNeverStoredAndIsFetchedAgainAfterConfirm) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"c_p"}), 2, server.Root());
    auto corrupt = Rule(Android + "/AssetBundles/c_p");
    corrupt.corruptBytes = 8;
    server.SetFaults({corrupt});
    std::vector<std::string> cachedAtConfirm;
    auto confirm = [&] {
        // The cache is looked at between the failed download and the retry. After the run it holds
        // the good c_p, which would hide a damaged copy stored earlier.
        cachedAtConfirm = CachedBundles();
        server.SetFaults({});
        return true;
    };
    const RunOutcome run = Run(Url(), confirm);
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_TRUE(run.errors[0].starts_with("资源 c_p 下载失败：")) << run.errors[0];
    EXPECT_THAT(cachedAtConfirm, IsEmpty());
    // The first request got the corrupted bytes and the second the intact ones, so the retry
    // really went back to the server.
    EXPECT_THAT(BundleRequests(), ElementsAre("c_p", "c_p"));
    EXPECT_THAT(CachedBundles(), ElementsAre("c_p"));
    EXPECT_EQ(Text("c_p/data.txt"), "content of c_p v2");
}

TEST_F(Scenario, AnotherReleasesFileIsRejectedAndNothingIsStored) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"b_p"}), 2, server.Root());
    // Saved now because publishing release 3 below overwrites the manifest file.
    const std::string manifest2 = RemoteManifestText();
    // The tree is half-way through being replaced by release 3: its b_p, release 2's manifest.
    Publish(Changed(r1, {"b_p"}, "v3"), 3, server.Root());
    server.Write(Base + "/Android/UpdateManifest.txt", manifest2);
    auto confirm = [&] {
        // Puts release 2 back whole, so that b_p matches the manifest when it is fetched again.
        // Unlike the corrupt download above, the rejected file was an intact bundle whose content
        // belonged to another release.
        Publish(Changed(r1, {"b_p"}), 2, server.Root());
        return true;
    };
    const RunOutcome run = Run(Url(), confirm);
    ASSERT_TRUE(run.completed);
    ASSERT_GE(run.errors.size(), 1u);
    EXPECT_TRUE(run.errors[0].starts_with("资源 b_p 下载失败：")) << run.errors[0];
    EXPECT_EQ(Text("b_p/data.txt"), "content of b_p v2");
    EXPECT_THAT(CachedBundles(), ElementsAre("b_p"));
    EXPECT_EQ(StoredManifest(), manifest2);
}

TEST_F(Scenario, MissingOrMalformedManifestIsReportedAndRetried) {
    const auto content = SampleContent(2);
    WritePackaged(content, 1);
    Publish(content, 1, server.Root());
    const std::string good = RemoteManifestText();
    const std::string manifestUrl = server.Url(Base.substr(0) + "/Android/UpdateManifest.txt");
    // A well-formed hash of 32 hex digits, so the cases that use it fail on the name or the size
    // and not on the hash.
    const std::string h = "00112233445566778899aabbccddeeff";
    struct Case {
        std::string body;  // empty: the file is missing
        std::string error;
    };
    // Each case pairs a manifest body with the start of the message it must give. "x_p" and "X_P"
    // count as duplicates because package names are compared without regard to case. "../../etc"
    // is refused as a name, which matters because the name becomes part of a path. A Size that is
    // a string is reported as a JSON parse failure, just like the truncated text.
    const Case cases[] = {
        {"", "加载更新清单失败："},
        {"{\"Version\":", "更新清单无效（" + manifestUrl + "）：JSON 解析失败："},
        {"{\"Version\":1,\"Items\":{\"a\":{\"Name\":\"x_p\",\"Hash\":\"" + h + "\"},\"b\":{\"Name\":\"X_P\",\"Hash\":\"" + h +
             "\"}}}",
         "更新清单无效（" + manifestUrl + "）：资源清单存在重复包名：X_P"},
        {"{\"Version\":1,\"Items\":{\"a\":{\"Name\":\"a_p\",\"Hash\":\"zz\"}}}",
         "更新清单无效（" + manifestUrl + "）：资源项 a_p 的 Hash 无效："},
        {"{\"Version\":1,\"Items\":{\"a\":{\"Name\":\"../../etc\",\"Hash\":\"" + h + "\"}}}",
         "更新清单无效（" + manifestUrl + "）：资源项 a 的 Name 无效："},
        {"{\"Version\":1,\"Items\":{\"a\":{\"Name\":\"a_p\",\"Hash\":\"" + h + "\",\"Size\":\"big\"}}}",
         "更新清单无效（" + manifestUrl + "）：JSON 解析失败："},
    };
    for (const auto& c : cases) {
        const auto path = server.Root() / (Base + "/Android/UpdateManifest.txt");
        if (c.body.empty()) std::filesystem::remove(path);
        else server.Write(Base + "/Android/UpdateManifest.txt", c.body);
        auto confirm = [&] {
            server.Write(Base + "/Android/UpdateManifest.txt", good);
            return true;
        };
        // Each case is a start of its own, so exactly one error must appear per case. The confirm
        // of the previous round has put the good manifest back, and the lines above have replaced
        // or removed it again.
        NewStart();
        const RunOutcome run = Run(Url(), confirm);
        EXPECT_TRUE(run.completed) << c.error;
        ASSERT_EQ(run.errors.size(), 1u) << c.error;
        EXPECT_TRUE(run.errors[0].starts_with(c.error)) << run.errors[0];
        // The repaired manifest has the packaged version 1, so the start ends on the local route
        // and nothing is stored; the malformed text must not be stored either.
        EXPECT_EQ(StoredManifest(), "");
    }
}

TEST_F(Scenario, FatalErrorStopsTheRunWithoutCompletion) {
    const auto content = SampleContent();
    WritePackaged(content, 1);
    // The packaged manifest lost a_p, which b_p depends on in the build's manifest.
    const auto path = Packaged() / "UpdateManifest.txt";
    auto local = ReadManifest(Packaged());
    // Only the manifest entry goes; the bundle file stays in the folder. The error therefore comes
    // from looking the dependency up in the manifest, not from a missing file.
    local->Items->Remove("a_p");
    std::ofstream(path, std::ios::trunc) << UpdateManifestJson::Write(*local);
    Publish(content, 0, server.Root());  // older than the packaged release: local route
    const RunOutcome run = Run(Url());
    // A fatal error sets ended without completed. Checking both tells a run that stopped by itself
    // from one that is still waiting for a retry.
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(run.completed);
    EXPECT_THAT(run.errors, ElementsAre("资源包 b_p 的依赖 a_p 不存在于本地清单中。"));
    EXPECT_THAT(RunTrace(1), Contains("进入 fatalError error=资源包 b_p 的依赖 a_p 不存在于本地清单中。"));
    EXPECT_EQ(StoredManifest(), "");
}

// The release number makes the start take the update route, but the hashes all match the packaged
// bundles, so the list of downloads is empty. The run must still finish and store the manifest of
// release 2, although no download ever reports an end.
TEST_F(Scenario, UpdateWithNothingToFetchFinishes) {
    const auto content = SampleContent();
    WritePackaged(content, 1);
    Publish(content, 2, server.Root());  // a new release number, the same bundles
    const RunOutcome run = Run(Url(), nullptr, 10);
    ASSERT_TRUE(run.completed);
    EXPECT_THAT(BundleRequests(), IsEmpty());
    EXPECT_EQ(RunTrace(1).back(), "启动完成 source=remote-update");
    EXPECT_EQ(StoredManifest(), RemoteManifestText());
}

TEST_F(Scenario, NewerPackagedReleaseClearsAnOlderCache) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"a_p", "b_p", "c_p", "d_p"}), 2, server.Root());
    ASSERT_TRUE(Run(Url()).completed);
    ASSERT_EQ(CachedBundles().size(), 4u);

    // The application itself was updated and ships release 3.
    const auto r3 = Changed(r1, {"a_p"}, "v3");
    WritePackaged(r3, 3);
    // The server offers release 3 as well. With equal versions the start reads the packaged folder
    // directly and leaves the cache empty once it has been cleared.
    Publish(r3, 3, server.Root());
    NewStart();
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    EXPECT_THAT(RunTrace(1), Contains("缓存决策=清理：localVersion=3 > cacheVersion=2"));
    EXPECT_TRUE(capture->Contains("本地包版本高于缓存版本，清理旧缓存。"));
    EXPECT_EQ(RunTrace(1).back(), "启动完成 source=StreamingAssets/no-hash");
    EXPECT_THAT(CachedBundles(), IsEmpty());
    EXPECT_EQ(StoredManifest(), "");
    EXPECT_EQ(Text("a_p/data.txt"), "content of a_p v3");
}

TEST_F(Scenario, CorruptPackagedBundleIsFetchedFromTheServer) {
    const auto content = SampleContent();
    WritePackaged(content, 1);
    Publish(content, 1, server.Root());
    // Only the file is overwritten; the packaged manifest still describes the original. The server
    // has the same release, so its c_p can stand in for the broken one.
    std::ofstream(Packaged() / "AssetBundles" / "c_p", std::ios::trunc) << "not a bundle";
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    // The fallback is logged as a warning and does not reach the user as an error, so no
    // confirmation is needed.
    EXPECT_THAT(run.errors, IsEmpty());
    EXPECT_THAT(BundleRequests(), ElementsAre("c_p"));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Warning, "本地资源包 c_p 加载失败：本地资源包加载失败：c_p 尝试从远端补包。"));
    EXPECT_EQ(Text("c_p/data.txt").substr(0, 15), "content of c_p ");
}

TEST_F(Scenario, ProgressStaysWithinTheBarAndSpeedsAreSane) {
    const uint64_t rate = 400000;
    // 300000 bytes at 400000 bytes a second take about 0.75 s, which leaves time to sample the
    // progress and speed while the transfer runs.
    PublishSlowBigBundle(300000, rate);
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    for (float f : run.fills) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    // Without this check a speed that stayed at 0 would pass the range test below.
    EXPECT_TRUE(std::any_of(run.speeds.begin(), run.speeds.end(), [](int64_t s) { return s > 0; }));
    for (int64_t s : run.speeds) {
        EXPECT_GE(s, 0);
        // The limit is four times the server's rate, 1600000 bytes a second. That leaves room for
        // uneven arrival while still catching a speed worked out from a wrong time span or byte
        // count.
        EXPECT_LE(s, static_cast<int64_t>(rate * 4));
    }
}

// Two slow downloads in flight at once, each as large as its manifest says: neither is
// compared with the other's size, so nothing disagrees.
TEST_F(Scenario, TwoDownloadsAtOnceAreEachMeasuredAgainstTheirOwnSize) {
    auto r1 = SampleContent();
    WritePackaged(r1, 1);
    auto r2 = Changed(r1, {"b_p", "d_p"});
    // The two sizes differ on purpose: if one transfer were held against the other's manifest
    // size, the mismatch warning checked below would appear.
    r2.PutAsset("b_p/big.bin", std::vector<uint8_t>(60000, 3));
    r2.PutAsset("d_p/big.bin", std::vector<uint8_t>(90000, 7));
    Publish(r2, 2, server.Root());
    auto slow = Rule(Android + "/AssetBundles/");
    slow.bytesPerSecond = 300000;
    server.SetFaults({slow});

    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    EXPECT_FALSE(capture->Contains(engine::LogLevel::Warning, "资源包大小与清单不符")) << "sizes all agree";
}

TEST_F(Scenario, ProgressUsesTheRealLengthWhenTheManifestSizeIsWrong) {
    PublishSlowBigBundle(100000, 200000);
    const auto manifestFile = server.Root() / (Base + "/Android/UpdateManifest.txt");
    UpdateManifestPtr manifest = ReadManifest(manifestFile.parent_path());
    ASSERT_TRUE(manifest);
    const int64_t real = static_cast<int64_t>(
        std::filesystem::file_size(server.Root() / (Base + "/Android/AssetBundles/d_p")));
    // Only Size is falsified. The hash stays right, so the download is still accepted and the run
    // can complete.
    manifest->Items->Get("d_p")->Size = 5;
    std::ofstream(manifestFile, std::ios::binary | std::ios::trunc) << UpdateManifestJson::Write(*manifest);

    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Warning,
                                  "[热更新诊断] 资源包大小与清单不符 name=d_p manifestSize=5 actualSize=" + std::to_string(real)));
    // The transfer is measured against its real length from its response on.
    const auto adopted = std::find(run.sizes.begin(), run.sizes.end(), real);
    ASSERT_NE(adopted, run.sizes.end());
    EXPECT_EQ(std::count(adopted, run.sizes.end(), 5), 0);
}

TEST_F(Scenario, SharedDependencyLoadsOnceWhileTheSecondJobWaits) {
    tools::ContentSource content;
    for (const char* name : {"a_p", "b_p", "z_p"}) content.PutAsset(std::string(name) + "/x.txt", {'x'});
    // Both bundles need z_p, so whichever job comes second finds its load under way. It has to
    // wait and then skip z_p as already loaded, rather than open the same bundle twice.
    content.FindBundle("a_p")->Dependencies = {"z_p"};
    content.FindBundle("b_p")->Dependencies = {"z_p"};
    WritePackaged(content, 1);
    Publish(content, 1, server.Root());
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    const auto trace = RunTrace(1);
    // The whole line is compared, with the size and hash taken from the packaged folder, so the
    // count of 1 covers just the local load of z_p.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "资源包请求 name=z_p attempt=1 mode=local-no-hash size=" +
                                                         std::to_string(std::filesystem::file_size(Packaged() / "AssetBundles/z_p")) +
                                                         " hash=" + ReadManifest(Packaged())->Items->Get("z_p")->Hash),
              1);
    EXPECT_THAT(trace, Contains("等待资源包 name=z_p reason=load-in-flight"));
    EXPECT_THAT(trace, Contains("跳过包 name=z_p reason=in-memory-already-loaded"));
    EXPECT_EQ(HUResources::Backup().size(), 3u);
}

TEST_F(Scenario, ThreeFailedDownloadsThenTheFourthIsRegistered) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"d_p"}), 2, server.Root());
    auto failing = Rule(Android + "/AssetBundles/d_p");
    failing.status = 500;
    server.SetFaults({failing});
    int waits = 0;
    auto confirm = [&] {
        // The first two confirmations leave the fault in place and the third lifts it. That makes
        // three failures and then a good fourth request, which gives the three errors and four
        // requests checked below.
        if (++waits == 3) server.SetFaults({});
        return true;
    };
    const RunOutcome run = Run(Url(), confirm);
    ASSERT_TRUE(run.completed);
    ASSERT_EQ(run.errors.size(), 3u);
    for (const auto& e : run.errors) EXPECT_TRUE(e.starts_with("资源 d_p 下载失败：")) << e;
    EXPECT_THAT(BundleRequests(), ElementsAre("d_p", "d_p", "d_p", "d_p"));
    EXPECT_EQ(Text("d_p/data.txt"), "content of d_p v2");
}

TEST_F(Scenario, FatalErrorEndsALoadThatKeepsFailing) {
    // b_p's packaged file is damaged and the server refuses it, so its load would retry
    // forever; c_p needs a bundle the packaged manifest lacks, which is fatal.
    tools::ContentSource content;
    for (const char* name : {"a_p", "b_p", "c_p"}) content.PutAsset(std::string(name) + "/x.txt", {'x'});
    content.FindBundle("c_p")->Dependencies = {"a_p"};
    WritePackaged(content, 1);
    auto local = ReadManifest(Packaged());
    local->Items->Remove("a_p");
    std::ofstream(Packaged() / "UpdateManifest.txt", std::ios::trunc) << UpdateManifestJson::Write(*local);
    std::ofstream(Packaged() / "AssetBundles" / "b_p", std::ios::trunc) << "damaged";
    // Release 0 is older than the packaged release 1, so the start takes the local route, where
    // c_p's dependency is looked up in the shortened packaged manifest.
    Publish(content, 0, server.Root());
    auto refused = Rule(Android + "/AssetBundles/b_p");
    refused.status = 503;
    server.SetFaults({refused});
    const RunOutcome run = Run(Url(), nullptr, 10);
    EXPECT_TRUE(run.ended) << "the run must not wait on a load that retries forever";
    EXPECT_FALSE(run.completed);
    // Contains and not ElementsAre, because b_p's failed downloads may be reported as well, before
    // or after the fatal error.
    EXPECT_THAT(run.errors, Contains("资源包 c_p 的依赖 a_p 不存在于本地清单中。"));
}

class NginxScenario : public BootScenario {
protected:
    NginxServer nginx;
};

// Runs the update against a real nginx instead of the embedded server. This test reads no request
// log; the cache holding exactly a_p and c_p shows which bundles were downloaded and stored.
TEST_F(NginxScenario, UpdateFromNginx) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    Publish(Changed(r1, {"a_p", "c_p"}), 2, nginx.WwwRoot());
    const RunOutcome run = Run(nginx.Url(Base));
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(RunTrace(1).back(), "启动完成 source=remote-update");
    EXPECT_THAT(CachedBundles(), UnorderedElementsAre("a_p", "c_p"));
    EXPECT_EQ(Text("c_p/data.txt"), "content of c_p v2");
}

}  // namespace
}  // namespace zorvan::test
