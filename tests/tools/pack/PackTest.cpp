#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/codec/Ed25519.h"
#include "engine/codec/Hash128.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/Bundle.h"
#include "engine/content/BundleWriter.h"
#include "engine/content/TextAsset.h"
#include "engine/runtime/AotMetadata.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/ManifestSignature.h"
#include "tests/support/TempDir.h"
#include "tools/pack/ContentSource.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string Text(const test::TempDir& dir, const std::string& relative) { return dir.Read(relative); }

std::vector<uint8_t> Bytes(const test::TempDir& dir, const std::string& relative) {
    const std::string text = dir.Read(relative);
    return {text.begin(), text.end()};
}

UpdateManifestPtr Manifest(const test::TempDir& dir, const std::string& folder) {
    UpdateManifestPtr m;
    std::string error;
    EXPECT_TRUE(AssetBundleUpdate::TryDeserializeManifest(dir.Read(folder + "/UpdateManifest.txt"), m, error)) << error;
    return m;
}

class Pack : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("content/bundles/common_p/Strings.txt", "ok=OK");
        dir.Write("content/bundles/ui_p/panel/Login.prefab", R"({"format":1,"root":{"name":"Login"}})");
        dir.Write("content/bundles.json", R"({"ui_p": ["common_p"]})");
        dir.Write("content/resources/Scenes/Boot.prefab", R"({"format":1,"root":{"name":"Boot"}})");
        dir.Write("content/aot/System.dll", "payload");
        dir.Write("overlay/bundles/ui_p/panel/Login.prefab", R"({"format":1,"root":{"name":"Login2"}})");
    }
    test::TempDir dir;
};

TEST_F(Pack, PackagedFolderHoldsBundlesManifestsAndResources) {
    const auto content = ReadContentFolders({dir / "content"});
    WriteRelease(content, 7, dir / "out");
    const fs::path out = dir / "out";
    auto m = Manifest(dir, "out");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Version, 7);
    ASSERT_EQ(m->ItemCount(), 2u);
    for (const char* name : {"common_p", "ui_p"}) {
        const auto item = m->Items->Get(name);
        ASSERT_TRUE(item) << name;
        const auto file = Bytes(dir, std::string("out/AssetBundles/") + name);
        EXPECT_EQ(item->Hash, engine::codec::Hash128::Compute(file).ToString());
        EXPECT_EQ(item->CRC, engine::BundleCrc(file));
        EXPECT_EQ(item->Size, static_cast<int64_t>(file.size()));
        EXPECT_TRUE(engine::Bundle::LoadFromFile((out / "AssetBundles" / name).string(), item->CRC)) << name;
    }
    auto common = engine::Bundle::LoadFromFile((out / "AssetBundles/common_p").string());
    EXPECT_THAT(common->AllAssetNames(), ElementsAre("common_p/strings.txt"));
    auto ui = engine::Bundle::LoadFromFile((out / "AssetBundles/ui_p").string());
    EXPECT_THAT(ui->AllAssetNames(), ElementsAre("ui_p/panel/login.prefab"));

    auto manifestBundle = engine::Bundle::LoadFromFile((out / "AssetBundles/AssetBundles").string());
    auto deps = manifestBundle->LoadAsset<engine::AssetBundleManifest>(engine::ManifestAssetName);
    ASSERT_TRUE(deps);
    EXPECT_THAT(deps->GetAllDependencies("ui_p"), ElementsAre("common_p"));

    EXPECT_EQ(Text(dir, "out/Resources/Scenes/Boot.prefab"), R"({"format":1,"root":{"name":"Boot"}})");
    const auto aot = Bytes(dir, "out/Resources/AOT/System.dll");
    engine::AotMetadata parsed;
    ASSERT_EQ(engine::ReadAotMetadata(aot, parsed), engine::MetadataLoadResult::OK);
    EXPECT_EQ(parsed.AssemblyName, "System.dll");
    EXPECT_EQ(std::string(parsed.Payload.begin(), parsed.Payload.end()), "payload");
}

TEST_F(Pack, OverlayChangesOnlyTheBundlesItTouchesAndServerTreeHasTheReleasePath) {
    WriteRelease(ReadContentFolders({dir / "content"}), 1, dir / "one");
    WriteRelease(ReadContentFolders({dir / "content", dir / "overlay"}), 2, dir / "srv", ReleaseLayout{"1.2.3"});
    const fs::path android = dir / "srv/download/vrkp/1.2.3/Android";
    auto one = Manifest(dir, "one");
    auto two = Manifest(dir, "srv/download/vrkp/1.2.3/Android");
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(two->Items->Get("common_p")->HasSameHash(one->Items->Get("common_p").get()));
    EXPECT_FALSE(two->Items->Get("ui_p")->HasSameHash(one->Items->Get("ui_p").get()));
    EXPECT_TRUE(fs::exists(android / "AssetBundles/AssetBundles"));
    EXPECT_FALSE(fs::exists(android / "Resources")) << "packaged resources stay out of the server tree";
    // Packing the same content again gives the same bytes.
    WriteRelease(ReadContentFolders({dir / "content"}), 1, dir / "again");
    EXPECT_EQ(Text(dir, "again/UpdateManifest.txt"), Text(dir, "one/UpdateManifest.txt"));
}

TEST_F(Pack, RefusesContentItCannotPackSafely) {
    struct Case {
        std::string file;
        std::string bytes;
    };
    const Case cases[] = {
        {"bundles.json", R"({"ui_p": ["missing_p"]})"},           // dependency on no bundle
        {"bundles.json", R"({"nope_p": []})"},                    // dependencies of no bundle
        {"bundles.json", R"({"ui_p": "common_p"})"},              // not a list
        {"bundles.json", "{"},                                    // not JSON
        {"bundles/AssetBundles/x.txt", "x"},                      // the manifest bundle's name
        {"bundles/a..b\x01/x.txt", "x"},                          // a control character in a name
        {"bundles/my bundle/x.txt", "x"},                         // a space: names are URL segments
    };
    for (const auto& c : cases) {
        test::TempDir case_dir;
        case_dir.Write("c/bundles/common_p/a.txt", "a");
        case_dir.Write("c/bundles/ui_p/b.txt", "b");
        case_dir.Write("c/" + c.file, c.bytes);
        EXPECT_ANY_THROW(WriteRelease(ReadContentFolders({case_dir / "c"}), 1, case_dir / "out")) << c.file << c.bytes;
        EXPECT_FALSE(fs::exists(case_dir / "out/UpdateManifest.txt")) << c.file;
    }
    EXPECT_THROW(ReadContentFolders({dir / "absent"}), std::invalid_argument);
    EXPECT_THROW(ReleaseFolder(dir / "x", ReleaseLayout{"../up"}), std::invalid_argument);
    ContentSource content;
    EXPECT_THROW(content.PutAsset("no-bundle-folder", {}), std::invalid_argument);
    EXPECT_THROW(content.PutAsset("ui_p/../x", {}), std::invalid_argument);
}

TEST_F(Pack, CommandLine) {
    const std::string cli = ZORVAN_CLI;
    dir.Write("built.so", "LIBRARY");
    const std::string ok = cli + " pack " + (dir / "content").string() + " " + (dir / "cli").string() +
                           " --version 3 --overlay " + (dir / "overlay").string() + " --file scripts_p/Assembly-CSharp.bytes=" +
                           (dir / "built.so").string() + " > /dev/null";
    ASSERT_EQ(std::system(ok.c_str()), 0);
    auto m = Manifest(dir, "cli");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Version, 3);
    auto scripts = engine::Bundle::LoadFromFile((dir / "cli/AssetBundles/scripts_p").string());
    ASSERT_TRUE(scripts);
    auto dll = scripts->LoadAsset<engine::TextAsset>("Assembly-CSharp");
    ASSERT_TRUE(dll);
    EXPECT_EQ(dll->Text(), "LIBRARY");
    for (const std::string& args : {std::string(" pack"), " pack " + (dir / "content").string() + " x --version nope",
                                    " pack " + (dir / "content").string() + " x --version 1 --file bad"})
        EXPECT_NE(std::system((cli + args + " > /dev/null 2>&1").c_str()), 0) << args;
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Pack, SignKeyWritesAVerifiableSignatureAndThePublicKey) {
    const std::string cli = ZORVAN_CLI;
    const fs::path keys = SIGNING_KEYS;
    const std::string pack = cli + " pack " + (dir / "content").string() + " " + (dir / "srv").string() +
                             " --version 4 --server 1.0.0 --sign-key ";
    ASSERT_EQ(std::system((pack + (keys / "other.pem").string() + " > /dev/null").c_str()), 0);
    const std::string release = "srv/download/vrkp/1.0.0/Android/";
    EXPECT_EQ(Text(dir, release + "UpdateManifest.pub"), FileText(keys / "other.pub"));
    const auto pub = engine::codec::Ed25519::PublicKey::FromPem(FileText(keys / "other.pub"));
    const std::string manifest = Text(dir, release + "UpdateManifest.txt");
    const std::string signature = Text(dir, release + "UpdateManifest.txt.sig");
    EXPECT_EQ(signature.size(), 89u);  // 88 Base64 digits and a line break
    EXPECT_EQ(ManifestSignature::Problem(pub, manifest, signature), "");
    EXPECT_NE(ManifestSignature::Problem(pub, manifest + " ", signature), "");
    // A packaged folder signed with the same key carries the key the boot checks with.
    ASSERT_EQ(std::system((cli + " pack " + (dir / "content").string() + " " + (dir / "pkg").string() +
                           " --version 4 --sign-key " + (keys / "other.pem").string() + " > /dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(Text(dir, "pkg/UpdateManifest.pub"), FileText(keys / "other.pub"));

    // Keys that cannot sign are refused, with the reason on stderr.
    dir.Write("empty.pem", "");
    const std::pair<std::string, std::string> bad[] = {
        {(keys / "other.pub").string(), "no PEM block \"-----BEGIN PRIVATE KEY-----\""},
        {(dir / "empty.pem").string(), "no PEM block"},
        {(dir / "missing.pem").string(), "cannot read"},
        {"/dev/zero", "larger than 16384 bytes"},
    };
    const std::string badPack = cli + " pack " + (dir / "content").string() + " " + (dir / "srv-bad").string() +
                                " --version 4 --server 1.0.0 --sign-key ";
    for (const auto& [key, reason] : bad) {
        const std::string errors = (dir / "errors.txt").string();
        EXPECT_NE(std::system((badPack + key + " > /dev/null 2> " + errors).c_str()), 0) << key;
        EXPECT_NE(FileText(errors).find(reason), std::string::npos) << key << ": " << FileText(errors);
    }
    EXPECT_FALSE(fs::exists(dir / "srv-bad")) << "nothing is written before the key is known good";
}

// Runs the tool; its exit status, with stdout and stderr in `output`.
int RunCli(const test::TempDir& dir, const std::string& args, std::string* output = nullptr) {
    const std::string command = std::string(ZORVAN_CLI) + args + " > " + (dir / "cli.log").string() + " 2>&1";
    const int status = std::system(command.c_str());
    if (output) *output = dir.Read("cli.log");
    return status;
}

TEST_F(Pack, CommandLineRefusesWhatWouldMakeAUselessRelease) {
    dir.Write("empty/resources/readme.txt", "no bundles here");
    const std::string content = " " + (dir / "content").string() + " " + (dir / "out").string();
    const struct {
        std::string args;
        std::string error;
    } cases[] = {
        {" pack " + (dir / "empty").string() + " " + (dir / "out").string() + " --version 1", "holds no bundles"},
        {" pack" + content + " --version -1", "--version must be 0 or more"},
        {" pack" + content + " --version 1 --file \"my bundle/a.bytes=" + (dir / "content/aot/System.dll").string() + "\"",
         "contains a space"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_NE(RunCli(dir, c.args, &output), 0) << c.args;
        EXPECT_THAT(output, ::testing::HasSubstr(c.error)) << c.args;
        EXPECT_FALSE(fs::exists(dir / "out/UpdateManifest.txt")) << c.args;
    }
}

TEST_F(Pack, CommandLineCleansWhatAnEarlierPackLeft) {
    dir.Write("content/bundles/old_p/x.txt", "x");
    const std::string args = " pack " + (dir / "content").string() + " " + (dir / "out").string();
    ASSERT_EQ(RunCli(dir, args + " --version 1"), 0);
    ASSERT_EQ(RunCli(dir, args + " --version 1 --server 1.0.0"), 0);
    ASSERT_TRUE(fs::exists(dir / "out/AssetBundles/old_p"));
    fs::remove_all(dir / "content/bundles/old_p");
    dir.Write("out/AssetBundles/ui_p.tmp-pack", "half a bundle of an interrupted pack");

    std::string output;
    ASSERT_EQ(RunCli(dir, args + " --version 2", &output), 0) << output;
    EXPECT_FALSE(fs::exists(dir / "out/AssetBundles/old_p"));
    EXPECT_FALSE(fs::exists(dir / "out/AssetBundles/ui_p.tmp-pack"));
    EXPECT_THAT(output, ::testing::HasSubstr("removed " + (dir / "out/AssetBundles/old_p").string()));
    EXPECT_TRUE(fs::exists(dir / "out/AssetBundles/ui_p"));
    EXPECT_TRUE(fs::exists(dir / "out/AssetBundles/AssetBundles"));

    // A server tree may be read by clients holding the previous manifest: named, not removed.
    ASSERT_EQ(RunCli(dir, args + " --version 2 --server 1.0.0", &output), 0) << output;
    const fs::path served = dir / "out/download/vrkp/1.0.0/Android/AssetBundles/old_p";
    EXPECT_TRUE(fs::exists(served));
    EXPECT_THAT(output, ::testing::HasSubstr("warning: " + served.string() + " is not part of this release"));
}

}  // namespace
}  // namespace zorvan::tools
