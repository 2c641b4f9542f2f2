#pragma once
// Raw bytes or text from a bundle or the packaged resources (game-logic libraries,
// metadata files, configuration).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/content/Asset.h"

namespace zorvan::engine {

class TextAsset final : public Asset {
public:
    TextAsset(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name)), bytes(std::move(bytes)) {}

    static constexpr AssetType StaticType = AssetType::Bytes;
    AssetType Type() const override { return StaticType; }
    const std::vector<uint8_t>& Bytes() const { return bytes; }
    // The bytes as UTF-8 text, unchanged.
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

private:
    void ReleaseContent() override { std::vector<uint8_t>().swap(bytes); }

    std::vector<uint8_t> bytes;
};

}  // namespace zorvan::engine
