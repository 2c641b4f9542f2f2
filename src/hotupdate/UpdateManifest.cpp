#include "src/hotupdate/UpdateManifest.h"

#include <limits>
#include <stdexcept>

#include "engine/codec/Json.h"
#include "src/hotupdate/IgnoreCase.h"

namespace zorvan {

using Json = engine::codec::Json::Value;

engine::codec::Hash128 UpdateItem::GetHash() const { return engine::codec::Hash128::Parse(Hash); }

bool UpdateItem::HasSameHash(const UpdateItem* other) const {
    return other != nullptr && IgnoreCase::Equals(Hash, other->Hash);
}

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

std::string ReadText(const Json& object, const char* member, const std::string& where) {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) Fail(where + "." + member + " is not a string");
    return it->get<std::string>();
}

template <typename T>
T ReadInteger(const Json& object, const char* member, const std::string& where) {
    auto it = object.find(member);
    if (it == object.end()) return 0;
    const char* kind = std::numeric_limits<T>::is_signed ? "a signed " : "an unsigned ";
    const std::string bad = where + "." + member + " is not " + kind + std::to_string(sizeof(T) * 8) + "-bit integer";
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) Fail(bad);
        return static_cast<T>(v);
    }
    if (it->is_number_integer()) {
        auto v = it->get<int64_t>();
        if (v < static_cast<int64_t>(std::numeric_limits<T>::min())) Fail(bad);
        if (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())) Fail(bad);
        return static_cast<T>(v);
    }
    Fail(bad);
}

UpdateItemPtr ReadItem(const Json& value, const std::string& key) {
    if (value.is_null()) return nullptr;
    const std::string where = "Items[\"" + key + "\"]";
    if (!value.is_object()) Fail(where + " is not an object");
    auto item = std::make_shared<UpdateItem>();
    item->Name = ReadText(value, "Name", where);
    item->Hash = ReadText(value, "Hash", where);
    item->CRC = ReadInteger<uint32_t>(value, "CRC", where);
    item->Size = ReadInteger<int64_t>(value, "Size", where);
    return item;
}

}  // namespace

namespace UpdateManifestJson {

std::string Write(const UpdateManifest& manifest) {
    Json root = Json::object();
    root["Version"] = manifest.Version;
    if (!manifest.Items) {
        root["Items"] = nullptr;
    } else {
        Json items = Json::object();
        for (const auto& [key, item] : *manifest.Items) {
            if (!item) {
                items[key] = nullptr;
                continue;
            }
            Json entry = Json::object();
            entry["Name"] = item->Name;
            entry["Hash"] = item->Hash;
            entry["CRC"] = item->CRC;
            entry["Size"] = item->Size;
            items[key] = std::move(entry);
        }
        root["Items"] = std::move(items);
    }
    return engine::codec::Json::Dump(root);
}

UpdateManifestPtr Read(std::string_view json) {
    if (json.size() > MaxManifestBytes)
        Fail("manifest text of " + std::to_string(json.size()) + " bytes exceeds the limit of " +
             std::to_string(MaxManifestBytes));
    const Json root = engine::codec::Json::Parse(json);
    if (root.is_null()) return nullptr;
    if (!root.is_object()) Fail("the manifest is not a JSON object");
    auto manifest = std::make_shared<UpdateManifest>();
    manifest->Version = ReadInteger<int32_t>(root, "Version", "manifest");
    auto items = root.find("Items");
    if (items == root.end() || items->is_null()) return manifest;
    if (!items->is_object()) Fail("manifest.Items is not an object");
    manifest->Items.emplace();
    for (auto it = items->begin(); it != items->end(); ++it) manifest->Items->Append(it.key(), ReadItem(it.value(), it.key()));
    return manifest;
}

}  // namespace UpdateManifestJson

}  // namespace zorvan
