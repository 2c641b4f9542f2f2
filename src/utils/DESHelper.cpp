/*
 * Encrypts and decrypts texts with one key and IV pair shared by the whole process. SetKeys swaps
 * in a complete, immutable Keys object under keysMutex, and each cipher call first takes its own
 * shared_ptr to it. Encryption ends in Base64; decryption undoes the marker replacements, decodes
 * the Base64 and only then deciphers.
 */
#include "src/utils/DESHelper.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/codec/Des.h"
#include "engine/codec/Utf8.h"
#include "src/utils/UtilsExtendEncoding.h"

namespace zorvan {

namespace codec = engine::codec;

namespace {

struct Keys {
    std::array<uint8_t, codec::Des::KeySize> key;
    std::array<uint8_t, codec::Des::IvSize> iv;
};

std::mutex keysMutex;
std::shared_ptr<const Keys> installed;

std::shared_ptr<const Keys> CurrentKeys() {
    std::lock_guard lock(keysMutex);
    if (!installed) throw std::runtime_error("DESHelper: no DES key and IV are set");
    return installed;
}

// Builds a new text rather than replacing in place (GCC 12 warns falsely on in-place replace).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0;;) {
        size_t hit = text.find(from, at);
        // On the last round hit is npos and substr clips the length, so the whole tail is
        // appended: "a_%_b" gives "a", "/", then "b".
        out.append(text.substr(at, hit - at));
        if (hit == std::string_view::npos) return out;
        out.append(to);
        at = hit + from.size();
    }
}

}  // namespace

void DESHelper::SetKeys(const std::string& key, const std::string& iv) {
    if (key.size() != codec::Des::KeySize || iv.size() != codec::Des::IvSize)
        throw std::invalid_argument("DESHelper: key and IV must be 8 bytes each");
    auto keys = std::make_shared<Keys>();
    std::copy(key.begin(), key.end(), keys->key.begin());
    std::copy(iv.begin(), iv.end(), keys->iv.begin());
    std::lock_guard lock(keysMutex);
    // Only the pointer changes under the lock, so a cipher call already running finishes with the
    // pair it took.
    installed = std::move(keys);
}

void DESHelper::ClearKeys() {
    std::lock_guard lock(keysMutex);
    installed.reset();
}

std::string DESHelper::DesEncrypt(const std::string& normalTxt) {
    auto keys = CurrentKeys();
    return UtilsExtend::ToBase64(codec::Des::Encrypt(codec::AsBytes(normalTxt), keys->key, keys->iv));
}

std::optional<std::string> DESHelper::DesDecrypt(const std::string& securityTxt) {
    auto keys = CurrentKeys();
    codec::Bytes cipher;
    // The try covers the Base64 step alone: std::invalid_argument from Decrypt below has to reach
    // the caller instead of turning into an empty result.
    try {
        cipher = UtilsExtend::Base64ToBytes(ReplaceAll(ReplaceAll(securityTxt, "_%_", "/"), "-%-", "#"));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    return codec::Utf8::FromBytes(codec::Des::Decrypt(cipher, keys->key, keys->iv));
}

}  // namespace zorvan
