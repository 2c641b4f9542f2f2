#pragma once
// A rough class of the device from its processors, system memory and graphics adapter.
#include <cstdint>

namespace zorvan {

enum class DevicePerformanceLevel : int32_t { Low = 0, Mid = 1, High = 2 };

class DevicePerformanceUtil {
public:
    static constexpr int IntelVendorId = 32902;

    // Intel graphics or 4 processors or fewer: Low. Under 6000 MB of graphics memory: Mid
    // from 2000 MB of it with 4000 MB of system memory. From 6000 MB: High above 7999 MB of
    // system memory, Mid from 4000 MB. Everything else Low. Logs the figures it uses.
    static DevicePerformanceLevel GetDevicePerformanceLevel();
};

}  // namespace zorvan
