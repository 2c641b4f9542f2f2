#pragma once
// The registry of loaded bundles, keyed by bundle name (case ignored), and the asset-loading
// entry point of the game logic. An asset path starts with its bundle's name:
// "ui_p/panel/login" is asset "ui_p/panel/login" of bundle ui_p. The registry lives for the
// whole process and survives scene loads. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Asset.h"
#include "engine/content/Bundle.h"
#include "engine/core/Event.h"

namespace zorvan {

class HUResources {
public:
    using BundlePtr = std::shared_ptr<engine::Bundle>;
    using AssetPtr = std::shared_ptr<engine::Asset>;
    using ChangedHandler = std::function<void(const std::string&)>;
    using HandlerToken = engine::Event<const std::string&>::Token;

    // Suffix of the bundle names the content build makes ("scripts" + suffix).
    static inline std::string PackageSuffix = "_p";
    // The packaged bundles' folder: packaged content path joined with "AssetBundles".
    static inline std::string AssetBundleFolder;

    // AssetBundleChanged: raised with the bundle name after every registration. A handler
    // that throws is logged; the others still run.
    static HandlerToken AddAssetBundleChanged(ChangedHandler handler);
    static void RemoveAssetBundleChanged(HandlerToken token);

    // Throws std::invalid_argument for a null or nameless bundle.
    static void AddAssetBundle(const BundlePtr& assetBundle);
    // Throws std::invalid_argument for a null list; null elements are skipped.
    static void AddRangeAssetBundle(const std::vector<BundlePtr>* assetBundles);
    static void AddRangeAssetBundle(const std::vector<BundlePtr>& assetBundles) { AddRangeAssetBundle(&assetBundles); }
    static void NotifyAssetBundleChanged(const std::string& name);
    // Every registered bundle, in registration order.
    static std::vector<BundlePtr> Backup();
    // isUnload true destroys the assets loaded from the bundle; false keeps them usable.
    static void RemoveAssetBundle(std::string_view name, bool isUnload);
    static void RemoveAllAssetBundle(bool isUnload);
    static bool Contains(std::string_view name);
    // The registered bundle, or null.
    static BundlePtr Find(std::string_view name);

    // Text before the first '/' or '\', the whole path without separator; nothing for an
    // empty path or one that starts with a separator.
    static std::optional<std::string> GetPackageName(std::string_view path);
    // The registered bundle a path points into, or null (logged).
    static BundlePtr ParsePath(std::string_view path);
    static std::vector<std::string> GetAssetNames(const std::string& bundleName, const BundlePtr& assetBundle);

    // Loading never throws for missing bundles or assets: errors are logged, null comes back.
    static AssetPtr Load(std::string_view path) { return LoadFromRegisteredBundle<engine::Asset>(path); }
    template <typename T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return LoadFromRegisteredBundle<T>(path);
    }
    template <typename T>
    static std::shared_ptr<T> LoadFromRegisteredBundle(std::string_view path) {
        return std::dynamic_pointer_cast<T>(LoadAssetFromRegisteredBundle(path));
    }

    // Every asset whose listed name is longer than path and contains it (case ignored): the
    // assets below a folder path or sharing a name prefix. Empty when no bundle matches.
    static std::vector<AssetPtr> LoadAll(std::string_view path) { return LoadAllFromRegisteredBundle<engine::Asset>(path); }
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view path) {
        return LoadAllFromRegisteredBundle<T>(path);
    }
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAllFromRegisteredBundle(std::string_view path) {
        return Filter<T>(LoadAllAssetsBelow(path));
    }

    // Every asset of one bundle; nothing when the name is empty, the type absent or no such
    // bundle is registered.
    static std::optional<std::vector<AssetPtr>> LoadAllAssets(std::string_view assetBundleName,
                                                              std::optional<engine::AssetType> type);
    static std::optional<std::vector<AssetPtr>> LoadAllAssets(std::string_view assetBundleName);
    template <typename T>
    static std::optional<std::vector<std::shared_ptr<T>>> LoadAllAssets(std::string_view assetBundleName) {
        auto all = LoadAllAssets(assetBundleName);
        if (!all) return std::nullopt;
        return Filter<T>(*all);
    }

    // An asset and its sub-assets.
    static std::optional<std::vector<AssetPtr>> LoadAssetWithSubAssets(std::string_view path);
    static std::optional<std::vector<AssetPtr>> LoadAssetWithSubAssets(std::string_view path,
                                                                       std::optional<engine::AssetType> type);
    template <typename T>
    static std::optional<std::vector<std::shared_ptr<T>>> LoadAssetWithSubAssets(std::string_view path) {
        auto all = LoadAssetWithSubAssets(path);
        if (!all) return std::nullopt;
        return Filter<T>(*all);
    }

    // Drops every registration and handler without unloading; tests start clean with it.
    static void Reset();

private:
    static AssetPtr LoadAssetFromRegisteredBundle(std::string_view path);
    static std::vector<AssetPtr> LoadAllAssetsBelow(std::string_view path);

    template <typename T>
    static std::vector<std::shared_ptr<T>> Filter(const std::vector<AssetPtr>& assets) {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& a : assets)
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
        return out;
    }
};

}  // namespace zorvan
