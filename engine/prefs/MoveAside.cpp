/*
 * Moves a damaged file and its companions to names that share one unused suffix, built from the
 * current UTC second. When that suffix is taken, as after an earlier move in the same second, a
 * counter is added, starting at -2.
 */
#include "engine/prefs/MoveAside.h"

#include <chrono>
#include <ctime>
#include <string>

namespace zorvan::engine::detail {

namespace {

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    // The stamp takes 16 characters and a terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path out = file;
    out += suffix;
    return out;
}

}  // namespace

std::filesystem::path MoveAside(const std::filesystem::path& file, std::initializer_list<const char*> companionSuffixes) {
    const std::string base = ".corrupt-" + UtcStamp();
    std::string suffix = base;
    // One existing companion name is enough to rule a suffix out, so the whole set can move under
    // the same one.
    auto taken = [&](const std::string& s) {
        if (std::filesystem::exists(WithSuffix(file, s))) return true;
        for (const char* companion : companionSuffixes)
            if (std::filesystem::exists(WithSuffix(file, s + companion))) return true;
        return false;
    };
    for (int n = 2; taken(suffix); ++n) suffix = base + "-" + std::to_string(n);

    const auto aside = WithSuffix(file, suffix);
    // The main file goes first: if this throws, no companion has moved yet.
    std::filesystem::rename(file, aside);
    for (const char* companion : companionSuffixes) {
        const auto from = WithSuffix(file, companion);
        // The companion's suffix goes after the new name, so a "-wal" file, for example, still
        // pairs with its moved database.
        if (std::filesystem::exists(from)) std::filesystem::rename(from, WithSuffix(aside, companion));
    }
    return aside;
}

}  // namespace zorvan::engine::detail
