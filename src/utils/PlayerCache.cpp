/*
 * Converts player values to and from text and keeps them in the preferences store. StoreInDevice
 * picks a ToText overload and passes the result to Write, which saves at once; RestoreInDevice
 * reads the text and hands it to the Parse function for its type. Both reach the store through
 * Store(), which opens the default one on demand. The text forms here and the parsers must stay in
 * step, or values already saved read back as defaults.
 */
#include "src/utils/PlayerCache.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/runtime/Application.h"

namespace zorvan {
namespace PlayerCacheDetail {
namespace {

std::string_view Trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The whole (trimmed) text as T, or T{}; a leading "+" is accepted as it is when written by hand.
template <typename T>
T ParseNumber(std::string_view s) {
    s = Trimmed(s);
    // The plus stays on "+" and "+-5", which makes from_chars fail and the result T{}.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    if constexpr (std::is_floating_point_v<T>) {
        // These are the exact spellings Shortest writes for non-finite values.
        if (s == "NaN") return std::numeric_limits<T>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<T>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<T>::infinity();
    }
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow and leftover characters both end as T{}: "3000000000" read as int32 gives 0, and so
    // does "12x".
    if (ec != std::errc() || end != s.data() + s.size()) return T{};
    return value;
}

template <typename T>
std::string Shortest(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // The shortest form of a float or double fits well within 64 characters, so the error code of
    // to_chars is not examined.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <typename T>
std::string Integer(T v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; when demangling
    // fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void NotSupported(const std::type_info& type) { throw std::invalid_argument("Not support this type " + TypeName(type)); }

std::string ToText(bool v) { return v ? "True" : "False"; }
std::string ToText(char v) { return std::string(1, v); }
std::string ToText(int64_t v) { return Integer(v); }
std::string ToText(uint64_t v) { return Integer(v); }
std::string ToText(double v) { return Shortest(v); }
// Kept apart from the double overload: 0.1f is written as 0.1, whereas widened to double first it
// would become 0.10000000149011612.
std::string ToText(float v) { return Shortest(v); }

// Anything but "true" in some letter case is false, "1" included.
bool ParseBool(std::string_view s) {
    s = Trimmed(s);
    return EqualsIgnoringCase(s, "true");
}

// Not trimmed, unlike the other parsers, so a stored blank or tab reads back as itself.
char ParseChar(std::string_view s) { return s.size() == 1 ? s[0] : '\0'; }
int64_t ParseInt64(std::string_view s) { return ParseNumber<int64_t>(s); }
int32_t ParseInt32(std::string_view s) { return ParseNumber<int32_t>(s); }
uint32_t ParseUInt32(std::string_view s) { return ParseNumber<uint32_t>(s); }
uint64_t ParseUInt64(std::string_view s) { return ParseNumber<uint64_t>(s); }
double ParseDouble(std::string_view s) { return ParseNumber<double>(s); }
float ParseFloat(std::string_view s) { return ParseNumber<float>(s); }

}  // namespace PlayerCacheDetail

engine::PreferenceStore& PlayerCache::Store() {
    // Default() signals with std::logic_error that no store is open yet; that is the cue to open
    // one here, not a failure.
    try {
        return engine::ProtectedPrefs::Default();
    } catch (const std::logic_error&) {
        const std::filesystem::path data = engine::Application::DataPath();
        std::error_code ignored;  // a folder that cannot be made fails below, with the store's own reason
        std::filesystem::create_directories(data, ignored);
        return engine::ProtectedPrefs::OpenDefault(data / "PlayerCache.db", data / "PlayerCache.key");
    }
}

void PlayerCache::Write(std::string_view key, const std::string& text) {
    // SetString and Save must go to the same store, and a change counts as kept only after Save.
    engine::PreferenceStore& store = Store();
    store.SetString(key, text);
    store.Save();
}

bool PlayerCache::HasKey(std::string_view key) { return Store().HasKey(key); }

void PlayerCache::RemoveKey(std::string_view key) {
    engine::PreferenceStore& store = Store();
    store.DeleteKey(key);
    store.Save();
}

}  // namespace zorvan
