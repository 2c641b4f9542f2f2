// `zorvan boot` end to end against nginx, and `zorvan demo` with its own servers: the terminal
// report, then a second start that fetches nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/DevFullTurn.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/NginxServer.h"
#include "engine/prefs/Prefs.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "tools/pack/ReleaseWriter.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the command, stdin closed; gives the exit status and what it printed.
std::pair<int, std::string> RunCommand(const std::string& command) {
    // The redirections are appended to the command text, so they apply to its last part, and
    // stderr lands in the same output as stdout.
    std::string output;
    FILE* pipe = popen((command + " < /dev/null 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose waits for the command, so the status is final here; -1 stands for an end by a signal.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// `zorvan boot` against nginx: the demo's release 1 packaged in dir, release 1 or 2 on the server.
std::string BootAgainst(const NginxServer& nginx, const TempDir& dir, bool secondRelease, const std::string& options) {
    // Only builds the folders and the command line; the caller runs it. The packaged folder gets
    // release 1 whichever release is on the server, and the data folder is left as it is, so
    // repeated starts share their cache.
    tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
    // The layout's version has to agree with --app-version in the command, as the server folder is
    // laid out for that version.
    tools::WriteRelease(DemoContent(secondRelease), secondRelease ? 2 : 1, nginx.WwwRoot(), tools::ReleaseLayout{"1.0.0"});
    return std::string(ZORVAN_CLI) + " boot --update-host 127.0.0.1:" + std::to_string(nginx.Port()) + " --packaged " +
           (dir / "packaged").string() + " --data " + (dir / "data").string() + " --app-version 1.0.0 " + options;
}

// Three starts with one data folder: the first downloads, the second finds everything cached, the
// third repairs one damaged copy.
TEST(BootCommand, BootsAgainstNginxAndTheSecondStartFetchesNothing) {
    NginxServer nginx;
    TempDir dir;
    const std::string command = BootAgainst(nginx, dir, true, "--timeout 120 --run-seconds 60");
    auto [status, output] = RunCommand(command);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("100%  (5/5)更新完成"));
    EXPECT_THAT(output, HasSubstr("启动完成 source=remote-update"));
    EXPECT_THAT(output, HasSubstr("  ui_p: update server"));
    EXPECT_THAT(output, HasSubstr("  common_p: packaged folder"));
    EXPECT_THAT(output, HasSubstr("game: [DemoGame] 游戏逻辑运行中：欢迎来到演示游戏（第 2 版内容，已热更新）"));
    // The game ran long enough to play its tweens to their end.
    EXPECT_THAT(output, HasSubstr("game: [DemoGame] 演示完成"));

    // Same command and same data folder, so what the first start cached is all that changed.
    std::tie(status, output) = RunCommand(command);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("  ui_p: bundle cache"));
    EXPECT_THAT(output, HasSubstr("bytes fetched: 0,"));

    // A cached copy damaged since: removed, fetched again, and the report says so.
    fs::path cached;
    // The last entry listed wins, so this counts on ui_p having a single cached file.
    for (const auto& entry : fs::directory_iterator(dir / "data/BundleCache/ui_p")) cached = entry.path();
    std::vector<uint8_t> bytes = ReadBytes(cached);
    // XOR with 0xFF is certain to change the byte, and the length stays the same, so a size check
    // alone would not notice the damage.
    bytes[bytes.size() / 2] ^= 0xFF;
    std::ofstream(cached, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::tie(status, output) = RunCommand(command);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("  ui_p: update server (damaged cached copy removed)"));
    EXPECT_THAT(output, HasSubstr("  config_p: bundle cache"));
    // The total equals the size of ui_p's bundle, which proves that no other bundle was fetched
    // again.
    EXPECT_THAT(output, HasSubstr("bytes fetched: " + std::to_string(bytes.size()) + ","));
}

// Neither run passes --run-seconds, so the first has to end through the game itself and the second
// through the signal, both with status 0.
TEST(BootCommand, WithoutARunTimeTheGameRunsUntilItEndsOrTheRunIsStopped) {
    NginxServer nginx;
    TempDir dir;
    // The demo game ends by itself once its show is over: so does the run, normally.
    auto [status, output] = RunCommand(BootAgainst(nginx, dir, false, "--timeout 60"));
    EXPECT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("game: [DemoGame] 缓动结束：画布透明度 1"));
    EXPECT_THAT(output, HasSubstr("game: [DemoGame] 演示完成"));

    // Stopped (SIGINT, as Ctrl-C) while the game still runs: a normal end too.
    const std::string boot = BootAgainst(nginx, dir, false, "--timeout 60 < /dev/null > " + (dir / "out.txt").string() + " 2>&1");
    const std::string log = (dir / "data/boot.log").string();
    // The first run left its boot.log in the same data folder; without the rm, grep would match
    // the old line and the signal would come too early. The loop polls 600 times at 0.05 s, about
    // 30 s at most. A non-interactive shell starts background commands with SIGINT ignored, so the
    // stop works only if the program installs its own handler. The closing wait hands the
    // program's exit status to the script.
    const std::string script = "rm -f " + log + "; " + boot + " & pid=$!; for i in $(seq 600); do grep -q '游戏逻辑运行中' " +
                               log + " 2>/dev/null && break; sleep 0.05; done; kill -INT $pid; wait $pid";
    const int stopped = std::system(script.c_str());
    const std::vector<uint8_t> bytes = ReadBytes(dir / "out.txt");
    const std::string interrupted(bytes.begin(), bytes.end());
    ASSERT_TRUE(WIFEXITED(stopped)) << interrupted;
    EXPECT_EQ(WEXITSTATUS(stopped), 0) << interrupted;
    EXPECT_THAT(interrupted, HasSubstr("game: [DemoGame] 游戏逻辑运行中"));
    // Without this check a game that had already finished by itself would pass as interrupted.
    EXPECT_THAT(interrupted, Not(HasSubstr("演示完成"))) << "stopped before the show was over";
}

// Each case must fail on the data folder long before the time-out, although --auto-retry is on and
// the update address points to port 1 on the loopback.
TEST(BootCommand, ADataFolderThatCannotBeWrittenStopsAtOnceNamingItAndWhy) {
    TempDir dir;
    tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
    const std::string boot = std::string(ZORVAN_CLI) + " boot --auto-retry --update-host 127.0.0.1:1 --packaged " +
                             (dir / "packaged").string() + " --timeout 60 --data ";
    dir.Write("file", "a file where a folder should be");
    fs::create_directories(dir / "locked");
    // A read-only mount as the issue met it; without root a folder without write permission.
    const std::string locked = (dir / "locked").string();
    // Root is not held back by permission bits, so for root only a read-only mount makes the
    // folder refuse writes.
    const bool root = geteuid() == 0;
    if (!root) fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // unshare -m gives the command its own mount namespace, so the mount vanishes with it and the
    // test's process never sees it. exec replaces the shell, which makes the exit status that of
    // the boot.
    const std::string lockedBoot =
        root ? "unshare -m sh -c 'mount --bind " + locked + " " + locked + " && mount -o remount,bind,ro " + locked + " " +
                   locked + " && exec " + boot + locked + "/data'"
             : boot + locked + "/data";
    // The expected text holds the system's own reason, and that differs by set-up: a read-only
    // mount reports "Read-only file system", missing permission "Permission denied".
    struct Case {
        const char* what;
        std::string command;
        std::string error;
    } cases[] = {
        {"a file in the way", boot + (dir / "file/data").string(),
         "zorvan: data folder " + (dir / "file/data").string() + " cannot be written: Not a directory"},
        {"a read-only folder", lockedBoot,
         "zorvan: data folder " + locked + "/data cannot be written: " + (root ? "Read-only file system" : "Permission denied")},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto [status, output] = RunCommand(c.command);
        EXPECT_EQ(status, 1) << c.what << ": " << output;
        EXPECT_THAT(output, HasSubstr(c.error)) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what << ": not the 60 s time-out";
    }
    // Gives the folder its write permission back before dir goes out of scope.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(BootCommand, AFullDiskStopsTheBootWithItsCauseAndTheNextStartSucceeds) {
    // Declared first and so destroyed last, after the server and the folder.
    const DevFullTurn turn;
    NginxServer nginx;
    TempDir dir;
    tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
    const UpdateManifest second = tools::WriteRelease(DemoContent(true), 2, nginx.WwwRoot(), tools::ReleaseLayout{"1.0.0"});
    // ui_p's download lands on a device that is always full.
    const fs::path partial = dir / "data/BundleCache/ui_p" / (second.Items->Get("ui_p")->Hash + ".part");
    fs::create_directories(partial.parent_path());
    // Opening the partial file follows the link, and each write to /dev/full fails with "No space
    // left on device". The disk itself does not have to be filled.
    fs::create_symlink("/dev/full", partial);
    const std::string command = std::string(ZORVAN_CLI) + " boot --auto-retry --update-host 127.0.0.1:" +
                                std::to_string(nginx.Port()) + " --packaged " + (dir / "packaged").string() + " --data " +
                                (dir / "data").string() + " --app-version 1.0.0 --timeout 60 --run-seconds 0.3";
    const auto start = std::chrono::steady_clock::now();
    auto [status, output] = RunCommand(command);
    EXPECT_EQ(status, 1) << output;
    EXPECT_THAT(output, HasSubstr("  cause: 资源包 ui_p 无法写入本地缓存，更新停止：bundle cache cannot be written: Cannot write " +
                                  partial.string() + ": No space left on device\n  no retry can help; stopping"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "no retry loop";
    {
        // The scope closes the database before the second command opens the same file.
        engine::Prefs prefs(dir / "data/prefs.db");
        EXPECT_FALSE(prefs.HasKey("Version")) << "no manifest for a release that was not applied";
    }
    // The test does not remove the link, so this start succeeds only if the boot no longer writes
    // through it.
    std::tie(status, output) = RunCommand(command);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("启动完成 source=remote-update"));
    EXPECT_THAT(output, HasSubstr("  ui_p: update server"));
}

// Nothing is expected to answer on port 1, so each attempt fails and the growing waits between the
// attempts can be read from the output.
TEST(BootCommand, TheDialogShowsTheCauseAndItsAutomaticConfirmationBacksOff) {
    TempDir dir;
    tools::WriteRelease(DemoContent(false), 1, dir / "packaged");
    auto [status, output] = RunCommand(std::string(ZORVAN_CLI) + " boot --auto-retry --update-host 127.0.0.1:1 --packaged " +
                                       (dir / "packaged").string() + " --data " + (dir / "data").string() +
                                       " --timeout 4.5");
    // Status 2 marks a run that used up its time; the tests where the boot stops on an error
    // expect 1.
    EXPECT_EQ(status, 2) << output;
    EXPECT_THAT(output, HasSubstr("! 资源更新失败，请检查网络后点击确定重试。\n  cause: 加载更新清单失败：Cannot connect to destination host"));
    // Confirmed after 1 s, then 2 s: the third dialog waits 4 s and the time runs out first.
    EXPECT_THAT(output, HasSubstr("retrying by itself in 1 s…\n"));
    EXPECT_THAT(output, HasSubstr("retrying by itself in 2 s…\n"));
    EXPECT_THAT(output, HasSubstr("retrying by itself in 4 s…\n"));
    EXPECT_THAT(output, Not(HasSubstr("retrying by itself in 8 s")));
}

TEST(BootCommand, AFatalErrorStopsTheBootAtOnceWithItsCause) {
    TempDir dir;
    auto content = DemoContent(false);
    // The dependency is added before both releases are written, so the packaged manifest and the
    // server's agree on it until the packaged one is edited below.
    content.FindBundle("prefab_p")->Dependencies.push_back("scripts_p");
    tools::WriteRelease(content, 1, dir / "packaged");
    // The packaged manifest lost scripts_p, which prefab_p now depends on: a fatal error.
    const fs::path manifest = dir / "packaged/UpdateManifest.txt";
    const std::vector<uint8_t> bytes = ReadBytes(manifest);
    const std::string text(bytes.begin(), bytes.end());
    NginxServer nginx;
    // Version 0 is lower than the packaged 1. The error expected below speaks of the local
    // manifest, the one that is edited here.
    tools::WriteRelease(content, 0, nginx.WwwRoot(), tools::ReleaseLayout{"1.0.0"});
    {
        UpdateManifestPtr m;
        std::string error;
        // Editing goes through the manifest's own reader and writer, so the file stays well formed
        // and the missing entry is its only defect.
        ASSERT_TRUE(AssetBundleUpdate::TryDeserializeManifest(text, m, error));
        m->Items->Remove("scripts_p");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the command reads it.
        std::ofstream(manifest, std::ios::trunc) << UpdateManifestJson::Write(*m);
    }
    auto [status, output] = RunCommand(std::string(ZORVAN_CLI) + " boot --auto-retry --update-host 127.0.0.1:" +
                                std::to_string(nginx.Port()) + " --packaged " + (dir / "packaged").string() +
                                " --data " + (dir / "data").string() + " --app-version 1.0.0 --timeout 60");
    // --auto-retry is on, yet the run ends with 1 and not with the time-out's 2: a fatal error is
    // not retried.
    EXPECT_EQ(status, 1) << output;
    EXPECT_THAT(output, HasSubstr("资源包 prefab_p 的依赖 scripts_p 不存在于本地清单中。"));
}

// Both runs use the same work folder, so the second can start from what the first one cached.
TEST(DemoCommand, BootsPlaysTheGameAgainstItsServerAndTheSecondRunFetchesNothing) {
    TempDir dir;
    const std::string command = std::string(ZORVAN_CLI) + " demo --work " + dir.Path().string() + " --rate 1000000";
    auto [status, output] = RunCommand(command);
    ASSERT_EQ(status, 0) << output;
    // Each transport receives the echo of its own greeting first and then the broadcast sent over
    // the other one, which matches the 4 messages the server counts. List items are numbered from
    // 0, so the last of 10000 is 9999.
    for (const char* line : {"game: [DemoGame] KCP 收到 1：你好，服务器（KCP 回显）",
                             "game: [DemoGame] TCP 收到 1：你好，服务器（TCP 回显）",
                             "game: [DemoGame] KCP 收到 2：大家好（TCP 广播）", "game: [DemoGame] TCP 收到 2：大家好（KCP 广播）",
                             "game: [DemoGame] 缓动结束：标题锚点位置 (0, 160)", "game: [DemoGame] 缓动结束：画布透明度 1",
                             "game: [DemoGame] 演示完成", "game server saw: 1 TCP connection(s), 1 KCP session(s), 4 message(s)",
                             // The scripted finger really drives the list and the joystick.
                             "game: [DemoGame] 列表（10000 项）跳到底部后显示第 9991 至第 9999 项",
                             "game: [DemoGame] 摇杆方向：(1, 0) → (1, 1) → (0, 1) → (-1, 1) → (-1, 0) → (0, -1)"})
        EXPECT_THAT(output, HasSubstr(line));

    std::tie(status, output) = RunCommand(command);
    ASSERT_EQ(status, 0) << output;
    EXPECT_THAT(output, HasSubstr("bytes fetched: 0,"));
    EXPECT_THAT(output, HasSubstr("game: [DemoGame] 演示完成"));
}

TEST(DemoCommand, RefusesAKeyThatIsNotEightCharacters) {
    TempDir dir;
    // "short" has five bytes where the key needs eight; the command must say so and end with 1.
    auto [status, output] = RunCommand(std::string(ZORVAN_CLI) + " demo --work " + dir.Path().string() + " --des-key short");
    EXPECT_EQ(status, 1) << output;
    EXPECT_THAT(output, HasSubstr("zorvan: the DES key must be 8 bytes"));
}

}  // namespace
}  // namespace zorvan::test
