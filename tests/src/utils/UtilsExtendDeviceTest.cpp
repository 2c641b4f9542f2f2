// Device services through the bridge, and the performance classes.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/runtime/DesktopBridge.h"
#include "engine/runtime/DeviceInfo.h"
#include "engine/runtime/ToastNotice.h"
#include "src/utils/DevicePerformanceUtil.h"
#include "src/utils/UtilsExtendDevice.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan;
using namespace zorvan::UtilsExtend;

namespace {

// The bridge and the simulated device profile are global, so they are cleared on both sides of a
// test; otherwise a profile from the level table would still answer in a later test.
class DeviceTest : public test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        engine::AndroidBridge::SetCurrent(nullptr);
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        engine::AndroidBridge::SetCurrent(nullptr);
        engine::DeviceInfo::Simulate(std::nullopt);
    }
};

// Finds the notice by walking the persistent scene's root nodes, and gives null when no root
// carries one. The toast test relies on that null to show that nothing exists before the first
// step.
engine::ToastNotice* Shown() {
    for (engine::Node* n : engine::SceneManager::PersistentScene()->GetRootGameObjects())
        if (auto* t = n->GetComponent<engine::ToastNotice>()) return t;
    return nullptr;
}

}  // namespace

TEST_F(DeviceTest, ToastClipboardActivityAndSwitch) {
    EXPECT_TRUE(getActivity());
    engine::LogCapture log;
    ShowToast("保存成功", true);
    EXPECT_EQ(Shown(), nullptr);  // posted to the UI thread
    Step();
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->Text(), "保存成功");
    EXPECT_FLOAT_EQ(Shown()->Duration(), engine::DesktopBridge::ShortToastSeconds);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Toast: 保存成功"));

    CopyToClibord("ABC-123");
    EXPECT_EQ(engine::AndroidBridge::Current().ClipboardText(), "ABC-123");

    int mobile = 0, editor = 0;
    SwitchPlatformFunction([&] { ++mobile; }, [&] { ++editor; });
    // With no mobile function the call does nothing. It must not fall back to the editor function,
    // which is why the editor count is still 0.
    SwitchPlatformFunction({}, [&] { ++editor; });
    EXPECT_EQ(mobile, 1);
    EXPECT_EQ(editor, 0);
}

TEST_F(DeviceTest, PerformanceLevelTable) {
    using L = DevicePerformanceLevel;
    engine::LogCapture quiet;
    const struct {
        int processors, systemMB, graphicsMB, vendor;
        L level;
    } rows[] = {
        {8, 8192, 6144, 4318, L::High},  {8, 8192, 3072, 4318, L::Mid},  {16, 16384, 8192, 32902, L::Low},
        {4, 16384, 8192, 4318, L::Low},  {5, 4000, 2000, 0, L::Mid},     {5, 3999, 2000, 0, L::Low},
        {5, 8000, 1999, 0, L::Low},      {8, 8000, 6000, 0, L::High},    {8, 7999, 6000, 0, L::Mid},
        {8, 4000, 5999, 0, L::Mid},      {8, 3999, 6000, 0, L::Low},     {8, 0, 0, 0, L::Low},
    };
    // The rows sit on the edges of the levels. With 8 processors, 8000 MB and 6000 MB of graphics
    // memory give High, and one MB less of either gives Mid. With 5 processors, 4000 and 2000 give
    // Mid, and one MB less of either gives Low. Four processors or vendor 32902 give Low however
    // much memory there is.
    for (const auto& r : rows) {
        engine::DeviceInfo::Simulate(engine::DeviceProfile{r.processors, r.systemMB, r.graphicsMB, r.vendor});
        EXPECT_EQ(DevicePerformanceUtil::GetDevicePerformanceLevel(), r.level)
            << r.processors << " cpus, " << r.systemMB << " MB, " << r.graphicsMB << " MB vram, vendor " << r.vendor;
    }
    engine::LogCapture log;
    engine::DeviceInfo::Simulate(engine::DeviceProfile{8, 8192, 6144, 4318});
    DevicePerformanceUtil::GetDevicePerformanceLevel();
    // Compares the whole list, so one call must log exactly these two lines in this order. The
    // capture starts after the table loop, which keeps the lines of earlier rows out.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"CPU核心数:8", "显存:6144内存:8192"}));
}
