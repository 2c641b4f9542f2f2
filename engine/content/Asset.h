#pragma once
// Base of everything a bundle or the packaged resources hand out. Assets are shared: a
// bundle unloaded with its objects kept leaves them usable for as long as someone holds
// them; unloaded with its objects destroyed, each one drops its content and reports it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/BundleFormat.h"
#include "engine/core/Object.h"

namespace zorvan::engine {

class Asset : public Object {
public:
    explicit Asset(std::string name) : Object(std::move(name)) {}
    Asset(const Asset&) = delete;

    virtual AssetType Type() const = 0;
    // True once the bundle it came from was unloaded with its objects destroyed.
    bool Destroyed() const { return destroyed; }

    // Drops the content; a destroyed asset is empty.
    void Destroy() {
        destroyed = true;
        ReleaseContent();
    }

protected:
    virtual void ReleaseContent() = 0;

private:
    bool destroyed = false;
};

// Last path segment without its extension: the name an asset goes by.
std::string AssetShortName(std::string_view path);

// The asset of that type made from stored bytes and named after the path. Throws
// std::invalid_argument when the bytes do not decode.
std::shared_ptr<Asset> DecodeAsset(AssetType type, std::string_view path, std::vector<uint8_t> bytes);

}  // namespace zorvan::engine
