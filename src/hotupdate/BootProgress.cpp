/*
 * Turns the updater's static progress fields into one bar fill and one status line. A call reads
 * the statics afresh and keeps no state, so the view is only as current as the moment it was made.
 */
#include "src/hotupdate/BootProgress.h"

#include <algorithm>

#include <fmt/format.h>

#include "src/hotupdate/AssetBundleUpdate.h"

namespace zorvan {

BootProgressView CurrentBootProgress() {
    using U = AssetBundleUpdate;
    BootProgressView view;
    const int total = U::currentItemTotal;
    const int cap = std::max(0, total);
    const bool measuring = U::trackTransferStats && U::curDataSize > 0;
    float partial = 0;
    if (measuring)
        partial = std::clamp(static_cast<float>(U::downloadSize) / static_cast<float>(U::curDataSize), 0.0f, 1.0f);
    const int done = std::clamp(U::currentItemCompleted, 0, cap);
    // The fraction of the current item counts on top of the finished ones: with 4 items, 1 done
    // and half of the next downloaded, (0.5 + 1) / 4 gives 0.375. A total of zero gives 0 and
    // avoids the division.
    view.Fill = total > 0 ? std::clamp((partial + static_cast<float>(done)) / static_cast<float>(total), 0.0f, 1.0f) : 0.0f;
    const std::string counter = total > 0 ? fmt::format("({0}/{1})", done, total) : std::string();
    std::string status = U::currentStatus.empty() ? std::string("处理中") : U::currentStatus;
    if (measuring) {
        if (U::downloadSpeed > 0) {
            view.Text = counter + status + "  " + FormatSpeed(U::downloadSpeed);
            return view;
        }
        // Reached only without a positive speed, so a full download still reporting speed keeps
        // showing the speed.
        if (U::downloadSize >= U::curDataSize && U::downloadSize > 0) status = "资源处理中";
    }
    view.Text = counter + status;
    return view;
}

std::string FormatSpeed(int64_t value) {
    if (value < 1024) return fmt::format("{0}b/s", value);
    if (value < 1048576) return fmt::format("{0}k/s", value / 1024);
    return fmt::format("{0}m/s", value / 1048576);
}

}  // namespace zorvan
