#pragma once
// What the game asks of the device to pick a quality level. This shell runs headless,
// so the graphics figures are neutral: no vendor (0) and no dedicated memory (0 MB).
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

}  // namespace DeviceInfo
}  // namespace zorvan::engine
