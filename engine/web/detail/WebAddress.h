#pragma once
// What an address points at, decided by its scheme (case ignored).
#include <string>
#include <string_view>

namespace zorvan::engine::detail {

enum class AddressKind { Empty, Http, FileUrl, PlainPath, Packaged, Unsupported };

AddressKind ClassifyAddress(std::string_view address);
// "file://" URL of a plain path, made absolute; bytes other than unreserved ones and "/"
// are percent-encoded.
std::string FileUrlOfPath(const std::string& path);

}  // namespace zorvan::engine::detail
