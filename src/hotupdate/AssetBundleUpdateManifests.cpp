// Manifest checks, comparison, loading with retries, and the cached copy in the preferences.
#include <filesystem>

#include <fmt/format.h>

#include "engine/content/BundleCache.h"
#include "engine/content/ContentNames.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/hotupdate/AssetBundleLoader.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/BoolText.h"
#include "src/hotupdate/IgnoreCase.h"
#include "src/hotupdate/ManifestSignature.h"

namespace zorvan {

namespace Log = engine::Log;
using engine::Task;

namespace {

// An empty text is blank too, since the search then finds nothing and returns npos.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

using engine::codec::Ed25519::PublicKey;

// The results are written through references after a suspension, so the caller's variables must
// live until the await ends. An empty error means the read succeeded.
Task ReadText(const std::string& path, std::string& error, std::optional<std::string>& text) {
    AssetBundleLoader::TextCallback take = [&error, &text](const std::string& e, std::optional<std::string> body) {
        error = e;
        text = std::move(body);
    };
    co_await AssetBundleLoader::LoadTextAsset(path, take);
}

// The release's public key beside the packaged manifest. Only a packaged folder on the file
// system can hold one; absent, releases are not checked. A key that is there but unreadable
// fails the boot rather than silently turning the check off.
Task ReadReleaseKey(std::string localManifest, std::optional<PublicKey>& key, std::string& error) {
    const size_t slash = localManifest.find_last_of('/');
    // The folder part is kept with its slash: "a/b/m.json" gives "a/b/" plus the key file name. A
    // path without a slash gives the key file name alone.
    const std::string path =
        localManifest.substr(0, slash == std::string::npos ? 0 : slash + 1) + std::string(ManifestSignature::PublicKeyFile);
    std::string file;
    std::error_code missing;
    // Returning here leaves both key and error empty, which means no check is wanted. If the
    // existence test itself fails, missing is set and the read goes ahead, so a location that
    // cannot be examined isn't mistaken for an absent key.
    if (!AssetBundleLoader::TryGetDirectFilePath(path, file) || (!std::filesystem::exists(file, missing) && !missing))
        co_return;
    std::string loadError;
    std::optional<std::string> text;
    co_await ReadText(path, loadError, text);
    try {
        // Throwing sends a failed read through the same handler as a malformed key, so both give
        // one kind of error text.
        if (!loadError.empty()) throw std::invalid_argument(loadError);
        key = PublicKey::FromPem(text ? *text : std::string());
    } catch (const std::exception& e) {
        error = "发布公钥无效（" + path + "）：" + e.what();
    }
}

// Empty when the manifest text carries a valid signature by key, else the error to report.
Task CheckSignature(std::string manifestPath, const PublicKey& key, const std::string& manifest, std::string& error) {
    const std::string path = manifestPath + std::string(ManifestSignature::SignatureSuffix);
    std::string loadError;
    std::optional<std::string> text;
    co_await ReadText(path, loadError, text);
    // Once a key exists, a signature that cannot be read is an error and not a sign of an unsigned
    // release.
    if (!loadError.empty()) {
        error = "更新清单签名缺失（" + path + "）：" + loadError;
        co_return;
    }
    // The signature is checked against the manifest text as it was read, before any JSON parsing.
    // Passing a rewritten form of the manifest would not match it.
    if (std::string problem = ManifestSignature::Problem(key, manifest, text ? *text : std::string()); !problem.empty())
        error = "更新清单签名无效（" + manifestPath + "）：" + problem;
}

}  // namespace

// Parses the text and then checks every item, stopping at the first problem. After a false result,
// manifest may still hold the rejected object, so callers must go by the return value.
bool AssetBundleUpdate::TryDeserializeManifest(std::string_view json, UpdateManifestPtr& manifest, std::string& error) {
    manifest = nullptr;
    error.clear();
    if (IsBlank(json)) {
        error = "清单内容为空";
        return false;
    }
    try {
        manifest = UpdateManifestJson::Read(json);
    } catch (const std::exception& e) {
        error = std::string("JSON 解析失败：") + e.what();
        return false;
    }
    if (!manifest) {
        error = "清单对象为空";
        return false;
    }
    if (!manifest->Items) {
        error = "清单 Items 为空";
        return false;
    }
    // Items are filed again under their own Name because the key in the JSON may differ. An item
    // stored under "x" with Name "ui" ends up under "ui", which is what lookups by package name
    // need.
    UpdateItemMap byName;
    for (const auto& [key, item] : *manifest->Items) {
        if (!item) {
            error = "资源项 " + key + " 为空";
            return false;
        }
        if (item->Name.empty()) {
            error = "资源项 " + key + " 的 Name 为空";
            return false;
        }
        // The name becomes a file name in the cache and the packaged folder, and a URL segment.
        if (std::string problem = engine::BundleNameProblem(item->Name); !problem.empty()) {
            error = "资源项 " + key + " 的 Name 无效：" + problem;
            return false;
        }
        if (item->Hash.empty()) {
            error = "资源项 " + item->Name + " 的 Hash 为空";
            return false;
        }
        std::string hashError;
        // A malformed hash is refused here, before a cache lookup or a download has to use it.
        if (!engine::codec::Hash128::TryParse(item->Hash, &hashError)) {
            error = "资源项 " + item->Name + " 的 Hash 无效：" + hashError;
            return false;
        }
        // Only the upper limit is tested. Code that sums or displays sizes raises negative values
        // to 0 itself.
        if (item->Size > UpdateItem::MaxSize) {
            error = fmt::format("资源项 {0} 的 Size 无效：{1}", item->Name, item->Size);
            return false;
        }
        // Two different keys can carry the same Name: "a" and "b" both naming "ui" collide at the
        // second insert, and the whole manifest is refused.
        if (!byName.TryAdd(item->Name, item)) {
            error = "资源清单存在重复包名：" + item->Name;
            return false;
        }
    }
    // The map is replaced only after every item has passed.
    manifest->Items = std::move(byName);
    return true;
}

// Compares package names and hashes only; Version, Size and CRC play no part. Two null manifests
// are equal, while a null and a real one are not.
bool AssetBundleUpdate::HasSameHash(const UpdateManifestPtr& left, const UpdateManifestPtr& right) {
    if (left == right) return true;
    if (!left || !right || !left->Items || !right->Items) return false;
    // The loop walks only the left side, so the count test is what catches extra items on the
    // right: {a} against {a, b} stops here. With equal counts, {a, b} against {a, c} fails when b
    // is not found.
    if (left->Items->Count() != right->Items->Count()) return false;
    for (const auto& [key, item] : *left->Items) {
        const UpdateItemPtr* other = right->Items->Find(key);
        if (!other || !item || !*other || !IgnoreCase::Equals(item->Hash, (*other)->Hash)) return false;
    }
    return true;
}

// Returns null both when nothing is stored and when the stored text is rejected. Rejected text is
// also deleted, so it isn't parsed again on the next start.
UpdateManifestPtr AssetBundleUpdate::LoadCachedManifest() {
    const std::string json = engine::Prefs::Default().GetString(std::string(VersionKey), "");
    if (json.empty()) {
        Trace("读取 Vardex.Version：为空");
        return nullptr;
    }
    UpdateManifestPtr manifest;
    std::string error;
    // The stored copy passes the same checks as a downloaded manifest. Making those checks
    // stricter therefore discards stored copies that no longer pass.
    if (TryDeserializeManifest(json, manifest, error)) {
        Trace(fmt::format("读取 Vardex.Version：解析成功 version={0} items={1}", manifest->Version, manifest->ItemCount()));
        return manifest;
    }
    Log::Warning("缓存更新清单无效，已清除：" + error);
    Trace("读取 Vardex.Version：解析失败，清除缓存清单 error=" + error);
    ClearCachedManifest();
    return nullptr;
}

// A null manifest is ignored and leaves the stored copy as it was.
void AssetBundleUpdate::SaveCachedManifest(const UpdateManifestPtr& manifest) {
    if (!manifest) return;
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetString(std::string(VersionKey), UpdateManifestJson::Write(*manifest));
    if (!prefs.Save()) {
        // The store has logged why; the copy stays in memory and goes with its next save.
        Log::Error(fmt::format("[热更新诊断] 保存 Vardex.Version 失败 version={0} items={1}", manifest->Version,
                               manifest->ItemCount()));
        return;
    }
    Log::Info(fmt::format("[热更新诊断] 保存 Vardex.Version version={0} items={1}", manifest->Version, manifest->ItemCount()));
}

void AssetBundleUpdate::ClearCachedManifest() {
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.DeleteKey(std::string(VersionKey));
    // Deleting the key is followed by a save so that the removal is written out as well.
    prefs.Save();
    Log::Info("[热更新诊断] 删除 Vardex.Version");
}

// Reads the manifest again and again until one passes all checks, and only then calls back. A bad
// release key ends the load without a callback.
Task AssetBundleUpdate::LoadConfig(std::string path, ExceptionCallback onException,
                                   std::function<void(UpdateManifestPtr)> callback) {
    // Only the remote manifest is checked: the packaged one ships inside the signed application.
    std::optional<PublicKey> releaseKey;
    // The key is read once, before the loop, because a problem with it is fatal and not retried.
    if (path == RemoteAssetBundleConfig) {
        std::string keyError;
        co_await ReadReleaseKey(LocalUpdateManifest, releaseKey, keyError);
        if (!keyError.empty()) {
            SetFatal(keyError, onException);
            co_return;
        }
        if (releaseKey) Trace("远程清单需要签名 signature=" + path + std::string(ManifestSignature::SignatureSuffix));
    }
    // Each attempt reads the manifest and its signature afresh. A pair that did not match because
    // the server was being updated between the two reads can match on a later attempt.
    for (int attempt = 1;; ++attempt) {
        Trace(fmt::format("读取清单 attempt={0} path={1}", attempt, path));
        std::string loadError;
        std::optional<std::string> text;
        co_await ReadText(path, loadError, text);
        std::string signatureError;
        if (loadError.empty() && releaseKey) {
            // Named, not a temporary: GCC 12 destroys temporaries of a co_await expression twice.
            const std::string body = text.value_or(std::string());
            co_await CheckSignature(path, *releaseKey, body, signatureError);
            if (signatureError.empty()) Trace("远程清单签名有效 attempt=" + std::to_string(attempt));
        }
        // The tests go from read error to signature to content, so an attempt reports one error
        // and text with a bad signature is never parsed.
        if (!loadError.empty()) {
            ReportError("加载更新清单失败：" + loadError, onException);
        } else if (!signatureError.empty()) {
            ReportError(signatureError, onException);
        } else {
            UpdateManifestPtr manifest;
            std::string error;
            if (TryDeserializeManifest(text ? *text : std::string(), manifest, error)) {
                if (callback) callback(std::move(manifest));
                co_return;
            }
            ReportError("更新清单无效（" + path + "）：" + error, onException);
        }
        Trace(fmt::format("读取清单失败，等待重试 attempt={0} path={1}", attempt, path));
        co_await WaitForRetry();
    }
}

// Calls back exactly once: true when every item is cached under its hash, otherwise false with the
// first problem found. The callback is invoked without a null test, so it must be set.
Task AssetBundleUpdate::ValidateCacheManifest(UpdateManifestPtr manifest, std::function<void(bool, std::string)> callback) {
    if (!manifest || !manifest->Items) {
        callback(false, "缓存清单为空");
        co_return;
    }
    std::string notReady;
    AssetBundleLoader::ErrorCallback takeError = [&notReady](const std::string& error) { notReady = error; };
    // The cache has to be ready before it is queried, so this wait comes ahead of all lookups.
    co_await AssetBundleLoader::WaitCachingReady(takeError);
    if (!notReady.empty()) {
        callback(false, notReady);
        co_return;
    }
    const engine::BundleCache cache = engine::BundleCache::Default();
    for (const auto& [key, item] : *manifest->Items) {
        if (!item) {
            callback(false, "缓存资源项为空：" + key);
            co_return;
        }
        // The base address and name are the same ones LoadCachePackage later loads with, so the
        // check concerns the entries that route will ask for.
        const std::string url = CombineUrl(RemoteAssetBundle, item->Name);
        bool cached = false;
        try {
            cached = cache.IsVersionCached(url, item->GetHash());
        } catch (const std::exception& e) {
            callback(false, "检查缓存失败：" + item->Name + "，" + e.what());
            co_return;
        }
        Trace(fmt::format("缓存预检 name={0} hash={1} cached={2} url={3}", item->Name, item->Hash, BoolText(cached), url));
        // One missing bundle rejects the whole cache: 199 of 200 present still gives false.
        if (!cached) {
            callback(false, "缺少 Hash 缓存：" + item->Name);
            co_return;
        }
    }
    // A manifest with an empty item map also arrives here and counts as valid.
    callback(true, std::string());
}

}  // namespace zorvan
