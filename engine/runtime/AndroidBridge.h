#pragma once
// What the shell asks of the Android side: the current activity and its application
// context, posting a job to the UI thread, toasts and the clipboard. This build runs on the
// desktop implementation (DesktopBridge); tests may put another in its place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zorvan::engine {

// A handle of an object on the other side; Id 0 is none.
struct JavaObject {
    std::string ClassName;
    uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
};

enum class ToastLength : int32_t { Short = 0, Long = 1 };

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;

    virtual JavaObject CurrentActivity() = 0;
    virtual JavaObject ApplicationContext(const JavaObject& activity) = 0;
    // Runs the job on the activity's UI thread, later; main thread only.
    virtual void RunOnUiThread(const JavaObject& activity, std::function<void()> job) = 0;
    virtual void ShowToast(const JavaObject& context, std::string_view text, ToastLength length) = 0;
    virtual void SetClipboardText(std::string_view text) = 0;
    virtual std::string ClipboardText() const = 0;

    // The bridge in use: the desktop one unless replaced.
    static AndroidBridge& Current();
    // Null puts a fresh desktop bridge back.
    static void SetCurrent(std::unique_ptr<AndroidBridge> bridge);
};

}  // namespace zorvan::engine
