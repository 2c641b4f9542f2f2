/*
 * Each bundle is packed in memory, measured for its hash, CRC and size, and written, while its
 * dependency list is collected. After the loop those lists become the manifest bundle, a packaged
 * folder also gets its resources and AOT payloads, and the update manifest closes the release.
 * ReleaseFolder alone decides where the tree starts.
 */
#include "tools/pack/ReleaseWriter.h"

#include <set>
#include <stdexcept>

#include "engine/codec/Hash128.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/BundleWriter.h"
#include "engine/content/ContentNames.h"
#include "engine/runtime/AotMetadata.h"
#include "tools/pack/AtomicFile.h"

namespace zorvan::tools {

namespace fs = std::filesystem;

fs::path ReleaseFolder(const fs::path& out, const ReleaseLayout& layout) {
    if (layout.ServerAppVersion.empty()) return out;
    // The version becomes a folder name, so it must pass the bundle-name rules; an empty problem
    // text means it did.
    if (std::string problem = engine::BundleNameProblem(layout.ServerAppVersion); !problem.empty())
        throw std::invalid_argument("app version \"" + layout.ServerAppVersion + "\": " + problem);
    return out / "download" / "vrkp" / layout.ServerAppVersion / "Android";
}

UpdateManifest WriteRelease(const ContentSource& content, int32_t version, const fs::path& out,
                            const ReleaseLayout& layout) {
    const fs::path folder = ReleaseFolder(out, layout);
    const fs::path bundleFolder = folder / "AssetBundles";

    // Lower-case names of all bundles, gathered before the main loop so that a bundle may depend
    // on one later in the list. A dependency on "common" is met by a bundle named "Common".
    std::set<std::string> names;
    for (const auto& bundle : content.Bundles) {
        // The manifest bundle is written under this name in the same folder, and would replace a
        // content bundle that used it.
        if (bundle.Name == engine::ManifestBundleName)
            throw std::invalid_argument("a bundle may not be named " + std::string(engine::ManifestBundleName));
        names.insert(engine::LowerAscii(bundle.Name));
    }

    UpdateManifest manifest;
    manifest.Version = version;
    manifest.Items.emplace();
    std::vector<engine::AssetBundleManifest::BundleInfo> infos;
    for (const auto& source : content.Bundles) {
        for (const auto& dep : source.Dependencies)
            if (!names.count(engine::LowerAscii(dep)))
                throw std::invalid_argument("bundle " + source.Name + " depends on unknown bundle " + dep);
        engine::BundleWriter writer(source.Name);
        for (const auto& asset : source.Assets) writer.Add(asset.Path, asset.Type, asset.Bytes);
        const std::vector<uint8_t> bytes = writer.Finish();
        auto item = std::make_shared<UpdateItem>();
        item->Name = source.Name;
        item->Hash = engine::codec::Hash128::Compute(bytes).ToString();
        item->CRC = engine::BundleCrc(bytes);
        item->Size = static_cast<int64_t>(bytes.size());
        // Adding comes before writing: a name differing only in case from an earlier one throws
        // here, before its file could replace the other on a case-insensitive file system.
        if (!manifest.Items->TryAdd(source.Name, item))
            throw std::invalid_argument("bundle names differ only in case: " + source.Name);
        WriteFileAtomically(bundleFolder / source.Name, bytes);
        infos.push_back({source.Name, source.Dependencies});
    }

    engine::BundleWriter manifestWriter{std::string(engine::ManifestBundleName)};
    manifestWriter.Add(engine::LowerAscii(engine::ManifestAssetName), engine::AssetType::Manifest,
                       engine::AssetBundleManifest::Serialize(infos));
    WriteFileAtomically(bundleFolder / std::string(engine::ManifestBundleName), manifestWriter.Finish());

    // An update-server tree carries bundles only; resources and AOT payloads in the content are
    // skipped without an error.
    if (layout.ServerAppVersion.empty()) {
        const fs::path resources = folder / "Resources";
        for (const auto& [relative, bytes] : content.Resources) WriteFileAtomically(resources / relative, bytes);
        for (const auto& [name, payload] : content.AotPayloads)
            WriteFileAtomically(resources / "AOT" / name, engine::WriteAotMetadata({name, payload}));
    }
    // Last: a reader that sees the new manifest finds every bundle it lists.
    WriteFileAtomically(folder / "UpdateManifest.txt", UpdateManifestJson::Write(manifest));
    return manifest;
}

}  // namespace zorvan::tools
