/*
 * Writes a manifest as JSON text and gives an item's hash in binary form or compared with another
 * item's. Write builds a document tree entry by entry in the map's order and dumps it.
 */
#include "src/hotupdate/UpdateManifest.h"

#include "engine/codec/Json.h"
#include "src/hotupdate/IgnoreCase.h"

namespace zorvan {

using Json = engine::codec::Json::Value;

engine::codec::Hash128 UpdateItem::GetHash() const { return engine::codec::Hash128::Parse(Hash); }

bool UpdateItem::HasSameHash(const UpdateItem* other) const {
    return other != nullptr && IgnoreCase::Equals(Hash, other->Hash);
}

namespace UpdateManifestJson {

std::string Write(const UpdateManifest& manifest) {
    Json root = Json::object();
    root["Version"] = manifest.Version;
    if (!manifest.Items) {
        root["Items"] = nullptr;
    } else {
        Json items = Json::object();
        for (const auto& [key, item] : *manifest.Items) {
            // A null item keeps its key with a JSON null, so Read gets the same null entry back.
            if (!item) {
                items[key] = nullptr;
                continue;
            }
            Json entry = Json::object();
            entry["Name"] = item->Name;
            entry["Hash"] = item->Hash;
            entry["CRC"] = item->CRC;
            entry["Size"] = item->Size;
            // Keys spelled exactly alike share one member, so the later item wins.
            items[key] = std::move(entry);
        }
        root["Items"] = std::move(items);
    }
    return engine::codec::Json::Dump(root);
}

}  // namespace UpdateManifestJson

}  // namespace zorvan
