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

// True while a Player runs frames.
bool IsPlaying();

// A request: the Player completes the current frame, then stops.
void Quit();
bool QuitRequested();

// Focus (true when gained) and quit notifications for code outside components, raised by
// the Player alongside the components' own notifications.
Event<bool>& FocusChanged();
Event<>& Quitting();

// Restores every default; tests call this between cases.
void Reset();

}  // namespace Application
}  // namespace zorvan::engine
