// Per-bundle work: remote downloads, de-duplicated loads with their retry loops, the retry wait.
#include <algorithm>

#include <fmt/format.h>

#include "engine/content/BundleCache.h"
#include "engine/core/Log.h"
#include "src/hotupdate/AssetBundleLoader.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/HUResources.h"
#include "src/hotupdate/IgnoreCase.h"

namespace zorvan {

namespace Log = engine::Log;
using engine::Task;

namespace {

// Marks an in-flight load finished and forgets it, also when its task is stopped early.
struct InFlightGuard {
    NameMap<std::shared_ptr<AssetBundleUpdate::InFlightBundleLoad>>& loads;
    std::string name;
    std::shared_ptr<AssetBundleUpdate::InFlightBundleLoad> load;
    ~InFlightGuard() {
        // Waiters in LoadAssetBundle leave their loop on Completed. Success is left alone here, so
        // a load stopped early ends as completed but not successful, and its waiters return
        // without calling back.
        load->Completed = true;
        // The entry goes only if it still holds this very load. Another load registered under the
        // same name keeps its own entry.
        const auto* current = loads.Find(name);
        if (current && *current == load) loads.Remove(name);
    }
};

// A bundle that cannot be written to the cache (no permission, a read-only or full disk) fails
// the same way on every try: the run stops with the reason instead of asking to retry.
bool StopsOnStorage(AssetBundleUpdate& update, const std::string& name, const std::string& error,
                    const AssetBundleUpdate::ExceptionCallback& onException) {
    // A true result means SetFatal has already passed the text to onException, so the caller must
    // end without reporting the error again. False leaves the error to the caller's normal report
    // and retry.
    if (!engine::BundleCache::IsNotWritable(error)) return false;
    update.SetFatal("资源包 " + name + " 无法写入本地缓存，更新停止：" + error, onException);
    return true;
}

}  // namespace

// An unchanged item is taken from memory or loaded through LoadAssetBundle. Anything else is
// downloaded in a loop that ends on success or on a fatal error. The callback runs only on
// success.
Task AssetBundleUpdate::Download(UpdateItemPtr remoteUpdateItem, BundleCallback callback, ExceptionCallback onException) {
    if (!remoteUpdateItem) {
        SetFatal("远端资源项为空。", onException);
        co_return;
    }
    const std::string name = remoteUpdateItem->Name;
    currentItemName = name;
    ResetTransferState();

    if (cacheManifest && cacheManifest->Items) {
        const UpdateItemPtr known = cacheManifest->Items->Get(name);
        // Letter case is ignored, so "AB12" and "ab12" count as the same content. A name that the
        // cached manifest lacks, or one with another hash, falls through to the download.
        if (known && IgnoreCase::Equals(known->Hash, remoteUpdateItem->Hash)) {
            if (HUResources::Contains(name)) {
                SetStatus("复用已加载资源", name);
                // A null bundle tells the callback that the item is done but was already
                // registered, so nothing new was loaded.
                if (callback) callback(nullptr);
                co_return;
            }
            SetStatus("加载缓存资源", name);
            co_await LoadAssetBundle(RemoteAssetBundle, name, cacheManifest, callback, onException);
            co_return;
        }
    }

    // A bundle with an outdated hash may still be registered under this name. It is removed once,
    // before the first attempt, so the name is free when the new bundle is added.
    HUResources::RemoveAssetBundle(name, false);
    for (;;) {
        SetStatus("下载远程资源", name);
        curDataSize = std::max<int64_t>(0, remoteUpdateItem->Size);
        downloadSize = downloadSpeed = 0;
        trackTransferStats = true;
        Log::Info("Load From Remote => " + name);
        bool loaded = false;
        // Capturing by reference works because the co_await below keeps this frame and its locals
        // alive until the load has finished.
        AssetBundleLoader::BundleCallback onLoaded = [&](const std::string& error, BundlePtr bundle) {
            if (!error.empty() || !bundle) {
                if (bundle) bundle->Unload(true);
                // The fatal error is already reported here, so ReportError is skipped. With loaded
                // still false, the loop reaches the fatalError test.
                if (StopsOnStorage(*this, name, error, onException)) return;
                ReportError(error.empty() ? "远端资源 " + name + " 加载失败。" : "资源 " + name + " 下载失败：" + error,
                            onException);
                return;
            }
            // Registration comes before the callback, so code run from the callback can already
            // find the bundle in HUResources.
            HUResources::AddAssetBundle(bundle);
            loaded = true;
            if (callback) callback(bundle);
        };
        co_await AssetBundleLoader::LoadAssetBundle(RemoteAssetBundle, name, remoteUpdateItem->GetHash(),
                                                    remoteUpdateItem->CRC, onLoaded);
        // The figures are cleared before the outcome is examined, so success, a fatal end and the
        // retry wait all start from zero.
        trackTransferStats = false;
        curDataSize = downloadSize = downloadSpeed = 0;
        if (loaded) co_return;
        // Another job's fatal error ends the run; retrying here would keep it alive forever.
        if (fatalError) co_return;
        SetStatus("等待重试", name);
        co_await WaitForRetry();
        // The wait can span many frames in which another job may have failed for good, hence the
        // second test.
        if (fatalError) co_return;
    }
}

// A package is loaded by one job at a time: a registered one is skipped, one in flight is waited
// for, and otherwise this call becomes the owner. The callback gets the bundle from the owner and
// null when somebody else loaded it; on failure it is not called. The parameters are values
// because the coroutine still needs them after it suspends.
Task AssetBundleUpdate::LoadAssetBundle(std::string path, std::string packageName, UpdateManifestPtr items,
                                        BundleCallback callback, ExceptionCallback onException) {
    if (HUResources::Contains(packageName)) {
        Trace("跳过包 name=" + packageName + " reason=in-memory-already-loaded");
        if (callback) callback(nullptr);
        co_return;
    }
    const UpdateItemPtr item = items && items->Items ? items->Items->Get(packageName) : nullptr;
    if (!item) {
        SetFatal("更新清单中找不到资源包：" + packageName, onException);
        co_return;
    }
    if (const auto* running = inFlightBundleLoads.Find(packageName)) {
        // The shared pointer is copied because InFlightGuard removes the map entry when the owner
        // ends. A pointer into the map would then be stale, while the copy still lets Success be
        // read.
        const std::shared_ptr<InFlightBundleLoad> load = *running;
        Trace("等待资源包 name=" + packageName + " reason=load-in-flight");
        while (!load->Completed && !fatalError) co_await engine::NextFrame();
        // After a fatal error the loop can end with the load unfinished. Success is then normally
        // still false and no callback is made.
        if (load->Success && callback) callback(nullptr);
        co_return;
    }
    // No co_await lies between the Find above and the TryAdd below, so no other coroutine on this
    // thread can register the same name in between.
    InFlightGuard guard{inFlightBundleLoads, packageName, std::make_shared<InFlightBundleLoad>()};
    inFlightBundleLoads.TryAdd(packageName, guard.load);
    co_await LoadAssetBundleOwner(path, packageName, item, callback, onException, guard.load);
}

// Each attempt tries the given path. If that is a local path, it also tries the remote copy before
// the attempt counts as failed. Attempts repeat until a bundle is registered or a fatal error is
// set.
Task AssetBundleUpdate::LoadAssetBundleOwner(std::string path, std::string packageName, UpdateItemPtr updateItem,
                                             BundleCallback callback, ExceptionCallback onException,
                                             std::shared_ptr<InFlightBundleLoad> currentLoad) {
    const std::string& name = packageName;
    for (int attempt = 1;; ++attempt) {
        std::string firstError;
        ResetTransferState();
        const bool remote = IsHttpUrl(path);
        Trace(fmt::format("资源包请求 name={0} attempt={1} mode={2} size={3} hash={4}", name, attempt,
                          remote ? "remote-hash" : "local-no-hash", updateItem->Size, updateItem->Hash));
        std::string loadError;
        BundlePtr bundle;
        AssetBundleLoader::BundleCallback take = [&loadError, &bundle](const std::string& error, BundlePtr b) {
            loadError = error;
            bundle = std::move(b);
        };
        // A bundle with an error text counts as failed: it is dropped, never registered.
        auto failed = [&loadError, &bundle] {
            // Later steps rely on a side effect: once this returns true, bundle is null. An error
            // text that arrives with a bundle therefore ends as a plain null, and testing bundle
            // alone is enough.
            if (loadError.empty() && bundle) return false;
            if (bundle) bundle->Unload(true);
            bundle = nullptr;
            return true;
        };
        if (remote) {
            SetStatus("加载缓存资源", name);
            co_await AssetBundleLoader::LoadAssetBundle(path, name, updateItem->GetHash(), updateItem->CRC, take);
            if (failed() && StopsOnStorage(*this, name, loadError, onException)) co_return;
            if (!bundle)
                firstError = loadError.empty() ? "资源包 " + name + " 加载失败。" : "资源包 " + name + " 加载失败：" + loadError;
        } else {
            SetStatus("加载本地资源", name);
            // The packaged copy is requested without the manifest's hash or CRC; the remote
            // fallback below passes both.
            co_await AssetBundleLoader::LoadAssetBundle(path, name, 0u, take);
            if (failed()) {
                firstError = loadError.empty() ? "本地资源包 " + name + " 加载失败。"
                                               : "本地资源包 " + name + " 加载失败：" + loadError;
                Trace(fmt::format("本地资源包失败 name={0} attempt={1} error={2}，进入远端补包", name, attempt, firstError));
                Log::Warning(firstError + " 尝试从远端补包。");
                SetStatus("本地异常，远端补包", name);
                curDataSize = std::max<int64_t>(0, updateItem->Size);
                downloadSize = downloadSpeed = 0;
                trackTransferStats = true;
                // The local error is already kept in firstError. Clearing loadError means the text
                // judged after the fallback belongs to the fallback alone.
                loadError.clear();
                co_await AssetBundleLoader::LoadAssetBundle(RemoteAssetBundle, name, updateItem->GetHash(), updateItem->CRC,
                                                            take);
                // Only the packaged error is shown; the fallback's own reason goes to the log.
                if (failed() && StopsOnStorage(*this, name, loadError, onException)) co_return;
                if (!bundle)
                    Log::Error(loadError.empty() ? "资源包 " + name + " 远端补包失败。"
                                                 : "资源包 " + name + " 远端补包失败：" + loadError);
                ResetTransferState();
            }
        }
        if (bundle) {
            // The bundle is registered before Success is set and before the guard marks the load
            // completed, so a waiter that sees success can find it in HUResources.
            HUResources::AddAssetBundle(bundle);
            currentLoad->Success = true;
            if (callback) callback(bundle);
            co_return;
        }
        Trace(fmt::format("资源包请求失败 name={0} attempt={1} error={2}，等待重试", name, attempt,
                          firstError.empty() ? std::string("未知错误") : firstError));
        ReportError(firstError.empty() ? "资源包 " + name + " 加载失败。" : firstError, onException);
        // As with downloads: after a fatal error elsewhere the job ends instead of retrying.
        if (fatalError) co_return;
        SetStatus("等待重试", name);
        // Completed stays false during the wait, so jobs waiting for this package stay parked
        // through all retries instead of starting loads of their own.
        co_await WaitForRetry();
        if (fatalError) co_return;
    }
}

// Without TryContinue the wait is a fixed delay; with it, the function is asked once per frame
// until it returns true. fatalError is not examined here, so Download and LoadAssetBundleOwner
// test it after the wait.
Task AssetBundleUpdate::WaitForRetry() {
    if (!TryContinue) {
        engine::WaitForSecondsRealtime delay(RetryDelaySeconds);
        co_await delay;
        co_return;
    }
    while (!(TryContinue && TryContinue())) co_await engine::NextFrame();
}

}  // namespace zorvan
