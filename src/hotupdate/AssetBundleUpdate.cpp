// Addresses, run set-up and the per-start decision between the bundle cache, the packaged
// folder and the update server.
#include "src/hotupdate/AssetBundleUpdate.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/content/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/runtime/Application.h"
#include "src/hotupdate/BoolText.h"
#include "src/hotupdate/HUResources.h"
#include "src/hotupdate/IgnoreCase.h"

namespace zorvan {

namespace Log = engine::Log;
using engine::Task;

namespace {

// True for an empty text as well, since no character outside the blank set is found.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// Returns a view into the argument, so the text behind it must outlive the result.
// SetRemoteAddress copies it into a string at once.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

}  // namespace

AssetBundleUpdate::AssetBundleUpdate(std::string remoteAddress, std::string localPath) {
    SetRemoteAddress(std::move(remoteAddress));
    SetLocalPath(std::move(localPath));
}

// Sets all four remote addresses together, as three of them are derived from RemoteAddress. A
// blank input throws before any field changes, so the earlier addresses stay intact.
void AssetBundleUpdate::SetRemoteAddress(std::string remoteAddress) {
    if (IsBlank(remoteAddress)) throw std::invalid_argument("远程更新地址不能为空。 (Parameter 'remoteAddress')");
    std::string address(Trim(remoteAddress));
    while (!address.empty() && address.back() == '/') address.pop_back();
    if (!IgnoreCase::StartsWith(address, "http://") && !IgnoreCase::StartsWith(address, "https://"))
        address = "http://" + address;
    RemoteAddress = address;
    RemoteAssetAddress = CombineUrl(RemoteAddress, PlatformFolder);
    RemoteAssetBundle = CombineUrl(RemoteAssetAddress, "AssetBundles") + "/";
    RemoteAssetBundleConfig = CombineUrl(RemoteAssetAddress, "UpdateManifest.txt");
}

void AssetBundleUpdate::SetLocalPath(std::string localPath) {
    LocalUpdateManifest = CombineUrl(localPath, "UpdateManifest.txt");
}

// Puts exactly one slash at the seam: "a//" and "/b" give "a/b". An empty side returns the other
// one unchanged, its slashes included.
std::string AssetBundleUpdate::CombineUrl(std::string_view root, std::string_view child) {
    if (root.empty()) return std::string(child);
    if (child.empty()) return std::string(root);
    while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
    while (!child.empty() && (child.front() == '/' || child.front() == '\\')) child.remove_prefix(1);
    return std::string(root) + "/" + std::string(child);
}

bool AssetBundleUpdate::IsHttpUrl(std::string_view path) {
    return IgnoreCase::StartsWith(path, "http://") || IgnoreCase::StartsWith(path, "https://");
}

void AssetBundleUpdate::Trace(std::string_view message) const {
    Log::Info(fmt::format("[热更新诊断][启动#{0}] {1}", diagnosticRunId, message));
}

// Leaving out itemName keeps the name on display; passing an empty string clears it.
void AssetBundleUpdate::SetStatus(std::string_view status, std::optional<std::string> itemName) {
    currentStatus = std::string(status);
    if (itemName) currentItemName = std::move(*itemName);
}

// Turns tracking off along with the counters, so a transfer still waiting stops writing speed
// samples into the cleared values.
void AssetBundleUpdate::ResetTransferState() {
    trackTransferStats = false;
    curDataSize = 0;
    downloadSize = 0;
    downloadSpeed = 0;
}

// Logs and notifies only. The run goes on, unlike after SetFatal, whose flag Start checks after
// each step.
void AssetBundleUpdate::ReportError(const std::string& error, const ExceptionCallback& onException) {
    Log::Error(error);
    if (onException) onException(error);
}

void AssetBundleUpdate::SetFatal(const std::string& error, const ExceptionCallback& onException) {
    // Set before the callback runs, so a handler that asks FatalError already sees true.
    fatalError = true;
    Trace("进入 fatalError error=" + error);
    ReportError(error, onException);
}

void AssetBundleUpdate::ResetStatics() {
    ResetTransferState();
    currentItemCompleted = 0;
    currentItemTotal = 0;
    currentItemName.clear();
    currentStatus.clear();
    sDiagnosticRunId = 0;
}

// One run: read the remote and packaged manifests, judge the cached copy, then take one of three
// routes: cache, packaged folder or update server. The early returns after a failure skip finish,
// so onComplete is not called for them. State left by an earlier run is reset first, which lets
// the same object start again.
Task AssetBundleUpdate::Start(UpdateCallback onUpdate, CompleteCallback onComplete, ExceptionCallback onException) {
    // The counter is static, so run numbers in the trace keep rising across instances until
    // ResetStatics.
    diagnosticRunId = ++sDiagnosticRunId;
    fatalError = false;
    currentItemCompleted = currentItemTotal = 0;
    currentItemName.clear();
    inFlightBundleLoads.Clear();
    SetStatus("读取更新配置");
    ResetTransferState();
    Trace(fmt::format("开始 platform={0} appVersion={1} remoteManifest={2} localManifest={3}",
                      engine::Application::PlatformName(), engine::Application::Version(), RemoteAssetBundleConfig,
                      LocalUpdateManifest));

    // The one place in this run that calls onComplete. The routes get nullptr for theirs, so
    // completion is not signalled before the final status is set.
    auto finish = [this, &onComplete](std::string_view text) {
        Trace(text);
        if (onComplete) onComplete();
    };

    UpdateManifestPtr remote, local;
    std::function<void(UpdateManifestPtr)> takeRemote = [&remote](UpdateManifestPtr m) { remote = std::move(m); };
    std::function<void(UpdateManifestPtr)> takeLocal = [&local](UpdateManifestPtr m) { local = std::move(m); };
    co_await LoadConfig(RemoteAssetBundleConfig, onException, takeRemote);
    // The awaited task gives no result of its own, so a manifest still null or a raised flag is
    // how a failed read shows.
    if (!remote || fatalError) co_return;
    Trace(fmt::format("远程清单 version={0} items={1}", remote->Version, remote->ItemCount()));
    co_await LoadConfig(LocalUpdateManifest, onException, takeLocal);
    if (!local || fatalError) co_return;
    Trace(fmt::format("本地清单 version={0} items={1}", local->Version, local->ItemCount()));
    bool skipLocal = false;

    cacheManifest = LoadCachedManifest();
    if (cacheManifest)
        Trace(fmt::format("Vardex 缓存清单 version={0} items={1}", cacheManifest->Version, cacheManifest->ItemCount()));
    else
        Trace("Vardex 缓存清单=不存在");

    // Packaged content newer than the cache, say local 5 and cache 4, makes the cached bundles
    // outdated. Bundles and stored manifest are dropped together, so that no manifest is left
    // describing bundles that are gone.
    if (cacheManifest && cacheManifest->Version < local->Version) {
        Trace(fmt::format("缓存决策=清理：localVersion={0} > cacheVersion={1}", local->Version, cacheManifest->Version));
        engine::BundleCache::Default().ClearAll();
        Log::Info("本地包版本高于缓存版本，清理旧缓存。");
        ClearCachedManifest();
        cacheManifest = nullptr;
    } else if (cacheManifest) {
        // Starts as false, so a check that never delivers a verdict counts as unusable.
        bool usable = false;
        std::string reason;
        std::function<void(bool, std::string)> takeVerdict = [&usable, &reason](bool ok, std::string why) {
            usable = ok;
            reason = std::move(why);
        };
        co_await ValidateCacheManifest(cacheManifest, takeVerdict);
        // The hashes are compared only for a usable cache. With cache version 7, remote 6, or
        // remote 7 with the same hashes, loads from the cache; remote 8, or 7 with other hashes,
        // goes on to the update.
        const bool sameHash = usable && HasSameHash(remote, cacheManifest);
        if (!usable) {
            Trace(fmt::format("缓存决策=丢失或无效：version={0} reason={1}", cacheManifest->Version, reason));
            // Only the stored manifest is dropped here, not the bundle cache. With the pointer
            // null, the run continues as if there had been no cached copy.
            ClearCachedManifest();
            cacheManifest = nullptr;
        } else if (remote->Version < cacheManifest->Version || (remote->Version == cacheManifest->Version && sameHash)) {
            Trace(fmt::format("缓存决策=加载缓存：remoteVersion={0} cacheVersion={1} remoteHashMatch={2}", remote->Version,
                              cacheManifest->Version, BoolText(sameHash)));
            Log::Info(fmt::format("Load From Cache {0} - {1}", remote->Version, cacheManifest->Version));
            SetStatus("加载缓存资源");
            HUResources::RemoveAllAssetBundle(false);
            co_await LoadCachePackage(onUpdate, nullptr, onException);
            if (fatalError) co_return;
            SetStatus("资源加载完成");
            finish("启动完成 source=hash-cache");
            co_return;
        } else {
            if (remote->Version == cacheManifest->Version)
                Log::Warning("远程清单版本号未增加，但资源指纹已变化，仍执行热更新。");
            Trace(fmt::format("缓存决策=热更新：remoteVersion={0} cacheVersion={1}", remote->Version, cacheManifest->Version));
            // The cached copy is at least as new as the packaged one here, so the packaged route
            // is ruled out and cacheManifest stays as the base for the remote route.
            skipLocal = true;
        }
    }

    Trace("清理当前内存资源包 beforeLocalOrRemoteLoad");
    // Bundles registered earlier are removed before either remaining route loads. The cache route
    // has done the same for itself and has already returned.
    HUResources::RemoveAllAssetBundle(false);
    // Reached without skipLocal only if no cached manifest is left. The packaged files then
    // suffice if remote is older, or equal with the same hashes: remote 3 and local 4 stays local,
    // remote 5 and local 4 does not.
    if (!skipLocal &&
        (remote->Version < local->Version || (remote->Version == local->Version && HasSameHash(remote, local)))) {
        Trace(fmt::format("加载决策=本地直读：remoteVersion={0} localVersion={1} source=StreamingAssets mode=no-hash",
                          remote->Version, local->Version));
        Log::Info("Load From Local");
        SetStatus("加载本地资源");
        co_await LoadLocalPackage(local, onUpdate, nullptr, onException);
        if (fatalError) co_return;
        Trace(fmt::format("本地直读完成 source=StreamingAssets/no-hash version={0}；不写入远端 Hash 缓存清单", local->Version));
        SetStatus("资源加载完成");
        finish("启动完成 source=StreamingAssets/no-hash");
        co_return;
    }
    if (!skipLocal && remote->Version == local->Version)
        Log::Warning("远程与本地清单版本号相同，但资源指纹不同，仍执行热更新。");
    // Without a usable cache the packaged bundles are loaded first. This must come before
    // LoadRemotePackage, so that cacheManifest names a base by then.
    if (!cacheManifest) {
        Trace(fmt::format("加载基础包 source=StreamingAssets mode=no-hash version={0}", local->Version));
        Log::Info("Load Base From Local");
        SetStatus("加载本地基础资源");
        co_await LoadLocalPackage(local, onUpdate, nullptr, onException);
        if (fatalError) co_return;
        cacheManifest = local;  // the packaged bundles now in memory are the reuse base
    }

    Trace(fmt::format("加载远程更新包 remoteVersion={0} items={1}", remote->Version, remote->ItemCount()));
    Log::Info("Load From Remote");
    SetStatus("检查远程资源");
    co_await LoadRemotePackage(remote, onUpdate, nullptr, onException);
    if (fatalError) co_return;
    // Stored only after the remote route has ended without a fatal error. Saving earlier could let
    // the next start treat a partly loaded version as a complete cache.
    SaveCachedManifest(remote);
    SetStatus("全部热更新完成");
    ResetTransferState();
    Log::Info("全部热更新完成。");
    finish("启动完成 source=remote-update");
}

}  // namespace zorvan
