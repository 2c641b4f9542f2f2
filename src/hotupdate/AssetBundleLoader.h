#pragma once
// One-shot cooperative tasks that fetch one thing each: a bundle through the hash-versioned
// bundle cache (hash mode), a bundle without cache (from a URL or straight from a file), the
// build's manifest bundle, a bundle's size, a text or byte file. Each task calls its callback
// exactly once and never throws; it owns the time limits, the URL rules, the cache probes and
// the per-request trace lines. While AssetBundleUpdate::trackTransferStats is on, the waits
// sample received bytes and speed into AssetBundleUpdate's statics.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/Hash128.h"
#include "engine/content/Bundle.h"
#include "engine/content/BundleRequest.h"
#include "engine/tasks/Task.h"
#include "engine/web/WebRequest.h"

namespace zorvan {

// A bundle version addressed by name and hash.
struct CachedAssetBundle {
    std::string name;
    engine::codec::Hash128 hash;
};

class AssetBundleLoader {
public:
    using BundlePtr = std::shared_ptr<engine::Bundle>;
    // Success: empty error and a bundle (bundle tasks pass the request's own error text).
    using BundleCallback = std::function<void(const std::string& error, BundlePtr bundle)>;
    using SizeCallback = std::function<void(const std::string& error, int64_t size)>;
    using TextCallback = std::function<void(const std::string& error, std::optional<std::string> text)>;
    using BytesCallback = std::function<void(const std::string& error, std::optional<std::vector<uint8_t>> bytes)>;
    using ErrorCallback = std::function<void(const std::string& error)>;

    static constexpr float SpeedSampleInterval = 0.25f;
    static constexpr int RemoteRequestTimeoutSeconds = 45;
    static constexpr float CacheReadyTimeoutSeconds = 30.0f;
    static constexpr float AssetBundleHardTimeoutSeconds = 120.0f;

    // A remote root joins with exactly one "/"; a local root uses the path join.
    static std::string CombinePathOrUrl(std::string_view root, std::string_view name);
    static bool IsRemoteUrl(std::string_view value);
    // A plain path or a "file://" address gives the local file; remote, "jar:" and other
    // schemes give false.
    static bool TryGetDirectFilePath(std::string_view value, std::string& filePath);
    static bool HasError(const engine::WebRequest* request);
    static bool HasError(const engine::BundleRequest* request);
    // Remote addresses get the 45 s time-out; local ones none.
    static void SetupRequest(engine::WebRequest* request, std::string_view url);
    static void SetupRequest(engine::BundleRequest* request, std::string_view url);
    static void Trace(std::string_view message);
    // False when the cache query throws: then error holds its type and message.
    static bool TryGetCacheState(std::string_view url, const engine::codec::Hash128& hash, bool& isCached,
                                 std::string& error);

    static engine::Task WaitCachingReady(ErrorCallback onError);
    // One transfer's length as its manifest gives it, taken when its load starts: with two loads
    // in flight the shared progress statics hold whichever started last.
    struct TransferLength {
        int64_t manifest = 0;
        bool adopted = false;  // a disagreement was found, logged and measured against
    };
    // Without a length, the one in the progress statics when the wait starts.
    static engine::Task WaitAssetBundleRequest(engine::BundleRequest* request, std::string displayName,
                                               ErrorCallback onError, TransferLength* length = nullptr);

    // Hash mode: through the bundle cache, stored under (bundle name, hash).
    static engine::Task LoadAssetBundle(std::string url, std::string assetBundleName, engine::codec::Hash128 hash128,
                                        uint32_t crc, BundleCallback callback);
    // No-hash mode: straight from a file for local addresses, else an uncached download.
    static engine::Task LoadAssetBundle(std::string url, std::string assetBundleName, uint32_t crc,
                                        BundleCallback callback);
    static engine::Task LoadAssetBundleFromFile(std::string filePath, std::string assetBundleName,
                                                BundleCallback callback);
    // Cache mode with a (name, hash) pair; no trace lines. The cache keys the version by the
    // URL's last segment, which the content layout makes the bundle name.
    static engine::Task LoadAssetBundle(std::string url, CachedAssetBundle cachedAssetBundle, uint32_t crc,
                                        BundleCallback callback);
    static engine::Task LoadAssetBundleSize(std::string url, SizeCallback callback);
    static engine::Task LoadAssetBundleManifest(std::string url, BundleCallback callback);
    static engine::Task LoadTextAsset(std::string url, TextCallback callback);
    static engine::Task LoadByteAsset(std::string url, BytesCallback callback);
};

}  // namespace zorvan
