/*
 * Drives a boot from the terminal, one frame at a time. RunBoot sets the process-wide paths and
 * update settings, starts the player, and after each frame reads the active scene and the log to
 * decide what to draw, whether to confirm the retry dialog and whether to stop. LogWatch receives
 * the log lines and builds the report from their wording, so a change to those traces changes the
 * report. The data folder must be opened before the log file in it, and the settings must be in
 * place before the player starts.
 */
#include "tools/boot/BootRunner.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "engine/content/AssetBundleManifest.h"
#include "engine/content/BundleCache.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Application.h"
#include "engine/controls/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/web/WebTls.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/BootProgress.h"
#include "src/hotupdate/BootScenes.h"
#include "src/hotupdate/HotUpdate.h"
#include "src/hotupdate/config/Const.h"
#include "tools/boot/RetryBackoff.h"

namespace zorvan::tools {

namespace fs = std::filesystem;
namespace Log = engine::Log;

namespace {

constexpr double FrameSeconds = 1.0 / 60;
constexpr const char* DiagnosticPrefix = "[热更新诊断]";
constexpr std::string_view DroppedCachePrefix = "cached bundle ";

// The value of " key=value" in a trace line, up to the next blank.
std::string FieldOf(const std::string& line, const std::string& key) {
    // The blank in front and the = behind keep a key from matching inside a longer one. In "x
    // name=ui mode=hash" the key mode is found at 9, so its value starts at 9 + 4 + 2 = 15.
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    // For the last field find gives npos, and the length is then larger than what is left, so
    // substr runs to the end of the line.
    return line.substr(from, line.find(' ', from) - from);
}

enum class GameEnd { None, Done, Failed };

// Everything the log says, kept in boot.log and read for the report.
class LogWatch {
public:
    // The file is opened for appending, so the log of earlier runs stays in it.
    LogWatch(const fs::path& file, const BootOptions& options)
        : out(file, std::ios::app),
          verbose(options.verbose),
          doneLine(options.gameDoneLine),
          failedLine(options.gameFailedLine) {
        // The sink is set in the body, when all members exist, because Take may be called from
        // then on. It holds this, so the object has to live until the destructor puts the previous
        // sink back.
        previous = Log::SetSink([this](engine::LogLevel level, std::string_view text) { Take(level, text); });
    }
    ~LogWatch() { Log::SetSink(std::move(previous)); }

    // Called when scene 1 loads; lines logged before that belong to the boot and are not collected
    // as the game's.
    void StartGameLines() {
        std::lock_guard lock(mutex);
        collectGame = true;
    }
    template <typename F>
    void Read(F&& f) {
        // f runs with the mutex held, so it should only copy what it needs. Logging from it could
        // lead back into Take, which locks the same mutex.
        std::lock_guard lock(mutex);
        f(report, lastError, fatal);
    }
    GameEnd End() {
        std::lock_guard lock(mutex);
        return gameEnd;
    }

private:
    void Take(engine::LogLevel level, std::string_view text) {
        const std::string line(text);
        // Flushed per line: boot.log is what one follows while the game runs.
        if (out) out << "[" << engine::LogLevelName(level) << "] " << line << std::endl;
        if (verbose) std::cerr << "[" << engine::LogLevelName(level) << "] " << line << "\n";
        std::lock_guard lock(mutex);
        // The bundle request's own word that a cached copy failed its checks and was dropped.
        if (line.starts_with(DroppedCachePrefix)) {
            // The name runs up to the next blank. It is remembered until the bundle's completion
            // line arrives, where it decides the wording of the route, so the drop has to be
            // logged first.
            const size_t from = DroppedCachePrefix.size();
            repaired.insert(line.substr(from, line.find(' ', from) - from));
        }
        if (line.starts_with("[热更新诊断] 包完成 ")) {
            const std::string name = FieldOf(line, "name"), mode = FieldOf(line, "mode");
            const std::string bytesText = FieldOf(line, "bytes");
            // A line without a byte count is taken as 0 bytes.
            const uint64_t bytes = bytesText.empty() ? 0 : std::stoull(bytesText);
            // The cache is credited only when the copy was there before and nothing was fetched.
            // With mode=hash, cacheBefore=True and bytes=0 the route is the bundle cache; with
            // bytes=2048 it is the update server, and 2048 is added to the total.
            if (mode == "local-file") {
                report.routes[name] = "packaged folder";
            } else if (mode == "hash" && FieldOf(line, "cacheBefore") == "True" && bytes == 0) {
                report.routes[name] = "bundle cache";
            } else {
                report.routes[name] = repaired.contains(name) ? "update server (damaged cached copy removed)" : "update server";
                report.bytesFetched += bytes;
            }
        }
        // The finish keeps the line from this word on, without the tag in front.
        if (line.find("] 启动完成 source=") != std::string::npos) report.finish = line.substr(line.find("启动完成"));
        if (line.find("进入 fatalError error=") != std::string::npos) fatal = line.substr(line.find("error=") + 6);
        // Only lines at error level with this marker count as errors shown; the text after its 8
        // characters becomes the cause printed under the dialog.
        if (level == engine::LogLevel::Error && line.find("-reason:") != std::string::npos) {
            lastError = line.substr(line.find("-reason:") + 8);
            ++report.errors;
        }
        // The traces above are followed from the start, the game's lines only after
        // StartGameLines. The prefixes below are tested for being empty first, because every line
        // starts with an empty prefix and the game would seem to end at once.
        if (!collectGame) return;
        // The game's last word is shown whatever its level.
        if (!doneLine.empty() && line.starts_with(doneLine)) {
            gameEnd = GameEnd::Done;
            report.gameLines.push_back(line);
        } else if (!failedLine.empty() && line.starts_with(failedLine)) {
            gameEnd = GameEnd::Failed;
            report.gameLines.push_back(line);
        } else if (level == engine::LogLevel::Info && !line.starts_with(DiagnosticPrefix)) {
            report.gameLines.push_back(line);
        }
    }

    std::ofstream out;
    bool verbose;
    const std::string doneLine;
    const std::string failedLine;
    Log::Sink previous;
    std::mutex mutex;
    BootReport report;
    // The cause of the latest error only; report.errors holds how many there were.
    std::string lastError;
    std::string fatal;
    // Bundles whose cached copy was dropped in this run.
    std::set<std::string> repaired;
    bool collectGame = false;
    GameEnd gameEnd = GameEnd::None;
};

// The progress bar and status line as one terminal line.
class ProgressLine {
public:
    // Redrawing in place needs a terminal, and only std::cout can be checked for one here. Any
    // other stream gets a new line for each change.
    explicit ProgressLine(std::ostream& out) : out(out), tty(&out == &std::cout && isatty(STDOUT_FILENO)) {}

    void Draw(const BootProgressView& view) {
        // Changes under half a percent with the same text are not drawn, or sixty frames a second
        // would flood a piped output. The starting fill of -1 lets the first draw through.
        if (view.Text == lastText && std::fabs(view.Fill - lastFill) < 0.005f) return;
        lastText = view.Text;
        lastFill = view.Fill;
        constexpr int width = 30;
        // The fill has to lie between 0 and 1, or one of the two counts below would be negative. A
        // fill of 0.42 gives 12.6, rounded to 13 marks and 17 dots, and 42%.
        const int filled = static_cast<int>(std::lround(view.Fill * width));
        std::string bar = "[";
        bar.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(width - filled), '.').append("] ");
        const int percent = static_cast<int>(std::lround(view.Fill * 100));
        // The line is cleared after the return to its start, so a shorter status leaves no tail of
        // a longer one.
        if (tty) out << "\r\033[K" << bar << percent << "%  " << view.Text << std::flush;
        else out << bar << percent << "%  " << view.Text << "\n";
        open = tty;
    }
    // Ends the line being redrawn, so other output starts on a fresh one.
    void Break() {
        if (open) out << "\n";
        open = false;
        // Forgetting the text makes the next draw with a status go through even when nothing has
        // changed, so the bar comes back under the other output.
        lastText.clear();
    }

private:
    std::ostream& out;
    bool tty;
    bool open = false;
    std::string lastText;
    float lastFill = -1;
};

// The number of the signal that arrived, 0 for none. A handler may interrupt the program anywhere,
// so it only sets this flag and the frame loop acts on it.
volatile sig_atomic_t stopSignal = 0;

// SIGINT and SIGTERM end the run between two frames instead of killing the process, so the
// report is still printed; the handlers before are back once the run ends.
class StopSignals {
public:
    StopSignals() {
        // A signal left over from an earlier run must not end this one.
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = [](int signal) { stopSignal = signal; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }
    ~StopSignals() {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
    }
    // A copy would put the old handlers back when it is destroyed, while the run still relies on
    // the new ones.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previousInt {}, previousTerm {};
};

// The zero time-out makes poll return at once, so a frame is never held up waiting for the
// keyboard. At the end of the input read gives 0, which does not count as a confirmation.
bool EnterPressed() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
    char buffer[256];
    return read(STDIN_FILENO, buffer, sizeof buffer) > 0;
}

// Looked up again in every frame, so no pointer is kept across a change of scene. RunBoot takes
// null to mean that the boot screen is not there.
HotUpdate* FindBootDriver() {
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    if (!scene) return nullptr;
    for (engine::Node* root : scene->GetRootGameObjects())
        if (auto* h = root->GetComponentInChildren<HotUpdate>(true)) return h;
    return nullptr;
}

// Scene 1 being active is not enough: the game counts as running only once its root object is in
// the scene too.
bool GameRootPresent() {
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    if (!scene || scene->BuildIndex() != 1) return false;
    for (engine::Node* root : scene->GetRootGameObjects())
        if (root->Name() == HotUpdate::RootPrefabName) return true;
    return false;
}

// What the boot screen shows right now: its bar's fill and its status line.
BootProgressView ScreenOf(HotUpdate& driver) {
    BootProgressView view;
    // An image or text that is gone leaves the view's default in place.
    if (engine::Image* image = driver.progressImage.Get()) view.Fill = image->FillAmount();
    if (engine::Text* text = driver.speedText.Get()) view.Text = text->GetText();
    return view;
}

// Falls back to a fixed text when the dialog, its message node or the text on it is missing, so
// the fatal branch can pass null.
std::string DialogMessage(engine::Node* dialog) {
    if (engine::Node* message = dialog ? dialog->Find("txtMessage") : nullptr)
        if (auto* text = message->GetComponent<engine::Text>()) return text->GetText();
    return "更新失败";
}

// Nothing a boot does is kept without its data folder: one that cannot be written stops it at
// once with the reason, instead of a run that retries until its time-out.
void OpenDataFolder(const fs::path& data) {
    // This does not return, and the checks below rely on it to leave the function.
    const auto refuse = [&data](const std::string& why) {
        throw std::runtime_error("data folder " + data.string() + " cannot be written: " + why);
    };
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) refuse(ec.message());
    engine::Prefs& prefs = engine::Prefs::OpenDefault(data / "prefs.db");
    if (std::string why = prefs.OpenProblem(); !why.empty()) {
        // RunBoot closes the preferences only at its end, which is not reached when this throws,
        // so they are closed here first.
        engine::Prefs::CloseDefault();
        refuse("preferences " + (data / "prefs.db").string() + ": " + why);
    }
    if (std::string why = engine::BundleCache::Default().ReadyProblem(); !why.empty()) {
        engine::Prefs::CloseDefault();
        refuse("bundle cache: " + why);
    }
}

}  // namespace

BootReport RunBoot(const BootOptions& options, std::ostream& out) {
    if (!fs::is_directory(options.packaged))
        throw std::runtime_error("packaged-content folder " + options.packaged.string() + " does not exist");
    // Absolute paths keep pointing at the same folders if the working directory changes.
    engine::Application::SetPackagedContentPath(fs::absolute(options.packaged).string());
    engine::Application::SetDataPath(fs::absolute(options.data).string());
    // Has to come before LogWatch, since it creates the folder that boot.log is opened in.
    OpenDataFolder(options.data);
    LogWatch watch(options.data / "boot.log", options);
    if (!options.appVersion.empty()) engine::Application::SetVersion(options.appVersion);
    // These are process-wide, so each run sets all three, empty ones too, and does not inherit
    // them from the run before.
    Const::updateHost = options.updateHost;
    Const::updateCaFile = options.caFile;
    Const::updatePinnedPublicKey = options.pinnedPublicKey;
    // A wrong path is a start-up error, not a failed download.
    try {
        engine::WebTls::Set({options.caFile, options.pinnedPublicKey, false});
    } catch (const std::invalid_argument& e) {
        // Turned into the exception type that callers of RunBoot are told to expect.
        throw std::runtime_error(e.what());
    }
    BootScenes::Register();
    // The handler refers to the local watch, so the token is kept to remove it before the function
    // returns.
    const engine::Event<engine::Scene&, engine::LoadSceneMode>::Token gameStarted =
        engine::SceneManager::SceneLoaded().Add([&watch](engine::Scene& scene, engine::LoadSceneMode) {
            if (scene.BuildIndex() == 1) watch.StartGameLines();
        });

    const std::string url = Const::updateUrl();
    out << "Booting against " << (url.find("://") == std::string::npos ? "http://" : "") << url << " (packaged " << options.packaged.string() << ", data "
        << options.data.string() << ")\n";
    // Without a terminal on the input nobody can press Enter, so the dialog is then confirmed by
    // time even if autoRetry is off.
    const bool interactive = isatty(STDIN_FILENO) && !options.autoRetry;
    ProgressLine line(out);
    BootReport result;
    {
        // The block ends the player before the preferences are closed further down. The signal
        // handlers are declared first and so are put back last.
        const StopSignals stopSignals;
        engine::Player player(std::make_shared<engine::SystemClock>());
        player.Start();
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        bool dialogShown = false;
        auto dialogSince = start;
        RetryBackoff backoff;
        std::chrono::duration<double> confirmAfter{0};
        int doneAtLastDialog = 0;
        int errorsSeen = 0;
        bool gameRunning = false;
        auto gameSince = start;
        for (;;) {
            player.Frame();
            const auto now = std::chrono::steady_clock::now();
            HotUpdate* driver = FindBootDriver();
            if (driver) line.Draw(ScreenOf(*driver));
            else if (!gameRunning) line.Draw(CurrentBootProgress());  // the screen's last state, drawn as it left

            std::string lastError, fatal;
            int errors = 0;
            // Copied out under the lock, so that onError and the printing below run without it.
            watch.Read([&](const BootReport& r, const std::string& e, const std::string& f) {
                lastError = e;
                fatal = f;
                errors = r.errors;
            });
            // errorsSeen trails the count, so an error is handed on once and not again in each
            // frame that follows.
            for (; errorsSeen < errors; ++errorsSeen)
                if (options.onError) options.onError(lastError);

            engine::Node* dialog = driver ? driver->retryDialog.Get() : nullptr;
            // The dialog's own text is the scene's; what really went wrong is printed under it.
            if (!fatal.empty()) {
                // Tested ahead of the retry dialog, so a fatal error neither waits for a
                // confirmation nor uses up a retry.
                line.Break();
                out << "! " << DialogMessage(dialog) << "\n  cause: " << fatal << "\n  no retry can help; stopping\n";
                result.exitCode = 1;
                result.finish = "启动停止：" + fatal;
                break;
            }
            if (dialog && dialog->ActiveSelf()) {
                // True only for the first frame of a dialog, so its text is printed and the
                // backoff advanced once per dialog, not once per frame.
                if (!dialogShown) {
                    line.Break();
                    const int done = AssetBundleUpdate::currentItemCompleted;
                    // Progress means that the number of finished items differs from the last
                    // dialog's. Dialogs at 0, 0, 0 and 3 finished items wait 1, 2, 4 and again 1
                    // s.
                    confirmAfter = std::chrono::duration<double>(backoff.Next(done != doneAtLastDialog));
                    doneAtLastDialog = done;
                    out << "! " << DialogMessage(dialog) << "\n  cause: " << lastError << "\n"
                        << (interactive ? std::string("  按回车键重试…")
                                        : fmt::format("  retrying by itself in {0} s…", confirmAfter.count()))
                        << std::endl;
                    dialogShown = true;
                    dialogSince = now;
                }
                const bool confirm = interactive ? EnterPressed() : now - dialogSince >= confirmAfter;
                if (confirm) {
                    if (engine::Node* ok = dialog->Find("btnOk"))
                        if (auto* button = ok->GetComponent<engine::Button>()) button->Press();
                    // If the dialog is still up in the next frame it counts as a new one, with its
                    // own message and a longer wait.
                    dialogShown = false;
                }
            }
            if (!gameRunning && GameRootPresent()) {
                gameRunning = true;
                // The game's time limits count from here, not from the start of the boot, and the
                // boot's own time-out no longer applies.
                gameSince = now;
            }
            const bool quit = engine::Application::QuitRequested() || engine::Player::QuitRequested();
            if (gameRunning) {
                if (options.gameDoneLine.empty()) {
                    // The game's own end, or the one asked for: both are normal.
                    if (quit || stopSignal != 0) break;
                    if (options.runSeconds > 0 && now - gameSince >= std::chrono::duration<double>(options.runSeconds))
                        break;
                } else if (const GameEnd end = watch.End(); end != GameEnd::None) {
                    // Tested ahead of the quit check below, so a game that logs its done line and
                    // quits in the same frame still ends with code 0.
                    if (end == GameEnd::Failed) {
                        result.exitCode = 1;
                        result.gameProblem = "游戏逻辑报告失败";
                    }
                    break;
                } else if (now - gameSince > std::chrono::duration<double>(options.gameSeconds)) {
                    result.exitCode = 2;
                    result.gameProblem = fmt::format("游戏逻辑 {0} 秒内没有结束", options.gameSeconds);
                    break;
                }
            }
            // Reached by a stop during the boot, or by one while the game's done line is still
            // awaited; both count as cancelled.
            if (quit || stopSignal != 0) {
                result.exitCode = 1;
                result.finish = "启动已取消";
                break;
            }
            if (!gameRunning && now - start > std::chrono::duration<double>(options.timeoutSeconds)) {
                result.exitCode = 2;
                result.finish = "启动超时";
                break;
            }
            // The target moves on from the last target and not from now, so short delays do not
            // add up. A frame that takes 10 ms of its 16.7 sleeps for the rest; one that runs over
            // restarts the schedule at now, so no burst of frames follows.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(FrameSeconds));
            if (next > now) std::this_thread::sleep_until(next);
            else next = now;
        }
        line.Break();
    }
    engine::SceneManager::SceneLoaded().Remove(gameStarted);
    engine::Prefs::CloseDefault();
    watch.Read([&](const BootReport& r, const std::string&, const std::string&) {
        // The assignment of r below replaces the whole result, so what the loop decided is set
        // aside first and put back after it.
        const int code = result.exitCode;
        const std::string finish = result.finish;
        std::string gameProblem = std::move(result.gameProblem);
        result = r;
        result.exitCode = code;
        result.gameProblem = std::move(gameProblem);
        // The loop's reason wins over the finish found in the log; the fixed text is used only
        // when there is neither.
        if (!finish.empty() || result.finish.empty()) result.finish = finish.empty() ? "启动未完成" : finish;
    });
    // A run that seemed to go well but collected no line from the game is reported as failed.
    if (result.exitCode == 0 && result.gameLines.empty()) {
        result.exitCode = 1;
        result.finish += "；游戏逻辑没有输出";
    }
    return result;
}

void PrintReport(const BootReport& report, std::ostream& out) {
    out << report.finish << "\n";
    // The manifest bundle is left out of the list, but bytes fetched for it are still in the
    // total.
    for (const auto& [bundle, route] : report.routes)
        if (bundle != engine::ManifestBundleName) out << "  " << bundle << ": " << route << "\n";
    out << "  bytes fetched: " << report.bytesFetched << ", errors shown: " << report.errors << "\n";
    for (const auto& line : report.gameLines) out << "  game: " << line << "\n";
    if (!report.gameProblem.empty()) out << "! " << report.gameProblem << "\n";
}

}  // namespace zorvan::tools
