#pragma once
// Resources packaged with the application: files below the "Resources" folder of the
// packaged-content path, such as "AOT/System.dll". A path names the file as it is, or
// without its extension ("AOT/System.dll" also finds "AOT/System.dll.bytes"; the first in
// name order wins). Each call reads the file again.
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/Asset.h"

namespace zorvan::engine::Resources {

inline constexpr std::string_view FolderName = "Resources";

// Null when the path is invalid (absolute, "..", NUL, ...), names no file, or the file does
// not decode as the type (the reason is logged).
std::shared_ptr<Asset> Load(std::string_view path, AssetType type);

template <typename T>
std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(Load(path, T::StaticType));
}

}  // namespace zorvan::engine::Resources
