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

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

void DESHelper::SetKeys(const std::string& key, const std::string& iv) {
    if (key.size() != codec::Des::KeySize || iv.size() != codec::Des::IvSize)
        throw std::invalid_argument("DESHelper: key and IV must be 8 bytes each");
    auto keys = std::make_shared<Keys>();
    std::copy(key.begin(), key.end(), keys->key.begin());
    std::copy(iv.begin(), iv.end(), keys->iv.begin());
    std::lock_guard lock(keysMutex);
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
    try {
        cipher = UtilsExtend::Base64ToBytes(ReplaceAll(ReplaceAll(securityTxt, "_%_", "/"), "-%-", "#"));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    return codec::Utf8::FromBytes(codec::Des::Decrypt(cipher, keys->key, keys->iv));
}

}  // namespace zorvan
