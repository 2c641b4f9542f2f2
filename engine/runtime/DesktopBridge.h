#pragma once
// The Android bridge on a desktop: UI-thread jobs run on the main thread at the start of the
// next frame; a toast is logged ("Toast: <text>") and shown as a notice node on an overlay
// canvas for its duration (2 s short, 3.5 s long, real time); the clipboard keeps the text
// in-process and, where `xclip` or `wl-copy` is on the PATH, hands it to the system
// clipboard as well (the tool gets the text on its standard input, never on a command line).
#include <string>
#include <vector>

#include "engine/core/FrameHooks.h"
#include "engine/runtime/AndroidBridge.h"

namespace zorvan::engine {

class DesktopBridge final : public AndroidBridge {
public:
    static constexpr float ShortToastSeconds = 2.0f;
    static constexpr float LongToastSeconds = 3.5f;
    static constexpr const char* ToastNodeName = "[Toast]";

    DesktopBridge() = default;
    ~DesktopBridge() override;
    DesktopBridge(const DesktopBridge&) = delete;
    DesktopBridge& operator=(const DesktopBridge&) = delete;

    JavaObject CurrentActivity() override;
    JavaObject ApplicationContext(const JavaObject& activity) override;
    void RunOnUiThread(const JavaObject& activity, std::function<void()> job) override;
    void ShowToast(const JavaObject& context, std::string_view text, ToastLength length) override;
    void SetClipboardText(std::string_view text) override;
    std::string ClipboardText() const override { return clipboard; }

    // The system clipboard tool found on the PATH ("xclip", then "wl-copy"), or empty.
    static std::string FindClipboardTool();

private:
    void RunUiJobs();

    std::vector<std::function<void()>> uiJobs;
    FrameHooks::Token uiHook = 0;
    FrameHooks::Token shutdownHook = 0;
    std::string clipboard;
};

}  // namespace zorvan::engine
