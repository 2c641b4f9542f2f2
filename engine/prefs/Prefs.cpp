/*
 * Supplies the codec that stores preferences in SQLite's own types, and the process-wide Prefs
 * instance. PreferenceStore calls Encode when it builds a batch and Decode when it loads rows; a
 * row that Decode rejects is logged and reads as absent. The static functions pass straight to one
 * DefaultInstance.
 */
#include "engine/prefs/Prefs.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/prefs/DefaultInstance.h"

namespace zorvan::engine {

namespace {

using detail::PrefValue;
using detail::StoredValue;

// ints as INTEGER, floats as REAL, strings as TEXT. SQLite turns a NaN REAL into NULL, so a
// NaN is kept as the 4 bytes of its bit pattern instead.
class PlainCodec final : public detail::ValueCodec {
public:
    StoredValue Encode(std::string_view, const PrefValue& value) const override {
        if (const int* i = std::get_if<int>(&value)) return int64_t{*i};
        if (const float* f = std::get_if<float>(&value)) {
            // Each float converts to double exactly, so the value survives the round trip
            // unchanged.
            if (!std::isnan(*f)) return double{*f};
            codec::Bytes bits(sizeof(float));
            std::memcpy(bits.data(), f, sizeof(float));
            return bits;
        }
        return std::get<std::string>(value);
    }

    std::optional<PrefValue> Decode(std::string_view key, const StoredValue& stored) const override {
        if (const int64_t* i = std::get_if<int64_t>(&stored)) {
            // The column holds 64 bits. A number outside the int range, such as 2147483648, is
            // rejected, not cut down to another value.
            if (*i >= INT32_MIN && *i <= INT32_MAX) return static_cast<int>(*i);
        } else if (const double* d = std::get_if<double>(&stored)) {
            // Converting a finite double beyond FLT_MAX to float is undefined, so 1e39 is
            // rejected, while infinity converts as it is.
            if (std::isinf(*d) || std::fabs(*d) <= FLT_MAX) return static_cast<float>(*d);
        } else if (const std::string* s = std::get_if<std::string>(&stored)) {
            // A BLOB counts as a float only when it is exactly 4 bytes long; other sizes fall
            // through to the warning.
            return *s;
        } else if (const auto* bits = std::get_if<codec::Bytes>(&stored); bits->size() == sizeof(float)) {
            float f;
            std::memcpy(&f, bits->data(), sizeof(float));
            return f;
        }
        Log::Warning("preference \"" + std::string(key) + "\" holds a value of no known type; ignored");
        return std::nullopt;
    }
};

detail::DefaultInstance<Prefs>& Instance() {
    // Built on first use, so it does not depend on the order of static initialization. A store
    // still open at normal process exit is destroyed with it, which saves pending changes.
    static detail::DefaultInstance<Prefs> instance("Prefs");
    return instance;
}

}  // namespace

Prefs::Prefs(std::filesystem::path file, PrefsOptions options)
    : PreferenceStore(std::move(file), options, std::make_unique<PlainCodec>()) {}

Prefs& Prefs::OpenDefault(std::filesystem::path file, PrefsOptions options) {
    return Instance().Replace(std::make_unique<Prefs>(std::move(file), options));
}

Prefs& Prefs::Default() { return Instance().Get(); }

void Prefs::CloseDefault() { Instance().Close(); }

}  // namespace zorvan::engine
