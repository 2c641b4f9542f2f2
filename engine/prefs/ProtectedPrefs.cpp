/*
 * Supplies the codec that encrypts each preference with AES-GCM, and the process-wide
 * ProtectedPrefs instance. Encode writes a type byte and the value into a plain buffer, seals it
 * together with the preference's name, and puts the format byte in front; Decode undoes these
 * steps in reverse and checks each one. The key comes from the key file once, at construction, and
 * stays in the codec for the life of the store.
 */
#include "engine/prefs/ProtectedPrefs.h"

#include <algorithm>
#include <cstring>

#include "engine/codec/AesGcm.h"
#include "engine/core/Log.h"
#include "engine/prefs/DefaultInstance.h"
#include "engine/prefs/KeyFile.h"

namespace zorvan::engine {

namespace {

using codec::Bytes;
using detail::PrefValue;
using detail::StoredValue;

// Stored form: a BLOB of format byte, then nonce, ciphertext and tag. The plain text is a
// type byte and the value (ints and floats as 4 little-endian bytes, strings as UTF-8).
constexpr uint8_t FormatV1 = 1;
// These values are part of the stored data, so changing one makes existing values of that type
// unreadable.
enum : uint8_t { TypeInt = 'i', TypeFloat = 'f', TypeString = 's' };

// `first` and then `rest`, in one buffer.
Bytes Prefixed(uint8_t first, codec::ByteView rest) {
    Bytes out(1 + rest.size());
    out[0] = first;
    std::copy(rest.begin(), rest.end(), out.begin() + 1);
    return out;
}

// Data that is authenticated but not stored: the format byte and the preference's name. A sealed
// value copied under another name therefore fails to open. Encode and Decode must build it
// identically.
Bytes AssociatedData(std::string_view key) { return Prefixed(FormatV1, codec::AsBytes(key)); }

void PutWord(Bytes& out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Starts at index 1 to skip the type byte, so the caller must first make sure that `in` has 5
// bytes.
uint32_t GetWord(const Bytes& in) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= uint32_t(in[1 + static_cast<size_t>(i)]) << (8 * i);
    return word;
}

class SealedCodec final : public detail::ValueCodec {
public:
    explicit SealedCodec(const codec::AesGcm::Key& key) : key(key) {}

    StoredValue Encode(std::string_view name, const PrefValue& value) const override {
        Bytes plain;
        if (const int* i = std::get_if<int>(&value)) {
            plain.push_back(TypeInt);
            // The int 300 becomes 'i' followed by 2C 01 00 00. Negative numbers pass through
            // uint32_t and come back unchanged.
            PutWord(plain, static_cast<uint32_t>(*i));
        } else if (const float* f = std::get_if<float>(&value)) {
            uint32_t bits;
            // Sealing the bit pattern keeps every float as it is, NaN included.
            std::memcpy(&bits, f, sizeof bits);
            plain.push_back(TypeFloat);
            PutWord(plain, bits);
        } else {
            const auto& s = std::get<std::string>(value);
            plain.push_back(TypeString);
            plain.insert(plain.end(), s.begin(), s.end());
        }
        return Prefixed(FormatV1, codec::AesGcm::Seal(key, plain, AssociatedData(name)));
    }

    // Every failure ends in the same error and an empty result: a value that is not a BLOB, an
    // unknown format byte, a failed Open, or plain text of the wrong shape.
    std::optional<PrefValue> Decode(std::string_view name, const StoredValue& stored) const override {
        const auto* sealed = std::get_if<Bytes>(&stored);
        std::optional<Bytes> plain;
        // The emptiness check has to come before reading the format byte and before subspan(1),
        // which needs at least one byte.
        if (sealed && !sealed->empty() && (*sealed)[0] == FormatV1)
            plain = codec::AesGcm::Open(key, codec::ByteView(*sealed).subspan(1), AssociatedData(name));
        if (plain && !plain->empty()) {
            const uint8_t type = (*plain)[0];
            // A number is exactly 5 bytes: the type and 4 bytes of value. Strings have no length
            // check, since an empty one is just its type byte.
            if ((type == TypeInt || type == TypeFloat) && plain->size() == 5) {
                const uint32_t word = GetWord(*plain);
                if (type == TypeInt) return static_cast<int>(word);
                float f;
                std::memcpy(&f, &word, sizeof f);
                return f;
            }
            if (type == TypeString) return std::string(plain->begin() + 1, plain->end());
        }
        Log::Error("protected preference \"" + std::string(name) +
                   "\" failed its integrity check (altered, or sealed with another key); treated as absent");
        return std::nullopt;
    }

private:
    const codec::AesGcm::Key key;
};

detail::DefaultInstance<ProtectedPrefs>& Instance() {
    static detail::DefaultInstance<ProtectedPrefs> instance("ProtectedPrefs");
    return instance;
}

}  // namespace

// The key is loaded while the base's arguments are evaluated, so a key file that can be neither
// read nor created throws before the preferences file is opened.
ProtectedPrefs::ProtectedPrefs(std::filesystem::path file, const std::filesystem::path& keyFile, PrefsOptions options)
    : PreferenceStore(std::move(file), options, std::make_unique<SealedCodec>(detail::LoadOrCreateKey(keyFile))) {}

ProtectedPrefs& ProtectedPrefs::OpenDefault(std::filesystem::path file, const std::filesystem::path& keyFile,
                                            PrefsOptions options) {
    // The new store is complete before Replace runs, so if its construction throws, the current
    // default stays in place.
    return Instance().Replace(std::make_unique<ProtectedPrefs>(std::move(file), keyFile, options));
}

ProtectedPrefs& ProtectedPrefs::Default() { return Instance().Get(); }

void ProtectedPrefs::CloseDefault() { Instance().Close(); }

}  // namespace zorvan::engine
