#pragma once
// What the game asks of the device to pick a quality level, read from the machine: the
// processors online, the physical memory, and the graphics adapter's PCI vendor id and
// dedicated memory from the kernel's DRM devices (0 when there is none, or the driver does
// not report its memory, as integrated adapters do not).
#include <filesystem>
#include <optional>

namespace zorvan::engine {

struct DeviceProfile {
    int ProcessorCount = 0;
    int SystemMemoryMB = 0;
    int GraphicsMemoryMB = 0;
    int GraphicsVendorId = 0;
};

namespace DeviceInfo {

int ProcessorCount();
int SystemMemorySize();    // MB
int GraphicsMemorySize();  // MB
int GraphicsDeviceVendorId();

// Replaces the measured figures until cleared; lets tests stand in for other devices.
void Simulate(std::optional<DeviceProfile> profile);

struct GraphicsAdapter {
    int VendorId = 0;
    int MemoryMB = 0;
};
// The adapter with the most dedicated memory among drmRoot/card<N>/device (the first one
// with a vendor when none reports memory). Unreadable or malformed files count as absent.
GraphicsAdapter ReadGraphicsAdapter(const std::filesystem::path& drmRoot = "/sys/class/drm");

}  // namespace DeviceInfo
}  // namespace zorvan::engine
