#pragma once
// Small typed values of the player kept in the protected preferences store, each as its
// default text form (42, 3.5, True) and parsed back by its type. Floats and doubles are
// written in the shortest form that reads back to the same value, with "." in any locale.
// Every change is saved at once, so it survives the process.
//
// The store is the process-wide protected store; when the application has not opened one,
// the first use opens "PlayerCache.db" (key "PlayerCache.key") in the data folder.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/prefs/ProtectedPrefs.h"

namespace zorvan {

namespace PlayerCacheDetail {
template <typename T>
inline constexpr bool IsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                               std::is_same_v<T, const char*> || std::is_same_v<T, char*>;
template <typename T>
inline constexpr bool IsSupported =
    IsText<T> || std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, double> ||
    std::is_same_v<T, char> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t> ||
    std::is_same_v<T, bool> || std::is_same_v<T, float>;

std::string TypeName(const std::type_info& type);
[[noreturn]] void NotSupported(const std::type_info& type);

std::string ToText(bool v);
std::string ToText(char v);
std::string ToText(int64_t v);
std::string ToText(uint64_t v);
std::string ToText(double v);
std::string ToText(float v);

// Default (0, false, '\0') for texts that do not parse.
bool ParseBool(std::string_view s);
char ParseChar(std::string_view s);
int64_t ParseInt64(std::string_view s);
int32_t ParseInt32(std::string_view s);
uint32_t ParseUInt32(std::string_view s);
uint64_t ParseUInt64(std::string_view s);
double ParseDouble(std::string_view s);
float ParseFloat(std::string_view s);
}  // namespace PlayerCacheDetail

class PlayerCache {
public:
    static engine::PreferenceStore& Store();

    // Any other T than text, int64, int32, double, char, uint32, uint64, bool and float
    // fails with std::invalid_argument "Not support this type <type>", storing nothing.
    template <typename T>
    static void StoreInDevice(std::string_view key, const T& value) {
        using U = std::decay_t<T>;
        namespace d = PlayerCacheDetail;
        if constexpr (!d::IsSupported<U>) {
            d::NotSupported(typeid(U));
        } else {
            std::string text;
            if constexpr (d::IsText<U>) text = std::string(std::string_view(value));
            else if constexpr (std::is_same_v<U, int32_t>) text = d::ToText(static_cast<int64_t>(value));
            else if constexpr (std::is_same_v<U, uint32_t>) text = d::ToText(static_cast<uint64_t>(value));
            else text = d::ToText(value);
            Write(key, text);
        }
    }

    // T's default when the key is absent (or its value failed the store's check).
    template <typename T>
    static T RestoreInDevice(std::string_view key) {
        namespace d = PlayerCacheDetail;
        if constexpr (!(d::IsSupported<T> && (!d::IsText<T> || std::is_same_v<T, std::string>))) {
            d::NotSupported(typeid(T));
        } else {
            engine::PreferenceStore& store = Store();
            if (!store.HasKey(key)) return T{};
            const std::string s = store.GetString(key);
            if constexpr (std::is_same_v<T, std::string>) return s;
            else if constexpr (std::is_same_v<T, bool>) return d::ParseBool(s);
            else if constexpr (std::is_same_v<T, char>) return d::ParseChar(s);
            else if constexpr (std::is_same_v<T, int64_t>) return d::ParseInt64(s);
            else if constexpr (std::is_same_v<T, int32_t>) return d::ParseInt32(s);
            else if constexpr (std::is_same_v<T, uint32_t>) return d::ParseUInt32(s);
            else if constexpr (std::is_same_v<T, uint64_t>) return d::ParseUInt64(s);
            else if constexpr (std::is_same_v<T, double>) return d::ParseDouble(s);
            else return d::ParseFloat(s);
        }
    }

    static bool HasKey(std::string_view key);
    static void RemoveKey(std::string_view key);

private:
    static void Write(std::string_view key, const std::string& text);
};

}  // namespace zorvan
