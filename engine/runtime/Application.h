#pragma once
// The running application as the game sees it: its version, platform, content and data
// folders, play state, and the focus and quit notifications. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace zorvan::engine {

// Numeric platform identifiers; the desktop ones are the only ones this shell runs on.
enum class RuntimePlatform : int {
    DesktopPlayer = 2,
    DesktopEditor = 7,
};

namespace Application {

// The installed build's version; defaults to the version the build was packaged with.
const std::string& Version();
void SetVersion(std::string version);

RuntimePlatform Platform();
std::string_view PlatformName();

// Folder of the content shipped with the application (update manifest, bundles, resources).
// Defaults to "content" beside the executable.
const std::string& PackagedContentPath();
void SetPackagedContentPath(std::string path);

// Writable per-user folder (bundle cache, stores). Defaults to $XDG_DATA_HOME/zorvan,
// else ~/.local/share/zorvan.
const std::string& DataPath();
void SetDataPath(std::string path);

// True while a frame loop runs.
bool IsPlaying();
void SetPlaying(bool playing);

// Asks the frame loop to stop after the current frame.
void Quit();
bool QuitRequested();

// Raised by the frame loop; true when the application gains focus.
Event<bool>& FocusChanged();
// Raised once when the application is about to quit.
Event<>& Quitting();

// Restores every default; tests call this between cases.
void Reset();

}  // namespace Application
}  // namespace zorvan::engine
