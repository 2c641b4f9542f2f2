/*
 * Carries out the Android-side requests with desktop means. Posted jobs wait in a queue that a
 * frame hook drains, toasts go to the log and an on-screen notice, and clipboard text is stored
 * here and also fed to an external tool when one is found. The activity and context are fixed
 * handles with non-zero ids, and an empty handle turns a job or toast request into a no-op.
 * Feeding the tool happens on a detached thread that owns its own copy of the text.
 */
#include "engine/runtime/DesktopBridge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/runtime/ToastNotice.h"

extern char** environ;

namespace zorvan::engine {
namespace {

std::unique_ptr<AndroidBridge>& Installed() {
    // Never destroyed: game logic may show a toast while the process exits.
    static auto& bridge = *new std::unique_ptr<AndroidBridge>();
    return bridge;
}

// Returns the first executable match in PATH order, or an empty string when PATH is unset or
// nothing matches.
std::string FindOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // Shells read an empty entry as the current directory; here it is skipped, so a tool is
        // not picked up from there.
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Starts the tool with the text on its standard input. A socket rather than a pipe feeds
// it, so a tool that quits early cannot raise SIGPIPE in this process.
void HandToTool(const std::string& tool, std::string text) {
    int fds[2];
    // Close-on-exec matters for the end kept here: if the tool inherited it, closing it in this
    // process would not end the tool's input.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    // The tool arrives as a full path, so only its last seven characters are compared.
    const bool wayland = tool.size() >= 7 && tool.compare(tool.size() - 7, 7, "wl-copy") == 0;
    std::string arg0 = wayland ? "wl-copy" : "xclip";
    std::string sel = "-selection", clip = "clipboard";
    char* xclipArgs[] = {arg0.data(), sel.data(), clip.data(), nullptr};
    char* wlArgs[] = {arg0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard input does not carry close-on-exec, so it is the one end the tool
    // keeps.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, wayland ? wlArgs : xclipArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        Log::Warning("clipboard: cannot start " + tool);
        return;
    }
    // The tool may take its time; the game does not wait for it.
    std::thread([fd = fds[0], pid, text = std::move(text)] {
        for (size_t sent = 0; sent < text.size();) {
            // MSG_NOSIGNAL turns a closed peer into an error return, which ends the loop. A send
            // may take only part of the text, so the rest goes out in later rounds.
            const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
        // Closing the socket above signals the end of the text. Waiting then collects the exit
        // status, so the finished tool does not linger as a zombie.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

AndroidBridge& AndroidBridge::Current() {
    auto& bridge = Installed();
    // Covers both the first use and the call after SetCurrent was given null.
    if (!bridge) bridge = std::make_unique<DesktopBridge>();
    return *bridge;
}

void AndroidBridge::SetCurrent(std::unique_ptr<AndroidBridge> bridge) { Installed() = std::move(bridge); }

DesktopBridge::~DesktopBridge() {
    // The hooks capture this, so they must be gone before the bridge is.
    if (uiHook) FrameHooks::Remove(uiHook);
    if (shutdownHook) FrameHooks::Remove(shutdownHook);
}

JavaObject DesktopBridge::CurrentActivity() { return {"DesktopActivity", 1}; }

JavaObject DesktopBridge::ApplicationContext(const JavaObject& activity) {
    if (!activity) return {};
    return {"DesktopApplicationContext", 2};
}

void DesktopBridge::RunOnUiThread(const JavaObject& activity, std::function<void()> job) {
    if (!activity || !job) return;
    uiJobs.push_back(std::move(job));
    // One pair of hooks serves all jobs and stays in place between frames, so only the first job
    // adds it.
    if (uiHook) return;
    uiHook = FrameHooks::Add(FrameHooks::Phase::EarlyUpdate, [this] { RunUiJobs(); });
    shutdownHook = FrameHooks::Add(FrameHooks::Phase::Shutdown, [this] {
        // Zeroed tokens keep the destructor from removing these hooks again and let a later job
        // add new ones. Jobs still waiting are dropped without running.
        uiHook = shutdownHook = 0;
        uiJobs.clear();
    });
}

void DesktopBridge::RunUiJobs() {
    // Jobs posted by a job run next frame.
    std::vector<std::function<void()>> due;
    // The swap also keeps the loop's iterators valid, since a job that posts another one appends
    // to uiJobs and not to due.
    due.swap(uiJobs);
    for (auto& job : due) job();
}

void DesktopBridge::ShowToast(const JavaObject& context, std::string_view text, ToastLength length) {
    if (!context) return;
    Log::Info("Toast: " + std::string(text));
    ToastNotice::Show(text, length == ToastLength::Long ? LongToastSeconds : ShortToastSeconds);
}

void DesktopBridge::SetClipboardText(std::string_view text) {
    // Stored first, so ClipboardText returns the text even when no tool exists or it fails to
    // start.
    clipboard = std::string(text);
    const std::string tool = FindClipboardTool();
    if (!tool.empty()) HandToTool(tool, clipboard);
}

std::string DesktopBridge::FindClipboardTool() {
    std::string tool = FindOnPath("xclip");
    return tool.empty() ? FindOnPath("wl-copy") : tool;
}

}  // namespace zorvan::engine
