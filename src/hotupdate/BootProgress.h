#pragma once
// What the boot screen shows for the orchestrator's progress statics: the bar's fill and the
// status line. The boot driver draws it; the terminal front end mirrors it.
#include <cstdint>
#include <string>

namespace zorvan {

struct BootProgressView {
    float Fill = 0;  // 0..1
    std::string Text;
};

// From AssetBundleUpdate's statics as they are now.
BootProgressView CurrentBootProgress();
// Bytes per second as "{n}b/s", "{n}k/s" or "{n}m/s", truncating.
std::string FormatSpeed(int64_t value);

}  // namespace zorvan
