/*
 * Loads files from a temporary content folder and checks which paths find a resource, which are
 * refused, and what is logged on failure. The content path is global state, so the fixture sets it
 * before a test and resets the application after it.
 */
#include <gtest/gtest.h>

#include "engine/content/Prefab.h"
#include "engine/content/Resources.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/runtime/Application.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { Application::SetPackagedContentPath(dir.Path().string()); }
    void TearDown() override { Application::Reset(); }
    zorvan::test::TempDir dir;
};

}  // namespace

TEST_F(ResourcesTest, FilesAreFoundByPathWithOrWithoutExtension) {
    dir.Write("Resources/AOT/System.dll", "meta");
    // No file is called exactly "Core.dll", so that request has to match by stem. Both this file
    // and the .txt one fit, and .bytes must win.
    dir.Write("Resources/AOT/Core.dll.bytes", "core");
    dir.Write("Resources/AOT/Core.dll.txt", "not this one");
    auto exact = Resources::Load<TextAsset>("AOT/System.dll");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->Text(), "meta");
    EXPECT_EQ(exact->Name(), "System");
    auto stem = Resources::Load<TextAsset>("AOT/Core.dll");
    ASSERT_TRUE(stem);
    EXPECT_EQ(stem->Text(), "core");
    EXPECT_FALSE(Resources::Load<TextAsset>("AOT/Missing.dll"));
    EXPECT_FALSE(Resources::Load<TextAsset>("AOT")) << "a folder is no resource";
}

TEST_F(ResourcesTest, PathsOutsideTheFolderAndUndecodableFilesGiveNull) {
    // The file really exists one level above the Resources folder, so a null result for
    // "../secret.txt" comes from the path check and not from a missing file.
    dir.Write("secret.txt", "outside");
    dir.Write("Resources/bad.prefab", "{");
    LogCapture log;
    // The explicit length keeps the embedded zero byte; built from the literal alone, the string
    // would end at "x".
    for (const std::string& path : std::vector<std::string>{"../secret.txt", "/etc/passwd", "a\\b", std::string("x\0y", 3), ""})
        EXPECT_FALSE(Resources::Load<TextAsset>(path)) << path;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "resource path rejected: asset path \"../secret.txt\" has a relative segment"));
    EXPECT_FALSE(Resources::Load<Prefab>("bad"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot load resource \"bad\": prefab: not valid JSON"));
}
