// Signed releases against the embedded update server: a packaged public key makes the boot
// refuse remote manifests whose signature is missing or wrong; without one nothing changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/codec/Base64.h"
#include "engine/content/BundleCache.h"
#include "src/hotupdate/HUResources.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/http/EmbeddedServer.h"
#include "tools/pack/ReleaseSigner.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Base has no leading slash because it is joined to the server's root folder; Android has one
// because it is matched against request lines.
const std::string Base = "download/vrkp/1.0.0";
const std::string Android = "/" + Base + "/Android";

fs::path Key(const std::string& name) { return fs::path(SIGNING_KEYS) / name; }

// Takes the bytes unchanged, so comparing a stored manifest with the published one is exact.
std::string FileText(const fs::path& file) {
    const auto bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Each test gets its own server and packaged folder. A test packages one release, publishes
// another under the server's root and boots against Url(); the requests the server recorded then
// show how far the boot went.
class SignedRelease : public BootScenario {
protected:
    std::string Url() const { return server.Url(Base); }
    fs::path ServerRelease() const { return server.Root() / (Base + "/Android"); }
    // Spelled out in full because the expected trace lines and errors quote this address, port
    // included.
    std::string ManifestUrl() const { return "http://127.0.0.1:" + std::to_string(server.Port()) + Android + "/UpdateManifest.txt"; }

    // Signing follows writing because it works on the finished folder, and it leaves
    // UpdateManifest.pub there, the file that turns the signature check on. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void PackageWithKey(const tools::ContentSource& content, int version) {
        WritePackaged(content, version);
        tools::ReleaseSigner(Key("rfc8032-1.pem")).Sign(Packaged());
        ASSERT_TRUE(fs::exists(Packaged() / "UpdateManifest.pub"));
    }
    // Replaces both the manifest and its signature, so calling it again with the default key also
    // repairs a spoiled release. With "other.pem" the signature is well formed but does not match
    // the packaged key.
    void PublishSigned(const tools::ContentSource& content, int version, const std::string& key = "rfc8032-1.pem") {
        Publish(content, version, server.Root());
        tools::ReleaseSigner(Key(key)).Sign(ServerRelease());
    }
    // Matches by prefix, so "AssetBundles/" counts the bundle downloads and
    // "UpdateManifest.txt.sig" leaves out requests for the manifest itself.
    std::vector<std::string> Requests(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& r : server.Server().Requests())
            if (r.starts_with("GET " + Android + "/" + prefix)) out.push_back(r);
        return out;
    }

    EmbeddedServer server;
};

TEST_F(SignedRelease, ASignedReleaseBootsAndIsStored) {
    const auto r1 = SampleContent();
    PackageWithKey(r1, 1);
    PublishSigned(Changed(r1, {"c_p"}), 2);
    const RunOutcome run = Run(Url());
    ASSERT_TRUE(run.completed);
    EXPECT_THAT(run.errors, IsEmpty());
    const auto trace = RunTrace(1);
    EXPECT_THAT(trace, Contains("远程清单需要签名 signature=" + ManifestUrl() + ".sig"));
    EXPECT_THAT(trace, Contains("远程清单签名有效 attempt=1"));
    EXPECT_EQ(trace.back(), "启动完成 source=remote-update");
    EXPECT_EQ(Requests("UpdateManifest.txt.sig").size(), 1u);
    // What is stored is the very text that was signed, not a rewritten form of it.
    EXPECT_EQ(StoredManifest(), FileText(ServerRelease() / "UpdateManifest.txt"));
}

TEST_F(SignedRelease, RefusedManifestsStoreNothingUntilTheServerIsRepaired) {
    const auto r1 = SampleContent();
    PackageWithKey(r1, 1);
    const auto r2 = Changed(r1, {"a_p", "d_p"});
    const fs::path manifest = ServerRelease() / "UpdateManifest.txt";
    const fs::path signature = ServerRelease() / "UpdateManifest.txt.sig";
    // Ends at the colon; each case adds its own reason. A missing signature has a different
    // message, which names the .sig address and leaves the detail after the colon open.
    const std::string invalid = "更新清单签名无效（" + ManifestUrl() + "）：";
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string error;
    } cases[] = {
        {"tampered manifest",
         [&] {
             // The changed text is still valid JSON of the same length, as both strings have 11
             // characters, so only the signature can give it away. The .sig file stays the one
             // made for version 2.
             std::string text = FileText(manifest);
             text.replace(text.find("\"Version\":2"), 11, "\"Version\":9");
             server.Write(Base + "/Android/UpdateManifest.txt", text);
         },
         invalid + "签名与清单内容或发布公钥不符"},
        {"signed by another key", [&] { PublishSigned(r2, 2, "other.pem"); }, invalid + "签名与清单内容或发布公钥不符"},
        {"missing signature", [&] { fs::remove(signature); }, "更新清单签名缺失（" + ManifestUrl() + ".sig）："},
        {"empty signature", [&] { server.Write(Base + "/Android/UpdateManifest.txt.sig", "\n"); }, invalid + "签名文件为空"},
        {"not base64", [&] { server.Write(Base + "/Android/UpdateManifest.txt.sig", "not*base64\n"); }, invalid + "签名不是 Base64"},
        {"short signature",
         [&] { server.Write(Base + "/Android/UpdateManifest.txt.sig", engine::codec::Base64::Encode(engine::codec::Bytes(63, 7))); },
         invalid + "签名长度 63 字节，应为 64 字节"},
    };
    // Every case begins from a good release and spoils one thing. Requests are cleared after that,
    // so the counts below cover this boot alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PublishSigned(r2, 2);
        c.spoil();
        server.Server().ClearRequests();
        NewStart();
        // The first refusal is confirmed and refused again; at the second the release is repaired.
        int confirmations = 0;
        // Called after each refusal. Attempts 1 and 2 are refused, the second call republishes,
        // and attempt 3 passes: two errors and three requests for the signature.
        auto confirm = [&] {
            if (++confirmations == 2) PublishSigned(r2, 2);
            return true;
        };
        const RunOutcome run = Run(Url(), confirm);
        ASSERT_TRUE(run.completed);
        ASSERT_EQ(run.errors.size(), 2u);
        for (const auto& error : run.errors) EXPECT_THAT(error, StartsWith(c.error));
        EXPECT_THAT(RunTrace(1), Contains("远程清单签名有效 attempt=3"));
        EXPECT_EQ(Requests("UpdateManifest.txt.sig").size(), 3u);
        // Two, because r2 differs from the packaged release in a_p and d_p only.
        EXPECT_EQ(Requests("AssetBundles/").size(), 2u);  // only after the repair
        // Start over with nothing stored, so the next case is again a first update.
        NewStart();
        AssetBundleUpdate::ClearCachedManifest();
        engine::BundleCache::Default().ClearAll();
    }
}

TEST_F(SignedRelease, ARefusedManifestLeavesTheStoredReleaseAsItWas) {
    const auto r1 = SampleContent();
    PackageWithKey(r1, 1);
    PublishSigned(Changed(r1, {"b_p"}), 2);
    ASSERT_TRUE(Run(Url()).completed);
    const std::string stored = StoredManifest();
    const auto cached = CachedBundles();
    // Without this, the comparison with the stored text below could pass on two empty strings.
    ASSERT_FALSE(stored.empty());

    PublishSigned(Changed(r1, {"b_p", "c_p"}, "v3"), 3, "other.pem");
    server.Server().ClearRequests();
    NewStart();
    // Started by hand instead of through Run, because with the retry declined the update does not
    // finish; the test steps only until the first error arrives.
    update = std::make_unique<AssetBundleUpdate>(Url(), Packaged().string());
    std::vector<std::string> errors;
    update->TryContinue = [] { return false; };  // the dialog stays up
    engine::StartTask(update->Start(nullptr, nullptr, [&](const std::string& e) { errors.push_back(e); }));
    ASSERT_TRUE(StepUntil([&] { return !errors.empty(); }, 10));
    EXPECT_THAT(errors[0], StartsWith("更新清单签名无效（"));
    EXPECT_EQ(StoredManifest(), stored);
    EXPECT_EQ(CachedBundles(), cached);
    EXPECT_THAT(Requests("AssetBundles/"), IsEmpty());
    EXPECT_TRUE(HUResources::Backup().empty());
}

TEST_F(SignedRelease, WithoutAPackagedKeyNothingIsCheckedOrFetchedBeyondToday) {
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    // Unsigned, and signed by some key: both boot, and the signature is never asked for.
    for (bool signedOnServer : {false, true}) {
        SCOPED_TRACE(signedOnServer);
        // The second pass publishes other content under a higher version because the first pass's
        // update is still stored, so this boot has something new to fetch too.
        if (signedOnServer) PublishSigned(Changed(r1, {"a_p"}, "s"), 3, "other.pem");
        else Publish(Changed(r1, {"a_p"}), 2, server.Root());
        server.Server().ClearRequests();
        NewStart();
        const RunOutcome run = Run(Url());
        ASSERT_TRUE(run.completed);
        EXPECT_THAT(run.errors, IsEmpty());
        EXPECT_THAT(Requests("UpdateManifest.txt.sig"), IsEmpty());
        EXPECT_THAT(RunTrace(1), Not(Contains(StartsWith("远程清单需要签名"))));
    }
}

TEST_F(SignedRelease, AMalformedPackagedKeyStopsTheBootWithItsReason) {
    const auto r1 = SampleContent();
    Publish(r1, 1, server.Root());
    const std::string keyPath = (Packaged() / "UpdateManifest.pub").string();
    // An empty key file is a malformed key, not an absent one, so it stops the boot rather than
    // turning the check off. The 40-character cut keeps the 26-character BEGIN line and a little
    // Base64 but loses the END line. The P-256 key is sound PEM of the wrong kind.
    const std::pair<std::string, std::string> cases[] = {
        {"", "no PEM block \"-----BEGIN PUBLIC KEY-----\""},
        {"not a key\n", "no PEM block"},
        {FileText(Key("rfc8032-1.pub")).substr(0, 40), "no PEM block"},
        {FileText(Key("rfc8032-1.pem")), "no PEM block"},  // the private key shipped by mistake
        {FileText(Key("p256.pub")), "not Ed25519"},
    };
    WritePackaged(r1, 1);
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(reason);
        // Overwrites the file keyPath names; the rest of the packaged release stays the same for
        // all cases.
        root.Write("packaged/UpdateManifest.pub", text);
        server.Server().ClearRequests();
        NewStart();
        const RunOutcome run = Run(Url(), nullptr, 10);
        // Ended but not completed: the boot gave up by itself, with one error and no retry.
        EXPECT_TRUE(run.ended);
        EXPECT_FALSE(run.completed);
        ASSERT_EQ(run.errors.size(), 1u);
        EXPECT_THAT(run.errors[0], StartsWith("发布公钥无效（" + keyPath + "）：Ed25519 public key: "));
        EXPECT_NE(run.errors[0].find(reason), std::string::npos) << run.errors[0];
        EXPECT_THAT(RunTrace(1), Contains("进入 fatalError error=" + run.errors[0]));
        // The key is read before anything is fetched, so a bad one costs no request at all.
        EXPECT_THAT(server.Server().Requests(), IsEmpty());
        EXPECT_EQ(StoredManifest(), "");
    }
}

}  // namespace
}  // namespace zorvan::test
