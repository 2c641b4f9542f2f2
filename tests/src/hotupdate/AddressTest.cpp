/*
 * Pins down how the updater and the loader build and classify addresses. AssetBundleUpdate
 * normalises the server address once in its constructor and derives its remote and local paths
 * from the result. The static helpers are checked by themselves: joining two parts with one slash,
 * recognising http addresses and turning a value into a path that can be opened as a file.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "src/hotupdate/AssetBundleLoader.h"
#include "src/hotupdate/AssetBundleUpdate.h"

namespace zorvan {
namespace {

TEST(Addresses, RemoteAddressGetsSchemeAndLosesTrailingSlashes) {
    struct Case {
        const char* given;
        const char* remote;
    };
    const Case cases[] = {
        {"cdn.example/download/vrkp/1.0/", "http://cdn.example/download/vrkp/1.0"},
        {"  host:8080//  ", "http://host:8080"},
        {"HTTPS://Host/x", "HTTPS://Host/x"},
        {"http://h", "http://h"},
    };
    for (const auto& c : cases) {
        AssetBundleUpdate u(c.given, "/pkg/");
        EXPECT_EQ(u.RemoteAddress, c.remote) << c.given;
        EXPECT_EQ(u.RemoteAssetAddress, std::string(c.remote) + "/Android");
        EXPECT_EQ(u.RemoteAssetBundle, std::string(c.remote) + "/Android/AssetBundles/");
        EXPECT_EQ(u.RemoteAssetBundleConfig, std::string(c.remote) + "/Android/UpdateManifest.txt");
        // The local folder was given as "/pkg/", and its slash is not doubled.
        EXPECT_EQ(u.LocalUpdateManifest, "/pkg/UpdateManifest.txt");
    }
    for (const char* blank : {"", "   ", "\t\n"})
        EXPECT_THROW(AssetBundleUpdate(blank, "/pkg"), std::invalid_argument) << blank;
}

TEST(Addresses, CombineUrlAlwaysJoinsWithOneSlash) {
    EXPECT_EQ(AssetBundleUpdate::CombineUrl("", "x"), "x");
    EXPECT_EQ(AssetBundleUpdate::CombineUrl("", ""), "");
    EXPECT_EQ(AssetBundleUpdate::CombineUrl("a", ""), "a");
    // Slashes of both kinds are trimmed only where the parts meet; the one ending the second part
    // stays. An empty part adds no slash at all.
    EXPECT_EQ(AssetBundleUpdate::CombineUrl("a/\\", "\\/b/"), "a/b/");
    EXPECT_EQ(AssetBundleUpdate::CombineUrl("C:\\x", "y"), "C:\\x/y");
    EXPECT_TRUE(AssetBundleUpdate::IsHttpUrl("hTTp://x"));
    EXPECT_FALSE(AssetBundleUpdate::IsHttpUrl("ftp://x"));
    EXPECT_FALSE(AssetBundleUpdate::IsHttpUrl(""));
}

TEST(Addresses, CombinePathOrUrl) {
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("http://h/a/", "/b"), "http://h/a/b");
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("file:///p\\", "\\b"), "file:///p/b");
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("/pkg/AssetBundles", "ui_p"), "/pkg/AssetBundles/ui_p");
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("/pkg/AssetBundles/", "ui_p"), "/pkg/AssetBundles/ui_p");
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("", ""), "");
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("", "n"), "n");
    EXPECT_EQ(AssetBundleLoader::CombinePathOrUrl("r", ""), "r");
}

TEST(Addresses, RemoteAndDirectFileAddresses) {
    EXPECT_TRUE(AssetBundleLoader::IsRemoteUrl("HTTP://x"));
    EXPECT_TRUE(AssetBundleLoader::IsRemoteUrl("https://x"));
    EXPECT_FALSE(AssetBundleLoader::IsRemoteUrl("file:///x"));
    EXPECT_FALSE(AssetBundleLoader::IsRemoteUrl(""));
    struct Case {
        const char* value;
        bool direct;
        const char* path;
    };
    // A file address loses its scheme and an optional localhost, and is percent-decoded: "a%20b"
    // becomes "a b". Other schemes are refused, jar: included, while plain paths pass unchanged,
    // relative ones too.
    const Case cases[] = {
        {"", false, ""},
        {"http://h/x", false, ""},
        {"jar:file:///app.apk!/assets/x", false, ""},
        {"JAR:x", false, ""},
        {"ftp://h/x", false, ""},
        {"file:///data/pkg/x", true, "/data/pkg/x"},
        {"FILE:///data/a%20b", true, "/data/a b"},
        {"file://localhost/data/x", true, "/data/x"},
        {"file://", false, ""},
        {"/data/pkg/x", true, "/data/pkg/x"},
        {"relative/x", true, "relative/x"},
    };
    for (const auto& c : cases) {
        // The marker shows that a refusal also clears the output instead of leaving the old value.
        std::string path = "unchanged";
        EXPECT_EQ(AssetBundleLoader::TryGetDirectFilePath(c.value, path), c.direct) << c.value;
        EXPECT_EQ(path, c.path) << c.value;
    }
}

}  // namespace
}  // namespace zorvan
