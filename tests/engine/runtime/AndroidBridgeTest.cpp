// The desktop side of the Android bridge and the device's graphics adapter as sysfs shows it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/runtime/DesktopBridge.h"
#include "engine/runtime/DeviceInfo.h"
#include "engine/runtime/ToastNotice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;

namespace {

// Runs a live player for each test, since jobs and toasts only make progress when Step() runs a
// frame. The bridge member is the fixture's own instance, separate from the one
// AndroidBridge::Current() hands out.
class DesktopBridgeTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
    void TearDown() override {
        // The time scale is static and outlives the fixture, and the toast test leaves it at 0.
        // Without this line, later tests in the same process would start with scaled time frozen.
        Time::SetTimeScale(1);
        PlayerFixture::TearDown();
    }
    DesktopBridge bridge;
};

// A missing file gives an empty string, because both iterators are then at the end; a comparison
// with the expected text fails instead of throwing.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks only at the root nodes of the persistent scene and returns the first with a ToastNotice,
// or null once it has gone. The component decides, not the node's name.
Node* ShownToast() {
    for (Node* n : SceneManager::PersistentScene()->GetRootGameObjects())
        if (n->GetComponent<ToastNotice>()) return n;
    return nullptr;
}

// Puts dir first on the PATH for the test's duration.
class PathPrefix {
public:
    // The value is copied into a string because the pointer from getenv may stop being valid when
    // setenv changes the same variable.
    explicit PathPrefix(const std::filesystem::path& dir) : old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", (dir.string() + ":" + old).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", old.c_str(), 1); }

private:
    std::string old;
};

}  // namespace

TEST_F(DesktopBridgeTest, UiThreadJobsRunAtTheNextFrame) {
    const JavaObject activity = bridge.CurrentActivity();
    ASSERT_TRUE(activity);
    EXPECT_TRUE(bridge.ApplicationContext(activity));
    EXPECT_FALSE(bridge.ApplicationContext(JavaObject{}));
    std::vector<int> ran;
    // Frame order matters here: a job posted from inside a running job waits for the frame after,
    // so the first Step gives {1} and the second {1, 2}. The lambdas hold references to locals,
    // which stay alive through both steps.
    bridge.RunOnUiThread(activity, [&] {
        ran.push_back(1);
        bridge.RunOnUiThread(activity, [&] { ran.push_back(2); });
    });
    // A job posted with a null activity is dropped, so 99 turns up in neither frame below.
    bridge.RunOnUiThread(JavaObject{}, [&] { ran.push_back(99); });
    EXPECT_TRUE(ran.empty());
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(DesktopBridgeTest, AToastIsALoggedOverlayNoticeForItsRealDuration) {
    const struct {
        ToastLength length;
        float seconds;
    } rows[] = {{ToastLength::Short, 2.0f}, {ToastLength::Long, 3.5f}};
    for (const auto& r : rows) {
        LogCapture log;
        Time::SetTimeScale(0);  // a paused game still shows and hides toasts
        bridge.ShowToast(bridge.ApplicationContext(bridge.CurrentActivity()), "已复制", r.length);
        EXPECT_TRUE(log.Contains(LogLevel::Info, "Toast: 已复制"));
        // The second row relies on the first toast being gone by now, since the search returns
        // whichever notice it meets first.
        Node* toast = ShownToast();
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->Name(), DesktopBridge::ToastNodeName);
        auto* canvas = toast->GetComponent<Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->GetRenderMode(), RenderMode::ScreenSpaceOverlay);
        EXPECT_EQ(toast->Find("Notice")->GetComponent<zorvan::engine::Text>()->GetText(), "已复制");
        EXPECT_FLOAT_EQ(toast->GetComponent<ToastNotice>()->Duration(), r.seconds);
        // Checks one frame either side of the limit, so rounding of 0.1 cannot decide the result.
        // Short: 20 frames, still there after 19 (1.9 s), gone after 21 (2.1 s). Long: 35 frames,
        // there after 34 (3.4 s), gone after 36 (3.6 s).
        const int frames = static_cast<int>(r.seconds * 10);
        Step(frames - 1, 0.1);
        EXPECT_NE(toast->GetComponent<ToastNotice>(), nullptr);
        Step(2, 0.1);
        // Searches again instead of using the toast pointer, whose node may have been destroyed by
        // now.
        EXPECT_EQ(ShownToast(), nullptr);
    }
}

TEST_F(DesktopBridgeTest, ClipboardKeepsTheTextAndFeedsTheSystemTool) {
    zorvan::test::TempDir dir;
    {
        std::ofstream tool(dir.Path() / "xclip");
        tool << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\ncat > \"$(dirname \"$0\")/got.tmp\"\n"
                "mv \"$(dirname \"$0\")/got.tmp\" \"$(dirname \"$0\")/got.txt\"\n";
    }
    chmod((dir.Path() / "xclip").c_str(), 0700);
    // Declared after dir, so the old PATH is back before the directory is removed. Being first on
    // the PATH, the script wins over an installed xclip.
    PathPrefix path(dir.Path());
    EXPECT_EQ(DesktopBridge::FindClipboardTool(), (dir.Path() / "xclip").string());

    // Full of characters a shell would expand or split on; the tool must receive them byte for
    // byte.
    const std::string line = "邀请码 $(rm -rf /) ; `id` 'q\"";
    bridge.SetClipboardText(line);
    EXPECT_EQ(bridge.ClipboardText(), line);
    // The tool may still be running when the setter returns, so poll for its output. After 10
    // seconds the loop gives up, and the comparison below fails on an empty string instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(dir.Path() / "got.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ReadAll(dir.Path() / "got.txt"), line);
    // The newline comes from echo in the script; the clipboard text above passes through cat and
    // gains none.
    EXPECT_EQ(ReadAll(dir.Path() / "args.txt"), "-selection clipboard\n");
}

TEST_F(DesktopBridgeTest, TheProcessWideBridgeIsReplaceable) {
    AndroidBridge& desktop = AndroidBridge::Current();
    EXPECT_NE(dynamic_cast<DesktopBridge*>(&desktop), nullptr);
    // Setting null brings the desktop bridge back, so Current() can still be dereferenced
    // afterwards.
    AndroidBridge::SetCurrent(nullptr);
    EXPECT_NE(dynamic_cast<DesktopBridge*>(&AndroidBridge::Current()), nullptr);
}

TEST(DeviceInfoTest, GraphicsAdapterFromSysfs) {
    zorvan::test::TempDir dir;
    // Builds one fake adapter directory. A null vendor or vram leaves that file out, and each
    // temporary stream closes at its semicolon, so the data is on disk before the next read.
    auto card = [&](const std::string& name, const char* vendor, const char* vram) {
        std::filesystem::create_directories(dir.Path() / name / "device");
        if (vendor) std::ofstream(dir.Path() / name / "device" / "vendor") << vendor;
        if (vram) std::ofstream(dir.Path() / name / "device" / "mem_info_vram_total") << vram;
    };
    EXPECT_EQ(DeviceInfo::ReadGraphicsAdapter(dir.Path() / "missing").VendorId, 0);
    card("card0", "0x8086\n", nullptr);
    // A connector entry, not an adapter: its large memory figure must not make it win. The vendor
    // read is card0's, 0x8086 = 32902, and with no memory file the size is 0.
    card("card0-HDMI-A-1", "0x1002\n", "99999999999\n");
    auto intel = DeviceInfo::ReadGraphicsAdapter(dir.Path());
    EXPECT_EQ(intel.VendorId, 32902);
    EXPECT_EQ(intel.MemoryMB, 0);
    card("card1", "0x1002\n", "8589934592\n");
    // More memory than card1, but the vendor cannot be parsed, so it must lose; card3 has a good
    // vendor and unreadable memory. That leaves card1, with 8589934592 / 1048576 = 8192 MB.
    card("card2", "0xZZZZ\n", "17179869184\n");
    card("card3", "0x10de", "not a number");
    auto amd = DeviceInfo::ReadGraphicsAdapter(dir.Path());
    EXPECT_EQ(amd.VendorId, 0x1002);
    EXPECT_EQ(amd.MemoryMB, 8192);

    DeviceInfo::Simulate(DeviceProfile{8, 8192, 6144, 4318});
    EXPECT_EQ(DeviceInfo::ProcessorCount(), 8);
    EXPECT_EQ(DeviceInfo::GraphicsMemorySize(), 6144);
    EXPECT_EQ(DeviceInfo::GraphicsDeviceVendorId(), 4318);
    // An empty profile returns to the real machine, whose figures vary, so only lower bounds are
    // checked.
    DeviceInfo::Simulate(std::nullopt);
    EXPECT_GE(DeviceInfo::ProcessorCount(), 1);
    EXPECT_GT(DeviceInfo::SystemMemorySize(), 0);
}
