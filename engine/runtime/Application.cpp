/*
 * Holds the process-wide version and folder paths, and passes play state, quit requests and
 * notifications on to Player. The two paths are worked out on first read and then kept until they
 * are set or reset, so later changes to the environment go unnoticed. Setting a path before its
 * first read skips the default altogether.
 */
#include "engine/runtime/Application.h"

#include "engine/core/Player.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zorvan::engine::Application {
namespace {

// Falls back to the working directory when the link cannot be read, and to an empty string when
// that fails too, since both calls report through the error code instead of throwing.
std::string ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

std::string DefaultDataPath() {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "zorvan").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local" / "share" / "zorvan").string();
    return (std::filesystem::temp_directory_path() / "zorvan").string();
}

// An empty optional means the path has not been worked out yet, which keeps it distinct from a
// path set to an empty string.
struct State {
    std::string version = ZORVAN_APP_VERSION;
    std::optional<std::string> packagedContentPath;
    std::optional<std::string> dataPath;
};

// Never destroyed: game logic may ask for its paths from its own exit-time destructors.
State& S() {
    static State& state = *new State();
    return state;
}

}  // namespace

const std::string& Version() { return S().version; }
void SetVersion(std::string version) { S().version = std::move(version); }

RuntimePlatform Platform() { return RuntimePlatform::DesktopPlayer; }
std::string_view PlatformName() { return "LinuxPlayer"; }

// The reference points into the shared state, so a caller that needs the path beyond a later set
// or reset must copy it.
const std::string& PackagedContentPath() {
    auto& path = S().packagedContentPath;
    if (!path) path = (std::filesystem::path(ExecutableFolder()) / "content").string();
    return *path;
}
void SetPackagedContentPath(std::string path) { S().packagedContentPath = std::move(path); }

const std::string& DataPath() {
    auto& path = S().dataPath;
    if (!path) path = DefaultDataPath();
    return *path;
}
void SetDataPath(std::string path) { S().dataPath = std::move(path); }

bool IsPlaying() { return Player::Current() && Player::Current()->Running(); }

void Quit() { Player::Quit(); }
bool QuitRequested() { return Player::QuitRequested(); }

Event<bool>& FocusChanged() { return Player::FocusChanged(); }
Event<>& Quitting() { return Player::Quitting(); }

void Reset() {
    auto& s = S();
    s.version = ZORVAN_APP_VERSION;
    s.packagedContentPath.reset();
    s.dataPath.reset();
    // These are the Player's own events, so handlers added directly through Player are dropped as
    // well.
    Player::FocusChanged().Clear();
    Player::Quitting().Clear();
}

}  // namespace zorvan::engine::Application
