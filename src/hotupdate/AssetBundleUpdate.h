#pragma once
// The update orchestrator. One run of Start reads the remote, packaged and cached manifests,
// decides where every bundle of this start comes from (the hash-versioned bundle cache, the
// packaged folder, or the update server), loads them through a loading queue, registers them
// in HUResources and, after a complete remote update, stores the remote manifest as the new
// cached copy. Main thread only; its tasks never throw to their callers.
//
// Files: AssetBundleUpdate.cpp (addresses, run set-up, the decision), AssetBundleUpdateManifests.cpp
// (manifest checks and the cached copy), AssetBundleUpdateRoutes.cpp (the three routes and
// their queues), AssetBundleUpdateLoads.cpp (per-bundle loads, retries, downloads).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/AssetBundleManifest.h"
#include "engine/content/Bundle.h"
#include "engine/tasks/Task.h"
#include "src/hotupdate/NameMap.h"
#include "src/hotupdate/UpdateManifest.h"
#include "src/hotupdate/loading/FixedLoading.h"

namespace zorvan {

class AssetBundleUpdate {
public:
    using BundlePtr = std::shared_ptr<engine::Bundle>;
    using Loading = FixedLoading<UpdateItemPtr, BundlePtr>;
    using Handler = OnHandle<UpdateItemPtr, BundlePtr>;
    using UpdateCallback = std::function<void(const LoadingItem&)>;
    using CompleteCallback = std::function<void()>;
    using ExceptionCallback = std::function<void(const std::string&)>;
    using BundleCallback = std::function<void(BundlePtr)>;

    static constexpr std::string_view VersionKey = "Version";
    static constexpr float RetryDelaySeconds = 1.0f;
    static constexpr int AssetBundleLoadConcurrency = 2;
    // The platform folder below the update address; fixed to the family the content is built for.
    static constexpr std::string_view PlatformFolder = "Android";

    struct InFlightBundleLoad {
        bool Completed = false;
        bool Success = false;
    };

    // Progress of the current route, drawn by the boot screen.
    static inline int64_t downloadSpeed = 0;
    static inline int64_t curDataSize = 0;
    static inline int64_t downloadSize = 0;
    static inline int currentItemCompleted = 0;
    static inline int currentItemTotal = 0;
    static inline std::string currentItemName;
    static inline std::string currentStatus;
    static inline bool trackTransferStats = false;

    std::string RemoteAddress;
    std::string RemoteAssetAddress;
    std::string RemoteAssetBundle;  // always ends in "/"
    std::string RemoteAssetBundleConfig;
    std::string LocalUpdateManifest;
    // Set by the boot driver; retry waits poll it each frame.
    std::function<bool()> TryContinue;

    // Throws std::invalid_argument for an empty or blank remote address.
    AssetBundleUpdate(std::string remoteAddress, std::string localPath);

    void SetRemoteAddress(std::string remoteAddress);
    void SetLocalPath(std::string localPath);
    static std::string CombineUrl(std::string_view root, std::string_view child);
    static bool IsHttpUrl(std::string_view path);

    // One update run. onComplete comes once, on success; onException receives every error,
    // also those that are retried.
    engine::Task Start(UpdateCallback onUpdate, CompleteCallback onComplete, ExceptionCallback onException);

    void Trace(std::string_view message) const;
    static void SetStatus(std::string_view status, std::optional<std::string> itemName = std::nullopt);
    static void ResetTransferState();
    static void ReportError(const std::string& error, const ExceptionCallback& onException);
    void SetFatal(const std::string& error, const ExceptionCallback& onException);
    bool FatalError() const { return fatalError; }
    int DiagnosticRunId() const { return diagnosticRunId; }

    // Manifests.
    engine::Task LoadConfig(std::string path, ExceptionCallback onException, std::function<void(UpdateManifestPtr)> callback);
    engine::Task ValidateCacheManifest(UpdateManifestPtr manifest, std::function<void(bool, std::string)> callback);
    UpdateManifestPtr LoadCachedManifest();
    static void SaveCachedManifest(const UpdateManifestPtr& manifest);
    static void ClearCachedManifest();
    // On failure manifest may hold what was read; callers ignore it.
    static bool TryDeserializeManifest(std::string_view json, UpdateManifestPtr& manifest, std::string& error);
    static bool HasSameHash(const UpdateManifestPtr& left, const UpdateManifestPtr& right);

    // Routes and their jobs.
    std::unique_ptr<Loading> CreateFixedLoading(const UpdateItemMap* dictionary, UpdateCallback onUpdate,
                                                CompleteCallback onComplete, Handler onHandle, int maxConcurrency);
    static int64_t GetTotalSize(const UpdateItemMap* dictionary);
    engine::Task HandleItemWithTrace(UpdateItemPtr item, BundleCallback result, Handler onHandle);
    engine::Task LoadLocalPackage(UpdateManifestPtr localManifest, UpdateCallback onUpdate, CompleteCallback onComplete,
                                  ExceptionCallback onException);
    engine::Task LoadCachePackage(UpdateCallback onUpdate, CompleteCallback onComplete, ExceptionCallback onException);
    engine::Task LoadRemotePackage(UpdateManifestPtr remoteManifest, UpdateCallback onUpdate, CompleteCallback onComplete,
                                   ExceptionCallback onException);
    engine::Task LoadAssetBundleManifest(ExceptionCallback onException, BundleCallback callback);
    engine::Task LoadDependencies(UpdateItemPtr item, BundleCallback result,
                                  std::shared_ptr<engine::AssetBundleManifest> assetBundleManifest,
                                  ExceptionCallback onException, UpdateManifestPtr localManifest);
    engine::Task Download(UpdateItemPtr remoteUpdateItem, BundleCallback callback, ExceptionCallback onException);
    engine::Task LoadAssetBundle(std::string path, std::string packageName, UpdateManifestPtr items,
                                 BundleCallback callback, ExceptionCallback onException);
    engine::Task LoadAssetBundleOwner(std::string path, std::string packageName, UpdateItemPtr updateItem,
                                      BundleCallback callback, ExceptionCallback onException,
                                      std::shared_ptr<InFlightBundleLoad> currentLoad);
    engine::Task WaitForRetry();

    // Statics back to their first values; tests start clean with it.
    static void ResetStatics();

private:
    engine::Task RunRoute(std::unique_ptr<Loading> loading);

    UpdateManifestPtr cacheManifest;
    bool fatalError = false;
    int diagnosticRunId = 0;
    NameMap<std::shared_ptr<InFlightBundleLoad>> inFlightBundleLoads;

    static inline int sDiagnosticRunId = 0;
};

}  // namespace zorvan
