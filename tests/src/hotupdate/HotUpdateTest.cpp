// The boot driver: its screen arithmetic, its start-up checks, and whole boots of the demo
// content through the boot scene against the embedded update server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "demo/config/GameServerConfig.h"
#include "demo/logic/DemoGame.h"
#include "demo/server/GameServer.h"
#include "engine/content/Prefab.h"
#include "engine/controls/Button.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/runtime/Application.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/hotupdate/BootProgress.h"
#include "src/hotupdate/HUResources.h"
#include "src/hotupdate/HotUpdate.h"
#include "src/hotupdate/config/AOTDefine.h"
#include "src/hotupdate/config/Const.h"
#include "src/net/NetSettings.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/http/EmbeddedServer.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;
using ::testing::StartsWith;

using U = AssetBundleUpdate;

// The cases sit on the unit boundaries: 1023 is still bytes and 1024 is 1k, while 1048575, one
// byte short of a megabyte, shows 1023k. The value 5 * 1048576 + 1048575 is one byte short of 6m
// and shows 5m, so nothing is rounded up. A negative speed keeps the byte unit.
TEST(BootScreen, FormatSpeedTruncatesToTheUnit) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0b/s"},       {1023, "1023b/s"},    {1024, "1k/s"},           {1048575, "1023k/s"},
        {1048576, "1m/s"}, {5 * 1048576 + 1048575, "5m/s"}, {-5, "-5b/s"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(HotUpdate::FormatSpeed(value), text) << value;
}

// The fill is (completed + received / expected) / total. With 3 of 10 items done and 50 of 100
// bytes received it is (3 + 0.5) / 10 = 0.35. The byte share stops at 1, so 300 of 100 bytes gives
// 0.4, and the completed count is held between 0 and the total.
TEST(BootScreen, ProgressArithmetic) {
    struct Case {
        int completed, total;
        bool track;
        int64_t expected, received, speed;
        const char* status;
        float fill;
        const char* text;
    };
    // The rows also fix the text. An empty status falls back to 处理中, the (n/m) counter needs a
    // positive total, and the speed is appended only when it is not 0 and transfers are tracked.
    // Once a tracked item has all its bytes, the status gives way to 资源处理中, because what remains
    // is no longer a download.
    const Case cases[] = {
        {0, 0, false, 0, 0, 0, "", 0.0f, "处理中"},
        {0, 0, false, 0, 0, 0, "读取更新配置", 0.0f, "读取更新配置"},
        {3, 10, true, 100, 50, 0, "下载远程资源", 0.35f, "(3/10)下载远程资源"},
        {3, 10, true, 100, 50, 2048, "下载远程资源", 0.35f, "(3/10)下载远程资源  2k/s"},
        {3, 10, true, 100, 100, 0, "下载远程资源", 0.4f, "(3/10)资源处理中"},
        {3, 10, true, 100, 300, 0, "下载远程资源", 0.4f, "(3/10)资源处理中"},  // more than announced
        {3, 10, false, 100, 50, 999, "加载本地资源", 0.3f, "(3/10)加载本地资源"},  // not tracking
        {12, 10, false, 0, 0, 0, "更新完成", 1.0f, "(10/10)更新完成"},             // above the total
        {-2, 10, false, 0, 0, 0, "x", 0.0f, "(0/10)x"},
        {10, 10, true, 100, 100, 0, "x", 1.0f, "(10/10)资源处理中"},               // never above full
        {0, -3, false, 0, 0, 0, "x", 0.0f, "x"},
    };
    // CurrentBootProgress() takes no arguments and reads these statics, so each round sets all
    // seven fields and no value from the previous row can leak in.
    for (const auto& c : cases) {
        U::currentItemCompleted = c.completed;
        U::currentItemTotal = c.total;
        U::trackTransferStats = c.track;
        U::curDataSize = c.expected;
        U::downloadSize = c.received;
        U::downloadSpeed = c.speed;
        U::currentStatus = c.status;
        const BootProgressView view = CurrentBootProgress();
        EXPECT_FLOAT_EQ(view.Fill, c.fill) << c.text;
        EXPECT_EQ(view.Text, c.text);
    }
    // The statics outlive this test. Without the reset, the last row's total of -3 and status "x"
    // would still be there for whatever runs next in this process.
    U::ResetStatics();
}

// A boot object with the screen's nodes, some left out.
class BootDriverChecks : public PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
    // HotUpdate keeps static state that is not tied to the boot object, so it is cleared
    // separately, after the base class has taken the player down.
    void TearDown() override {
        PlayerFixture::TearDown();
        HotUpdate::ResetStatics();
    }
    // Each flag leaves out one piece that the driver looks for: the val node, the Image on it, or
    // the Button on btnCancel. btnOk always has its Button, and image has no effect when val is
    // false. The caller has to destroy the returned root.
    engine::Node* Build(bool val = true, bool image = true, bool buttons = true) {
        engine::Node* root = engine::Node::Create("Boot");
        engine::Node* bar = engine::Node::Create("pgsDownloader", root);
        if (val) {
            engine::Node* v = engine::Node::Create("val", bar);
            if (image) v->AddComponent<engine::Image>();
        }
        engine::Node::Create("txtSpeed", bar)->AddComponent<engine::Text>();
        engine::Node::Create("txtProgress", bar)->AddComponent<engine::Text>();
        engine::Node* dialog = engine::Node::Create("Dialog", root);
        // The dialog starts hidden, so a test that later finds it active knows that the driver
        // opened it.
        dialog->SetActive(false);
        engine::Node::Create("btnOk", dialog)->AddComponent<engine::Button>();
        engine::Node* cancel = engine::Node::Create("btnCancel", dialog);
        if (buttons) cancel->AddComponent<engine::Button>();
        return root;
    }
};

// Each row breaks exactly one thing and expects the message for that thing. After one frame there
// must be no updater and no running task, which shows that the driver gave up before starting any
// work.
TEST_F(BootDriverChecks, IncompleteScreenStopsBeforeTheUpdateStarts) {
    struct Case {
        bool val, image, buttons;
        const char* error;
    };
    const Case cases[] = {
        {false, true, true, "热更新界面节点不完整，请检查 pgsDownloader/val、txtSpeed、txtProgress 和 Dialog。"},
        {true, false, true, "热更新界面组件缺失，请检查 Image/Text 组件。"},
        {true, true, false, "热更新 Dialog 缺少 btnOk 或 btnCancel Button。"},
    };
    for (const auto& c : cases) {
        // A new capture for each row, so a message logged for an earlier row cannot satisfy this
        // one.
        engine::LogCapture capture;
        engine::Node* root = Build(c.val, c.image, c.buttons);
        auto* driver = root->AddComponent<HotUpdate>();
        Step();
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, c.error)) << c.error;
        EXPECT_EQ(driver->assetBundleUpdate, nullptr) << c.error;
        EXPECT_EQ(engine::RunningTaskCount(), 0) << c.error;
        // The old Boot object goes, and one more frame runs, before the next row builds its own.
        engine::Destroy(root);
        Step();
    }
}

// Walks the failure loop twice: the manifest read fails, the dialog opens and the run waits for
// tryContinue. OK sets the flag and hides the dialog, and the retry must clear the flag again
// before it waits. Cancel requests the quit.
TEST_F(BootDriverChecks, CancelQuitsAndOkHidesTheDialog) {
    engine::Node* root = Build();
    Const::updateHost = "127.0.0.1:9";  // nothing listens: the manifest read fails at once
    auto* driver = root->AddComponent<HotUpdate>();
    Step();
    // The updater exists after the first frame, so the complete screen has passed the checks that
    // stop the incomplete ones above.
    ASSERT_TRUE(driver->assetBundleUpdate);
    engine::Node* dialog = root->Find("Dialog");
    auto shown = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the refusal comes from the I/O thread
        return dialog->ActiveSelf();
    };
    ASSERT_TRUE(StepUntil(shown, 5000));
    EXPECT_FALSE(driver->tryContinue);
    // No frame is stepped between the press and the two checks, so the button's handler has to do
    // its work inside Press().
    root->Find("Dialog/btnOk")->GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(driver->tryContinue);
    EXPECT_FALSE(dialog->ActiveSelf());
    // The retry fails again: the dialog is back, and this time the user gives up.
    ASSERT_TRUE(StepUntil(shown, 5000));
    EXPECT_FALSE(driver->tryContinue);
    // Checked just before the press, so that the quit request seen afterwards can only come from
    // Cancel and not from the failed retries.
    EXPECT_FALSE(engine::Application::QuitRequested());
    root->Find("Dialog/btnCancel")->GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(engine::Application::QuitRequested());
    // The quit request and the update host belong to the process, not to the fixture, so both are
    // put back for later tests.
    engine::Application::Reset();
    Const::updateHost = "127.0.0.1:8080";
}

// The demo content, release 1 packaged and release 2 served, booted through the boot scene.
class DemoBoot : public BootScenario {
protected:
    // The served release 2 is newer than the packaged release 1, so a first boot has an update to
    // fetch. The host is set here because the server's port is known only at run time.
    void SetUp() override {
        WritePackaged(DemoContent(false), 1);
        Publish(DemoContent(true), 2, server.Root());
        Const::updateHost = "127.0.0.1:" + std::to_string(server.Port());
    }
    void TearDown() override {
        BootScenario::TearDown();
        Const::updateHost = "127.0.0.1:8080";
    }
    // Boots until the game logic says it runs; the OK button is pressed whenever the dialog shows.
    bool BootToGame(int* dialogs = nullptr) {
        // Every call begins a new start, so calling BootToGame() twice in one test is a restart of
        // the player.
        NewStart(true);
        return StepUntil(
            [&] { return capture->Contains("[DemoGame] 游戏逻辑运行中："); }, 60, [&] {
                // The scene is looked up anew each time, because the boot scene is replaced while
                // this wait is still running. Only build index 0 is searched for the dialog; the
                // game's scene has index 1.
                engine::Scene* scene = engine::SceneManager::GetActiveScene();
                if (!scene || scene->BuildIndex() != 0) return;
                for (engine::Node* root : scene->GetRootGameObjects()) {
                    engine::Node* dialog = root->Find("Dialog");
                    if (dialog && dialog->ActiveSelf()) {
                        // Pressing OK hides the dialog at once, so each showing is counted one
                        // time.
                        if (dialogs) ++*dialogs;
                        root->Find("Dialog/btnOk")->GetComponent<engine::Button>()->Press();
                    }
                }
            });
    }
    // As a member it exists before SetUp() asks for its port and root, and it is destroyed only
    // after TearDown() has run.
    EmbeddedServer server;
};

TEST_F(DemoBoot, BootsThroughTheUpdateIntoTheGame) {
    ASSERT_TRUE(BootToGame());
    EXPECT_TRUE(capture->Contains("[热更新诊断][启动#1] 启动完成 source=remote-update"));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Info, "热更新 Assembly 加载完成。"));
    // Every assembly in the list needs its own OK line, so a single failed metadata load fails the
    // test and names the assembly.
    for (std::string_view name : AOTDefine::AOTMetaAssemblyNames)
        EXPECT_TRUE(capture->Contains("LoadMetadataForAOTAssembly:" + std::string(name) + ". mode:Superset ret:OK")) << name;
    EXPECT_TRUE(capture->Contains("[DemoGame] 游戏逻辑运行中：欢迎来到演示游戏（第 2 版内容，已热更新）"));
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    // Build index 1 is the scene that follows the boot scene. An assertion, since the root names
    // below mean nothing in another scene.
    ASSERT_EQ(scene->BuildIndex(), 1);
    std::vector<std::string> roots;
    for (engine::Node* n : scene->GetRootGameObjects()) roots.push_back(n->Name());
    EXPECT_THAT(roots, Contains("Canvas"));
    EXPECT_EQ(AssetBundleUpdate::currentStatus, "更新完成");
    // The registry keeps its bundles across the scene change.
    EXPECT_EQ(HUResources::Backup().size(), 5u);
}

// Every request for ui_p gets a 503 until the dialog has been seen twice, so at least one retry
// fails as well. The boot must still reach the game without a new start.
TEST_F(DemoBoot, RetryDialogShowsEachErrorAndOkLetsTheRetryGoOn) {
    tools::FaultRule failing;
    failing.pathPrefix = "/download/vrkp/1.0.0/Android/AssetBundles/ui_p";
    failing.status = 503;
    server.SetFaults({failing});
    int dialogs = 0;
    // Works as a flag rather than a count: it becomes 1 when the fault is lifted, so recover()
    // does that only once.
    int pressed = 0;
    // The server recovers after the user saw the dialog twice.
    auto recover = [&] {
        if (dialogs >= 2 && pressed == 0) {
            server.SetFaults({});
            pressed = 1;
        }
    };
    NewStart(true);
    ASSERT_TRUE(StepUntil(
        [&] { return capture->Contains("[DemoGame] 游戏逻辑运行中："); }, 60, [&] {
            engine::Scene* scene = engine::SceneManager::GetActiveScene();
            if (scene && scene->BuildIndex() == 0)
                for (engine::Node* root : scene->GetRootGameObjects())
                    if (engine::Node* dialog = root->Find("Dialog"); dialog && dialog->ActiveSelf()) {
                        ++dialogs;
                        // Runs before the press, so the retry that the press lets through already
                        // meets a healthy server.
                        recover();
                        root->Find("Dialog/btnOk")->GetComponent<engine::Button>()->Press();
                    }
        }));
    EXPECT_GE(dialogs, 2);
    const std::string reason = "127.0.0.1:" + std::to_string(server.Port()) + "/download/vrkp/1.0.0-reason:资源 ui_p 下载失败：";
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, reason));
}

TEST_F(DemoBoot, SecondStartFetchesNoBundle) {
    ASSERT_TRUE(BootToGame());
    // Drops the first boot's requests, so the list checked below holds only those of the second. A
    // request for the manifest is still allowed there; only bundle paths are ruled out.
    server.Server().ClearRequests();
    ASSERT_TRUE(BootToGame());
    for (const auto& r : server.Server().Requests()) EXPECT_EQ(r.find("/AssetBundles/"), std::string::npos) << r;
    EXPECT_TRUE(capture->Contains("[DemoGame] 游戏逻辑运行中：欢迎来到演示游戏（第 2 版内容，已热更新）"));
}

TEST_F(DemoBoot, ScriptBundleProblemsAreLoggedAndTheRootIsStillAttempted) {
    // A packaged release newer than the server's, without scripts_p: the local route.
    auto content = DemoContent(false);
    // The erase needs a valid iterator, so the demo content must contain a bundle named exactly
    // scripts_p.
    content.Bundles.erase(std::find_if(content.Bundles.begin(), content.Bundles.end(),
                                       [](const auto& b) { return b.Name == "scripts_p"; }));
    // SetUp() has already written release 1 here. It is removed first so that none of its files,
    // scripts_p above all, stays beside release 5.
    fs::remove_all(Packaged());
    WritePackaged(content, 5);
    NewStart(true);
    // Waits for the scene change and not for the game's greeting, because without scripts_p no
    // assembly is loaded that could log it.
    ASSERT_TRUE(StepUntil([] { return engine::SceneManager::GetActiveScene()->BuildIndex() == 1; }, 60));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "热更新脚本资源包不存在：scripts_p"));
    EXPECT_EQ(HotUpdate::mainAssembly, nullptr);
    // The metadata step is not reached either: without the script bundle there is not even a
    // failed attempt in the log.
    EXPECT_FALSE(capture->Contains("LoadMetadataForAOTAssembly:"));
}

TEST_F(DemoBoot, ScriptBundleIsFoundWhateverItsCaseAndBadMetadataIsSkipped) {
    // Registered as SCRIPTS_P; one metadata file empty, one missing.
    auto content = DemoContent(false);
    for (auto& b : content.Bundles)
        if (b.Name == "scripts_p") {
            // The bundle name is now upper case and the asset path lower case, so the boot finds
            // the assembly only if it ignores case for both.
            b.Name = "SCRIPTS_P";
            for (auto& a : b.Assets) a.Path = "scripts_p/assembly-csharp.bytes";
        }
    content.AotPayloads.erase("System.dll");
    fs::remove_all(Packaged());
    WritePackaged(content, 5);
    // Truncating and closing at once leaves a file of zero bytes. It must give the same message as
    // System.dll, which is not there at all.
    std::ofstream(Packaged() / "Resources/AOT/Update.dll", std::ios::trunc).close();
    NewStart(true);
    ASSERT_TRUE(StepUntil([&] { return capture->Contains("[DemoGame] 游戏逻辑运行中："); }, 60));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "AOT 元数据文件不存在或为空：AOT/System.dll"));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "AOT 元数据文件不存在或为空：AOT/Update.dll"));
    EXPECT_TRUE(capture->Contains("LoadMetadataForAOTAssembly:mscorlib.dll. mode:Superset ret:OK"));
    // Two bad metadata files cost only their own load: mscorlib.dll is still registered and the
    // assembly is still loaded.
    EXPECT_NE(HotUpdate::mainAssembly, nullptr);
}

TEST_F(DemoBoot, MissingRootPrefabIsLogged) {
    // This is a static, so the name is set before the start that reads it and put back at the end
    // for the tests that follow.
    HotUpdate::RootPrefabName = "Nothing";
    NewStart(true);
    ASSERT_TRUE(StepUntil([&] { return capture->Contains("启动根节点 Prefab 不存在"); }, 60));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "启动根节点 Prefab 不存在：prefab_p/Nothing"));
    HotUpdate::RootPrefabName = "Canvas";
}

// The game logic once "Canvas" is up: its tweens, and its round with the game server named in
// the data folder.
class DemoGameRun : public DemoBoot {
protected:
    // The keys are process-wide too. They are cleared here so that a later test does not inherit
    // them.
    void TearDown() override {
        NetSettings::ClearKeys();
        DemoBoot::TearDown();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a boot can read it. Existing content is replaced.
    void WriteServerFile(const std::string& text) { std::ofstream(Data() / demo::GameServerConfig::FileName) << text; }
    // Boots and runs until the game logs its finishing or failing line; that line.
    std::string PlayToTheEnd() {
        // Returns a phrase instead of asserting, since a fatal assertion cannot be used in a
        // function that returns a value. The phrase then shows up in the caller's mismatch.
        if (!BootToGame()) return "the game did not start";
        std::string last;
        StepUntil(
            [&] {
                // Searches the whole log in each round, so a line logged before this wait began is
                // found as well. The line is returned in full, with the reason after FailedLine;
                // on a timeout the result is empty and matches no expected line.
                for (const std::string& line : capture->Texts())
                    if (line.starts_with(demo::DemoGame::FinishedLine) || line.starts_with(demo::DemoGame::FailedLine)) {
                        last = line;
                        return true;
                    }
                return false;
            },
            30);
        return last;
    }
    std::vector<std::string> GameLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : capture->Texts())
            if (line.starts_with("[DemoGame] ")) lines.push_back(line);
        return lines;
    }
};

constexpr const char* TweenEnds[] = {"[DemoGame] 缓动结束：标题锚点位置 (0, 160)", "[DemoGame] 缓动结束：画布透明度 1"};

TEST_F(DemoGameRun, TalksToTheGameServerOnBothChannelsAndPlaysItsTweens) {
    demo::GameServerOptions options;
    options.Key = "game-key";
    options.Iv = "game-iv8";
    options.KcpConv = 7;
    demo::GameServer server(options);
    server.Start();
    // Client and server must hold the same key and IV. Both strings are eight characters long, the
    // block size of DES.
    NetSettings::SetKeys(options.Key, options.Iv);
    demo::GameServerConfig address;
    address.TcpPort = server.TcpPort();
    address.KcpPort = server.UdpPort();
    address.KcpConv = options.KcpConv;
    // Written before the boot, because the game looks for the server's address in the data folder
    // once it runs.
    address.Write(Data());

    EXPECT_EQ(PlayToTheEnd(), demo::DemoGame::FinishedLine);
    // Each broadcast reaches both channels; the order across channels is the network's.
    const std::vector<std::string> expected = {
        "[DemoGame] KCP 收到 1：你好，服务器（KCP 回显）", "[DemoGame] TCP 收到 1：你好，服务器（TCP 回显）",
        "[DemoGame] TCP 收到 2：大家好（TCP 广播）",       "[DemoGame] KCP 收到 2：大家好（TCP 广播）",
        "[DemoGame] TCP 收到 2：大家好（KCP 广播）",       "[DemoGame] KCP 收到 2：大家好（KCP 广播）",
        "[DemoGame] 联网演示完成：TCP 与 KCP 已关闭",      TweenEnds[0],
        TweenEnds[1],
    };
    // A subset match ignores order and allows other game lines, which the two independent channels
    // need. Each channel receives three messages, its own echo and both broadcasts, which makes
    // the six received lines.
    EXPECT_THAT(expected, IsSubsetOf(GameLines()));
    const demo::GameServerStats seen = server.Stats();
    // Each channel sends two messages, one to be echoed and one to be broadcast, so the server
    // counts 2 x 2 = 4.
    EXPECT_EQ(seen.MessagesReceived, 4);
    // This counter only grows, whereas KcpSessions below is the number open now. One created and
    // none open means that a single session served the whole run and was closed.
    EXPECT_EQ(seen.KcpSessionsCreated, 1);
    // Both channels said goodbye.
    EXPECT_EQ(seen.TcpConnections, 0);
    EXPECT_EQ(seen.KcpSessions, 0);
}

TEST_F(DemoGameRun, EndsWithTheReasonWhenTheGameServerCannotBeUsed) {
    // A port nobody listens on: taken from a server that has stopped again.
    uint16_t closedTcp = 0, closedUdp = 0;
    {
        demo::GameServer gone(demo::GameServerOptions{});
        gone.Start();
        closedTcp = gone.TcpPort();
        closedUdp = gone.UdpPort();
    }
    // The results are compared as prefixes, because the end of some messages comes from the JSON
    // parser or the system. In the last row the doubled braces are literal ones for fmt, and {0}
    // and {1} take the two closed ports.
    const struct {
        const char* name;
        std::string file;    // the data folder's server file; empty: none
        bool keys;
        std::string result;  // the game's last line, or its start
    } cases[] = {
        {"no server file: tweens only", "", true, demo::DemoGame::FinishedLine},
        {"not JSON", "{tcpPort:", true, std::string(demo::DemoGame::FailedLine) + "游戏服务器配置无效："},
        {"port out of range", R"({"host":"127.0.0.1","tcpPort":70000,"kcpPort":1,"kcpConv":1})", true,
         std::string(demo::DemoGame::FailedLine) + "游戏服务器配置无效：gameserver.json: \"tcpPort\" 70000 is not a port"},
        {"no keys", R"({"host":"127.0.0.1","tcpPort":1,"kcpPort":1,"kcpConv":1})", false,
         std::string(demo::DemoGame::FailedLine) + "客户端没有设置 DES 密钥和 IV"},
        {"nothing listens", fmt::format(R"({{"host":"127.0.0.1","tcpPort":{0},"kcpPort":{1},"kcpConv":1}})", closedTcp, closedUdp),
         true, std::string(demo::DemoGame::FailedLine) + "TCP 连接断开："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one data folder, so the previous row's file must go first; otherwise a
        // row without a file would use it. Removing a file that does not exist is no error. The
        // keys are set or cleared per row for the same reason.
        fs::remove(Data() / demo::GameServerConfig::FileName);
        if (!c.file.empty()) WriteServerFile(c.file);
        if (c.keys) NetSettings::SetKeys("game-key", "game-iv8");
        else NetSettings::ClearKeys();
        EXPECT_THAT(PlayToTheEnd(), StartsWith(c.result));
        // The tweens play whatever the network does.
        EXPECT_THAT(std::vector<std::string>(std::begin(TweenEnds), std::end(TweenEnds)), IsSubsetOf(GameLines()));
    }
}

}  // namespace
}  // namespace zorvan::test
