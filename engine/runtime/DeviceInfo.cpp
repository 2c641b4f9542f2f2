#include "engine/runtime/DeviceInfo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace zorvan::engine::DeviceInfo {
namespace {

// Never destroyed, like every static of the runtime: game logic may read it while exiting.
std::optional<DeviceProfile>& Simulated() {
    static auto& profile = *new std::optional<DeviceProfile>();
    return profile;
}

}  // namespace

int ProcessorCount() {
    if (Simulated()) return Simulated()->ProcessorCount;
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int SystemMemorySize() {
    if (Simulated()) return Simulated()->SystemMemoryMB;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024 * 1024));
}

int GraphicsMemorySize() { return Simulated() ? Simulated()->GraphicsMemoryMB : 0; }

int GraphicsDeviceVendorId() { return Simulated() ? Simulated()->GraphicsVendorId : 0; }

void Simulate(std::optional<DeviceProfile> profile) { Simulated() = profile; }

}  // namespace zorvan::engine::DeviceInfo
