/*
 * Reports processor, memory and graphics figures, taking them from a simulated profile when one is
 * set and from the system otherwise. Processor and memory figures are queried on each call, while
 * the graphics adapter is scanned once and remembered. A simulated profile replaces all four
 * figures together, so a field left at its default reads as 0. Clearing it brings the measured
 * figures back.
 */
#include "engine/runtime/DeviceInfo.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace zorvan::engine::DeviceInfo {
namespace {

// Never destroyed, like every static of the runtime: game logic may read it while exiting.
std::optional<DeviceProfile>& Simulated() {
    static auto& profile = *new std::optional<DeviceProfile>();
    return profile;
}

// The first line of a small sysfs file as an unsigned number, or nothing.
std::optional<uint64_t> ReadNumber(const std::filesystem::path& file, int base) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    std::string_view s = line;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    // from_chars accepts no 0x prefix in base 16 and would stop after the zero, so "0x1234" is cut
    // to "1234" first.
    if (base == 16 && (s.starts_with("0x") || s.starts_with("0X"))) s.remove_prefix(2);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // The whole line must be a number: "12 MB" gives nothing rather than 12, and so does a value
    // too large for 64 bits.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

const GraphicsAdapter& MeasuredAdapter() {
    // Scanned on first use and kept for the rest of the process, so an adapter added later is not
    // seen.
    static const GraphicsAdapter adapter = ReadGraphicsAdapter();
    return adapter;
}

}  // namespace

GraphicsAdapter ReadGraphicsAdapter(const std::filesystem::path& drmRoot) {
    GraphicsAdapter best;
    std::error_code ec;
    std::filesystem::directory_iterator it(drmRoot, ec), end;
    // An unreadable folder or a failed step ends the walk, and the best adapter found so far is
    // returned.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // card0, card1, ...; not the connectors (card0-HDMI-A-1).
        if (name.size() <= 4 || !name.starts_with("card") ||
            name.find_first_not_of("0123456789", 4) != std::string::npos)
            continue;
        const auto device = it->path() / "device";
        const auto vendor = ReadNumber(device / "vendor", 16);
        // PCI vendor ids are 16 bits wide, so a larger number is treated as malformed.
        if (!vendor || *vendor > 0xFFFF) continue;
        const auto vram = ReadNumber(device / "mem_info_vram_total", 10);
        const uint64_t mb = vram ? *vram / (1024 * 1024) : 0;
        // Clamped while still 64-bit, because a huge figure would not fit the int.
        const int memory = static_cast<int>(std::min<uint64_t>(mb, std::numeric_limits<int>::max()));
        // Vendor id 0 means nothing has been chosen yet. The strict comparison keeps the earlier
        // adapter on a tie: 0, 4096 and 4096 MB select the second.
        if (best.VendorId == 0 || memory > best.MemoryMB) best = {static_cast<int>(*vendor), memory};
    }
    return best;
}

int ProcessorCount() {
    if (Simulated()) return Simulated()->ProcessorCount;
    // sysconf returns -1 on failure, which becomes 1 here.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int SystemMemorySize() {
    if (Simulated()) return Simulated()->SystemMemoryMB;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied in 64 bits before dividing: 4194304 pages of 4096 bytes give 16384 MB.
    return static_cast<int>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024 * 1024));
}

int GraphicsMemorySize() { return Simulated() ? Simulated()->GraphicsMemoryMB : MeasuredAdapter().MemoryMB; }

int GraphicsDeviceVendorId() { return Simulated() ? Simulated()->GraphicsVendorId : MeasuredAdapter().VendorId; }

void Simulate(std::optional<DeviceProfile> profile) { Simulated() = profile; }

}  // namespace zorvan::engine::DeviceInfo
