/*
 * Forwards device requests to the engine's Android bridge, asking for the current bridge on each
 * call instead of keeping one.
 */
#include "src/utils/UtilsExtendDevice.h"

#include <string>

namespace zorvan::UtilsExtend {

engine::JavaObject getActivity() { return engine::AndroidBridge::Current().CurrentActivity(); }

void ShowToast(std::string_view toastMsg, bool /*isLong*/) {
    engine::AndroidBridge& bridge = engine::AndroidBridge::Current();
    const engine::JavaObject activity = bridge.CurrentActivity();
    const engine::JavaObject context = bridge.ApplicationContext(activity);
    // The closure owns a copy of the text, because toastMsg is only a view and its buffer may be
    // gone by the time the UI thread runs this.
    bridge.RunOnUiThread(activity, [context, text = std::string(toastMsg)] {
        engine::AndroidBridge::Current().ShowToast(context, text, engine::ToastLength::Short);
    });
}

void CopyToClibord(std::string_view line) { engine::AndroidBridge::Current().SetClipboardText(line); }

void SwitchPlatformFunction(const std::function<void()>& mobile, const std::function<void()>& /*editor*/) {
    if (mobile) mobile();
}

}  // namespace zorvan::UtilsExtend
