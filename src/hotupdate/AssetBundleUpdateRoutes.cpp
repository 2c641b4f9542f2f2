// The three routes (bundle cache, packaged folder, update server) and their loading queues.
#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "src/hotupdate/AssetBundleLoader.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/BoolText.h"
#include "src/hotupdate/HUResources.h"

namespace zorvan {

using engine::Task;

// Resets the shared progress counters, then builds a queue whose items all pass through
// HandleItemWithTrace. The handlers hold this object's address, so it must outlive the queue. A
// null dictionary sets fatalError and gives an empty queue.
std::unique_ptr<AssetBundleUpdate::Loading> AssetBundleUpdate::CreateFixedLoading(const UpdateItemMap* dictionary,
                                                                                   UpdateCallback onUpdate,
                                                                                   CompleteCallback onComplete,
                                                                                   Handler onHandle, int maxConcurrency) {
    currentItemCompleted = currentItemTotal = 0;
    ResetTransferState();
    // At least one job must be allowed to run, so 0 or a negative limit becomes 1.
    const int cap = std::max(1, maxConcurrency);
    auto loading = std::make_unique<Loading>();
    loading->SetMaxConcurrency(cap);
    loading->SetOnComplete(std::move(onComplete));
    loading->SetOnUpdate([onUpdate = std::move(onUpdate)](UpdateItemPtr, BundlePtr, const LoadingItem& progress) {
        // Index counts from zero, so an Index of 4 means 5 items are completed. The counter is set
        // before onUpdate so that a listener reading it sees the new value.
        currentItemCompleted = progress.Index + 1;
        if (onUpdate) onUpdate(progress);
    });
    loading->OnHandle = [this, onHandle = std::move(onHandle)](UpdateItemPtr item, BundleCallback result) {
        return HandleItemWithTrace(std::move(item), std::move(result), onHandle);
    };
    if (!dictionary) {
        fatalError = true;
        return loading;
    }
    for (const auto& [key, item] : *dictionary) {
        // Null items are neither queued nor counted, which keeps the total equal to the number of
        // queued items.
        if (!item) continue;
        loading->AddItem(item, item->Size);
        ++currentItemTotal;
    }
    Trace(fmt::format("建立加载队列 count={0} totalBytes={1} maxConcurrency={2}", currentItemTotal, GetTotalSize(dictionary),
                      cap));
    return loading;
}

// Null items and negative sizes add nothing: sizes 100, -1 and 50 give 150. A null map gives 0.
int64_t AssetBundleUpdate::GetTotalSize(const UpdateItemMap* dictionary) {
    int64_t total = 0;
    if (!dictionary) return total;
    for (const auto& [key, item] : *dictionary)
        if (item) total += std::max<int64_t>(0, item->Size);
    return total;
}

// Taking the queue by value keeps it alive in this coroutine's frame until Handle has finished,
// however often it suspends.
Task AssetBundleUpdate::RunRoute(std::unique_ptr<Loading> loading) { co_await loading->Handle(); }

Task AssetBundleUpdate::HandleItemWithTrace(UpdateItemPtr item, BundleCallback result, Handler onHandle) {
    // After a fatal error, items still waiting in the queue end here at once, without starting a
    // load or calling result.
    if (fatalError) co_return;
    // The name and transfer figures are shared by all running items, so with several in flight
    // they reflect whichever item set them last.
    currentItemName = item ? item->Name : std::string();
    ResetTransferState();
    Trace(fmt::format("开始处理包 name={0} progress={1}/{2}", currentItemName, currentItemCompleted, currentItemTotal));
    if (onHandle) co_await onHandle(item, result);
    // This is reached whenever the handler returns, also after it gave up on a fatal error, so the
    // trace alone does not prove that the bundle was loaded.
    Trace(fmt::format("完成处理包 name={0} progress={1}/{2}", currentItemName, currentItemCompleted + 1, currentItemTotal));
}

// Opens the packaged dependency manifest first, then clears the registered bundles and loads each
// listed item after its dependencies.
Task AssetBundleUpdate::LoadLocalPackage(UpdateManifestPtr localManifest, UpdateCallback onUpdate,
                                         CompleteCallback onComplete, ExceptionCallback onException) {
    if (!localManifest || !localManifest->Items) {
        SetFatal("本地更新清单无效。", onException);
        co_return;
    }
    SetStatus("加载本地资源");
    Trace(fmt::format("本地包加载开始 version={0} items={1} mode=no-hash", localManifest->Version, localManifest->ItemCount()));
    BundlePtr manifestBundle;
    BundleCallback takeManifest = [&manifestBundle](BundlePtr bundle) { manifestBundle = std::move(bundle); };
    co_await LoadAssetBundleManifest(onException, takeManifest);
    if (!manifestBundle || fatalError) co_return;
    auto manifest = manifestBundle->LoadAsset<engine::AssetBundleManifest>(engine::ManifestAssetName);
    if (!manifest) {
        manifestBundle->Unload(false);
        SetFatal("本地 AssetBundleManifest 资源不存在。", onException);
        co_return;
    }
    // LoadAssetBundle skips names that are already registered, so bundles left from an earlier
    // route would be kept in place of the packaged ones. Clearing waits until the dependency
    // manifest is in hand, so the failures above leave the registered bundles untouched.
    HUResources::RemoveAllAssetBundle(false);
    // The lambda holds both manifests through shared pointers, so they stay alive for as long as
    // queued items need them.
    Handler loadWithDependencies = [this, manifest, onException, localManifest](UpdateItemPtr item, BundleCallback result) {
        return LoadDependencies(std::move(item), std::move(result), manifest, onException, localManifest);
    };
    co_await RunRoute(CreateFixedLoading(&*localManifest->Items, onUpdate, onComplete, loadWithDependencies,
                                         AssetBundleLoadConcurrency));
    // The manifest bundle stays open until the queue is done, because LoadDependencies keeps
    // reading the manifest object loaded from it.
    manifestBundle->Unload(false);
    Trace(fmt::format("本地包加载结束 version={0} fatal={1}", localManifest->Version, BoolText(fatalError)));
}

// Retries until the bundle opens without an error, then hands it to the callback. It is not
// registered in HUResources, so the receiver has to unload it.
Task AssetBundleUpdate::LoadAssetBundleManifest(ExceptionCallback onException, BundleCallback callback) {
    for (int attempt = 1;; ++attempt) {
        Trace(fmt::format("读取本地 AssetBundleManifest attempt={0} path={1}", attempt, HUResources::AssetBundleFolder));
        std::string error;
        BundlePtr bundle;
        AssetBundleLoader::BundleCallback take = [&error, &bundle](const std::string& e, BundlePtr b) {
            error = e;
            bundle = std::move(b);
        };
        co_await AssetBundleLoader::LoadAssetBundleManifest(HUResources::AssetBundleFolder, take);
        if (error.empty() && bundle) {
            if (callback) callback(std::move(bundle));
            co_return;
        }
        // A bundle that arrives together with an error is dropped before the next attempt opens
        // the folder's manifest again.
        if (bundle) bundle->Unload(true);
        ReportError(error.empty() ? std::string("加载本地 AssetBundleManifest 失败。") : error, onException);
        Trace(fmt::format("读取本地 AssetBundleManifest 失败，等待重试 attempt={0}", attempt));
        co_await WaitForRetry();
    }
}

// Dependencies load one after another and the item comes last: "ui" needing "font" and "atlas"
// loads font, atlas, ui. When two running items share a dependency, the in-flight table in
// LoadAssetBundle lets one load it while the other waits.
Task AssetBundleUpdate::LoadDependencies(UpdateItemPtr item, BundleCallback result,
                                         std::shared_ptr<engine::AssetBundleManifest> assetBundleManifest,
                                         ExceptionCallback onException, UpdateManifestPtr localManifest) {
    if (fatalError) co_return;
    SetStatus("加载本地资源", item->Name);
    const std::vector<std::string> dependencies = assetBundleManifest->GetAllDependencies(item->Name);
    for (const std::string& dependency : dependencies) {
        if (HUResources::Contains(dependency)) continue;
        // A dependency missing from the manifest cannot be fixed by a retry, so it ends the run.
        if (!localManifest->Items->Contains(dependency)) {
            SetFatal("资源包 " + item->Name + " 的依赖 " + dependency + " 不存在于本地清单中。", onException);
            co_return;
        }
        // No callback is passed, because a dependency must not complete the item being handled.
        // The dependency is in the same manifest and so has its own queue entry, which finds it
        // already loaded or in flight.
        co_await LoadAssetBundle(HUResources::AssetBundleFolder, dependency, localManifest, nullptr, onException);
        if (fatalError) co_return;
    }
    co_await LoadAssetBundle(HUResources::AssetBundleFolder, item->Name, localManifest, result, onException);
}

// Loads every item of the cached manifest by its hash under the remote address, without the
// dependency ordering of the packaged route.
Task AssetBundleUpdate::LoadCachePackage(UpdateCallback onUpdate, CompleteCallback onComplete,
                                         ExceptionCallback onException) {
    if (!cacheManifest || !cacheManifest->Items) {
        SetFatal("缓存更新清单无效。", onException);
        co_return;
    }
    // The local pointer keeps one manifest in use for the whole route, even if the cacheManifest
    // member is replaced while the queue is suspended.
    const UpdateManifestPtr cache = cacheManifest;
    SetStatus("加载缓存资源");
    Trace(fmt::format("缓存包加载开始 version={0} items={1} mode=hash expectedCache=true", cache->Version, cache->ItemCount()));
    // Bundles from an earlier route are cleared here too, or LoadAssetBundle would skip their
    // names and keep the old content.
    HUResources::RemoveAllAssetBundle(false);
    Handler loadFromCache = [this, cache, onException](UpdateItemPtr item, BundleCallback result) {
        return LoadAssetBundle(RemoteAssetBundle, item->Name, cache, std::move(result), onException);
    };
    co_await RunRoute(CreateFixedLoading(&*cache->Items, onUpdate, onComplete, loadFromCache, AssetBundleLoadConcurrency));
    Trace(fmt::format("缓存包加载结束 version={0} fatal={1}", cache->Version, BoolText(fatalError)));
}

// Registered bundles are not cleared as a whole on this route: Download reuses those whose hash is
// unchanged and removes the others one by one.
Task AssetBundleUpdate::LoadRemotePackage(UpdateManifestPtr remoteManifest, UpdateCallback onUpdate,
                                          CompleteCallback onComplete, ExceptionCallback onException) {
    Handler download = [this, onException](UpdateItemPtr item, BundleCallback result) {
        return Download(std::move(item), std::move(result), onException);
    };
    // An unusable manifest becomes a null map, which CreateFixedLoading turns into fatalError and
    // an empty queue.
    const UpdateItemMap* items = remoteManifest && remoteManifest->Items ? &*remoteManifest->Items : nullptr;
    co_await RunRoute(CreateFixedLoading(items, onUpdate, onComplete, download, AssetBundleLoadConcurrency));
}

}  // namespace zorvan
