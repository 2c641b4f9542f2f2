#pragma once
// Device services of UtilsExtend through the Android bridge: the current activity, the
// toast, the clipboard and the platform switch.
#include <functional>
#include <string_view>

#include "engine/runtime/AndroidBridge.h"

namespace zorvan::UtilsExtend {

engine::JavaObject getActivity();
// Posts the toast to the activity's UI thread. Always the short notice: isLong is accepted
// and does not change it, as the game's texts were timed for the short one.
void ShowToast(std::string_view toastMsg, bool isLong);
void CopyToClibord(std::string_view line);
// Calls mobile if it is set; editor is never called.
void SwitchPlatformFunction(const std::function<void()>& mobile, const std::function<void()>& editor);

}  // namespace zorvan::UtilsExtend
