/*
 * Checks the process-wide Application settings, the playing state and notifications tied to a
 * running player, and the machine figures from DeviceInfo. Both classes keep static state, so the
 * fixtures put it back after each test. Tests that need frames use a second fixture built on
 * PlayerFixture, where a quit is requested first and takes effect as the player steps.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/runtime/Application.h"
#include "engine/runtime/DeviceInfo.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    // Runs even when a check in the test fails, so changed paths or a simulated device cannot leak
    // into the next test.
    void TearDown() override {
        Application::Reset();
        DeviceInfo::Simulate(std::nullopt);
    }
};

}  // namespace

TEST_F(ApplicationTest, PlatformIsTheDesktopPlayer) {
    // Pins the numeric value as well as the name, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(Application::Platform()), 2);
    EXPECT_EQ(Application::PlatformName(), "LinuxPlayer");
    EXPECT_FALSE(Application::Version().empty());
}

TEST_F(ApplicationTest, PathsDefaultSensiblyAndCanBeSet) {
    EXPECT_TRUE(Application::PackagedContentPath().ends_with("/content"));
    EXPECT_FALSE(Application::DataPath().empty());
    Application::SetDataPath("/tmp/x");
    Application::SetPackagedContentPath("/tmp/y");
    Application::SetVersion("1.2.3");
    EXPECT_EQ(Application::DataPath(), "/tmp/x");
    EXPECT_EQ(Application::PackagedContentPath(), "/tmp/y");
    EXPECT_EQ(Application::Version(), "1.2.3");
    Application::Reset();
    // Compares against the value set above, not a fixed default, so the test does not depend on
    // the build's version.
    EXPECT_NE(Application::Version(), "1.2.3");
}

class ApplicationPlaying : public zorvan::test::PlayerFixture {
protected:
    void TearDown() override {
        // The player shuts down first, while the Application state it ran with is still in place;
        // only then is that state reset.
        PlayerFixture::TearDown();
        Application::Reset();
    }
};

TEST_F(ApplicationPlaying, QuitStopsThePlayerAfterTheCurrentFrame) {
    EXPECT_FALSE(Application::IsPlaying());
    StartPlayer();
    Step();
    EXPECT_TRUE(Application::IsPlaying());
    Application::Quit();
    EXPECT_TRUE(Application::QuitRequested());
    // Quit only records a request. The player counts as playing until the next Step has run.
    EXPECT_TRUE(Application::IsPlaying());
    Step();
    EXPECT_FALSE(Application::IsPlaying());
}

TEST_F(ApplicationPlaying, NotificationsReachHandlersOutsideComponents) {
    std::vector<bool> focus;
    int quits = 0;
    // The handlers hold references to locals of this test, so they must not be raised after it
    // returns.
    Application::FocusChanged().Add([&](bool f) { focus.push_back(f); });
    Application::Quitting().Add([&] { ++quits; });
    StartPlayer();
    player->SendApplicationFocus(false);
    player->SendApplicationFocus(true);
    Application::Quit();
    // Two steps are asked for although the quit lands in the first; the count of 1 below shows
    // that Quitting is not raised again.
    Step(2);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationTest, DeviceFiguresComeFromTheSystemUnlessSimulated) {
    EXPECT_EQ(DeviceInfo::ProcessorCount(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GT(DeviceInfo::SystemMemorySize(), 0);
    EXPECT_EQ(DeviceInfo::GraphicsMemorySize(), 0);
    EXPECT_EQ(DeviceInfo::GraphicsDeviceVendorId(), 0);
    // The fields are processor count, system memory, graphics memory and vendor id, in that order;
    // all are plain integers, so swapped values would still compile.
    DeviceInfo::Simulate(DeviceProfile{8, 8192, 6144, 32902});
    EXPECT_EQ(DeviceInfo::ProcessorCount(), 8);
    EXPECT_EQ(DeviceInfo::SystemMemorySize(), 8192);
    EXPECT_EQ(DeviceInfo::GraphicsMemorySize(), 6144);
    EXPECT_EQ(DeviceInfo::GraphicsDeviceVendorId(), 32902);
}
