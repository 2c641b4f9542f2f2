/*
 * Keeps the process-wide table of loaded bundles and resolves asset paths against it. A load cuts
 * the bundle name off the front of the path, finds the bundle in the table and asks it for the
 * asset under the whole path. Asset names are cached beside the bundles under the same key, so
 * code that replaces or removes a bundle must drop its cached names as well. Registration ends by
 * notifying the subscribed handlers.
 */
#include "src/hotupdate/HUResources.h"

#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/content/ContentNames.h"
#include "engine/core/Log.h"
#include "src/hotupdate/BoolText.h"
#include "src/hotupdate/IgnoreCase.h"
#include "src/hotupdate/NameMap.h"

namespace zorvan {

namespace Log = engine::Log;

namespace {

// Both maps use the bundle name as key. An entry in mAssetNameCache describes the bundle that held
// the name when the list was first requested.
struct Registry {
    NameMap<HUResources::BundlePtr> mAssetBundles;
    NameMap<std::vector<std::string>> mAssetNameCache;
    engine::Event<const std::string&> AssetBundleChanged;
};

Registry& registry() {
    // Built on first use, so a caller running during static initialisation finds it ready.
    static Registry r;
    return r;
}

}  // namespace

HUResources::HandlerToken HUResources::AddAssetBundleChanged(ChangedHandler handler) {
    // An empty std::function would throw when invoked, so it is not stored; the caller gets token
    // 0 instead.
    if (!handler) return 0;
    // Each handler runs on its own: one that throws must not keep the others from the notice.
    return registry().AssetBundleChanged.Add([handler = std::move(handler)](const std::string& name) {
        try {
            handler(name);
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Error("AssetBundleChanged handler threw a non-standard exception");
        }
    });
}

void HUResources::RemoveAssetBundleChanged(HandlerToken token) { registry().AssetBundleChanged.Remove(token); }

void HUResources::NotifyAssetBundleChanged(const std::string& name) { registry().AssetBundleChanged.Invoke(name); }

void HUResources::AddAssetBundle(const BundlePtr& assetBundle) {
    // Both checks come before the registry is touched, so a refused bundle leaves it unchanged.
    if (!assetBundle) throw std::invalid_argument("assetBundle");
    const std::string name = assetBundle->Name();
    if (name.empty()) throw std::invalid_argument("AssetBundle 名称为空。 (Parameter 'assetBundle')");
    Registry& r = registry();
    if (BundlePtr* old = r.mAssetBundles.Find(name)) {
        // Without this test the instance being registered would be treated as its own predecessor
        // and unloaded below.
        if (*old == assetBundle) {
            Log::Info("[热更新诊断] 资源包重复注册但实例相同 name=" + name);
            return;
        }
        Log::Info(fmt::format("[热更新诊断] 资源包替换 name={0} oldBundle={1} newBundle={2}", name, BoolText(*old != nullptr),
                              BoolText(true)));
        // Passing false leaves assets already loaded from the old bundle usable, so objects built
        // from them survive the swap.
        if (*old) (*old)->Unload(false);
        // The cached names belong to the old bundle; if they stayed, GetAssetNames would go on
        // listing its contents for the new one.
        r.mAssetNameCache.Remove(name);
    }
    Log::Info(fmt::format("[热更新诊断] 资源包注册 name={0} loadedCountBefore={1}", name, r.mAssetBundles.Count()));
    // A replaced bundle keeps its entry, and with it its place in Backup().
    if (BundlePtr* slot = r.mAssetBundles.Find(name)) *slot = assetBundle;
    else r.mAssetBundles.TryAdd(name, assetBundle);
    // Comes last, so a handler that looks the name up finds the new bundle, and one that changes
    // the registry does not disturb a registration still in progress.
    NotifyAssetBundleChanged(name);
}

void HUResources::AddRangeAssetBundle(const std::vector<BundlePtr>* assetBundles) {
    if (!assetBundles) throw std::invalid_argument("assetBundles");
    // A nameless bundle throws out of the loop, and the bundles before it stay registered.
    for (const auto& b : *assetBundles)
        if (b) AddAssetBundle(b);
}

// The copies share ownership, so a snapshot keeps its bundles alive even if the registry drops
// them afterwards.
std::vector<HUResources::BundlePtr> HUResources::Backup() {
    std::vector<BundlePtr> out;
    for (const auto& e : registry().mAssetBundles) out.push_back(e.Value);
    return out;
}

void HUResources::RemoveAssetBundle(std::string_view name, bool isUnload) {
    if (name.empty()) return;
    Registry& r = registry();
    BundlePtr* found = r.mAssetBundles.Find(name);
    if (!found) return;
    // The pointer found refers to storage inside the map, so the bundle is copied out before
    // Remove ends that entry.
    BundlePtr bundle = *found;
    r.mAssetBundles.Remove(name);
    r.mAssetNameCache.Remove(name);
    if (bundle) bundle->Unload(isUnload);
}

void HUResources::RemoveAllAssetBundle(bool isUnload) {
    Registry& r = registry();
    if (r.mAssetBundles.Count() > 0)
        Log::Info(fmt::format("[热更新诊断] 清空已加载资源包 count={0} unload={1}", r.mAssetBundles.Count(), BoolText(isUnload)));
    // Bundles are unloaded while the registry still holds them; the maps are emptied afterwards.
    for (const auto& e : r.mAssetBundles)
        if (e.Value) e.Value->Unload(isUnload);
    r.mAssetBundles.Clear();
    r.mAssetNameCache.Clear();
}

bool HUResources::Contains(std::string_view name) { return !name.empty() && registry().mAssetBundles.Contains(name); }

HUResources::BundlePtr HUResources::Find(std::string_view name) {
    const BundlePtr* found = registry().mAssetBundles.Find(name);
    return found ? *found : nullptr;
}

std::optional<std::string> HUResources::GetPackageName(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const size_t cut = path.find_first_of("/\\");
    if (cut == 0) return std::nullopt;
    if (cut == std::string_view::npos) return std::string(path);
    return std::string(path.substr(0, cut));
}

// Two failures are logged differently: a path with no bundle name, such as "/login", and a
// well-formed path whose bundle is not registered.
HUResources::BundlePtr HUResources::ParsePath(std::string_view path) {
    const auto name = GetPackageName(path);
    if (!name) {
        Log::Error("资源路径无效：" + std::string(path));
        return nullptr;
    }
    if (BundlePtr bundle = Find(*name)) return bundle;
    Log::Error("找不到资源包 " + *name + "（资源路径：" + std::string(path) + "）");
    return nullptr;
}

std::vector<std::string> HUResources::GetAssetNames(const std::string& bundleName, const BundlePtr& assetBundle) {
    Registry& r = registry();
    // After the first call for a name the cached list is returned whatever bundle is passed in.
    // The result is a copy, so callers may change it without altering the cache.
    if (const auto* cached = r.mAssetNameCache.Find(bundleName)) return *cached;
    std::vector<std::string> names = assetBundle ? assetBundle->AllAssetNames() : std::vector<std::string>{};
    r.mAssetNameCache.TryAdd(bundleName, names);
    return names;
}

HUResources::AssetPtr HUResources::LoadAssetFromRegisteredBundle(std::string_view path) {
    BundlePtr bundle = ParsePath(path);
    if (!bundle) {
        Log::Error("加载资源失败：" + std::string(path));
        return nullptr;
    }
    // The whole path is passed, bundle name included, in lower case. The bundle lookup ignores
    // case by itself, so "UI_P/Panel/Login" finds bundle ui_p and asks it for "ui_p/panel/login".
    return bundle->LoadAsset(engine::LowerAscii(path));
}

std::vector<HUResources::AssetPtr> HUResources::LoadAllAssetsBelow(std::string_view path) {
    std::vector<AssetPtr> out;
    BundlePtr bundle = ParsePath(path);
    if (!bundle) return out;
    // Dereferencing the optional is valid here because ParsePath returns a bundle only after
    // GetPackageName gave a name.
    for (const std::string& name : GetAssetNames(*GetPackageName(path), bundle)) {
        // For path "ui_p/panel" the name "ui_p/panel/login" passes, while "ui_p/panel" itself is
        // skipped because it is not longer. The match may begin anywhere in the name, not just at
        // its start.
        if (name.size() <= path.size() || !IgnoreCase::Contains(name, path)) continue;
        if (AssetPtr asset = bundle->LoadAsset(name)) out.push_back(std::move(asset));
    }
    return out;
}

std::optional<std::vector<HUResources::AssetPtr>> HUResources::LoadAllAssets(std::string_view assetBundleName,
                                                                            std::optional<engine::AssetType> type) {
    // This overload takes a bundle name, not a path, and looks it up with Find, so an unknown
    // bundle gives nullopt without a log entry.
    if (assetBundleName.empty() || !type) return std::nullopt;
    BundlePtr bundle = Find(assetBundleName);
    if (!bundle) return std::nullopt;
    return bundle->LoadAllAssets(*type);
}

std::optional<std::vector<HUResources::AssetPtr>> HUResources::LoadAllAssets(std::string_view assetBundleName) {
    if (assetBundleName.empty()) return std::nullopt;
    BundlePtr bundle = Find(assetBundleName);
    if (!bundle) return std::nullopt;
    return bundle->LoadAllAssets();
}

std::optional<std::vector<HUResources::AssetPtr>> HUResources::LoadAssetWithSubAssets(std::string_view path) {
    BundlePtr bundle = ParsePath(path);
    if (!bundle) return std::nullopt;
    std::vector<AssetPtr> out;
    if (AssetPtr asset = bundle->LoadAsset(engine::LowerAscii(path))) out.push_back(std::move(asset));
    return out;
}

std::optional<std::vector<HUResources::AssetPtr>> HUResources::LoadAssetWithSubAssets(
    std::string_view path, std::optional<engine::AssetType> type) {
    // The path is resolved before the type is checked, so a bad path is logged even when no type
    // was given.
    BundlePtr bundle = ParsePath(path);
    if (!bundle || !type) return std::nullopt;
    return bundle->LoadAssetWithSubAssets(engine::LowerAscii(path), *type);
}

void HUResources::Reset() {
    Registry& r = registry();
    r.mAssetBundles.Clear();
    r.mAssetNameCache.Clear();
    r.AssetBundleChanged.Clear();
}

}  // namespace zorvan
