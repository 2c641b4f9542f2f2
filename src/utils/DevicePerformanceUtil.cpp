/*
 * Grades the device by a chain of early returns: adapter vendor, processor count, then the two
 * memory sizes. Each later test relies on the earlier ones not having returned, so their order
 * matters. An Intel adapter returns before anything is logged.
 */
#include "src/utils/DevicePerformanceUtil.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/runtime/DeviceInfo.h"

namespace zorvan {

DevicePerformanceLevel DevicePerformanceUtil::GetDevicePerformanceLevel() {
    namespace Device = engine::DeviceInfo;
    if (Device::GraphicsDeviceVendorId() == IntelVendorId) return DevicePerformanceLevel::Low;
    const int processors = Device::ProcessorCount();
    engine::Log::Info("CPU核心数:" + std::to_string(processors));
    if (processors <= 4) return DevicePerformanceLevel::Low;
    const int graphics = Device::GraphicsMemorySize();
    const int system = Device::SystemMemorySize();
    engine::Log::Info("显存:" + std::to_string(graphics) + "内存:" + std::to_string(system));
    if (graphics < 6000) {
        return graphics >= 2000 && system >= 4000 ? DevicePerformanceLevel::Mid : DevicePerformanceLevel::Low;
    }
    // Graphics memory is at least 6000 here, so system memory alone decides: 8000 gives High, 7999
    // Mid, 3999 Low.
    if (system > 7999) return DevicePerformanceLevel::High;
    return system >= 4000 ? DevicePerformanceLevel::Mid : DevicePerformanceLevel::Low;
}

}  // namespace zorvan
