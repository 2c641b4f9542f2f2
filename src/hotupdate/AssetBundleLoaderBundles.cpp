// Bundle loads: through the hash-versioned cache, uncached, straight from a file, and the
// build's manifest bundle; the shared request wait with its hard limit and speed samples.
#include <filesystem>

#include <fmt/format.h>

#include "engine/content/BundleCache.h"
#include "engine/content/BundleRequest.h"
#include "engine/core/Log.h"
#include "src/hotupdate/AssetBundleLoader.h"
#include "src/hotupdate/LoaderClock.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/hotupdate/BoolText.h"

namespace zorvan {

using engine::BundleRequest;
using detail::ElapsedMs;
using detail::LoaderNow;
using engine::Task;
using engine::WebResult;

namespace {


// Yields nothing for a probe that worked, so a trace line grows only on failure. With label
// "probeError" and error "x" the suffix is " probeError=x", leading space included because it is
// appended straight after the last field.
std::string ProbeSuffix(const char* label, bool ok, const std::string& error) {
    return ok ? std::string() : fmt::format(" {0}={1}", label, error);
}

// Snapshots the shared curDataSize as this transfer's manifest size. The static can be overwritten
// while a load waits, so later comparisons use the copy.
AssetBundleLoader::TransferLength StartTransfer() { return {AssetBundleUpdate::curDataSize}; }

// The progress measures a transfer against its real length once that is known; a manifest
// whose Size disagrees with the transfer's own is logged once per transfer.
void AdoptActualSize(std::string_view name, uint64_t actual, AssetBundleLoader::TransferLength& length) {
    // The cast to signed matches the type of the manifest size and of the statics, so the
    // comparison below does not mix signed and unsigned values.
    const auto size = static_cast<int64_t>(actual);
    // Equal sizes return without setting adopted, so a later call with a different length can
    // still take effect. Example: manifest 1000 and actual 1200 logs one warning and sets
    // curDataSize to 1200; the next call for the same transfer stops here.
    if (!AssetBundleUpdate::trackTransferStats || length.adopted || size == length.manifest) return;
    length.adopted = true;
    engine::Log::Warning(fmt::format("[热更新诊断] 资源包大小与清单不符 name={0} manifestSize={1} actualSize={2}", name,
                                     length.manifest, size));
    AssetBundleUpdate::curDataSize = size;
}

}  // namespace

// A null request counts as failed, while one still in progress does not. That lets the wait loop
// poll this on every frame as well as the loaders after the wait.
bool AssetBundleLoader::HasError(const BundleRequest* request) {
    return !request || (request->Result() != WebResult::InProgress && request->Result() != WebResult::Success);
}

// Only http and https addresses get the request timeout. Other addresses that go through
// WaitAssetBundleRequest are still bounded by its hard limit.
void AssetBundleLoader::SetupRequest(BundleRequest* request, std::string_view url) {
    if (request && IsRemoteUrl(url)) request->SetTimeout(RemoteRequestTimeoutSeconds);
}

// Polls once per frame until the request is done, fails or passes the hard limit. It reports
// through onError and leaves disposal to the caller, which must keep the request alive meanwhile.
// A request already done on entry skips the loop and its error check, so callers test HasError
// again afterwards.
Task AssetBundleLoader::WaitAssetBundleRequest(BundleRequest* request, std::string displayName, ErrorCallback onError,
                                               TransferLength* length) {
    TransferLength own = StartTransfer();
    // A caller that prepared its own length passes it in, so the size adopted here is remembered
    // for checks after the wait. Without one, the local copy serves for this wait alone.
    TransferLength& transfer = length ? *length : own;
    const double start = LoaderNow();
    uint64_t lastBytes = 0;
    double lastSample = start;
    while (!request->IsDone()) {
        co_await engine::NextFrame();
        if (HasError(request)) {
            if (onError) onError(request->Error());
            co_return;
        }
        const double now = LoaderNow();
        // This limit counts from the start of the wait, whether or not bytes are still arriving.
        // The abort comes before the report, so the transfer is already told to stop when the
        // caller reacts.
        if (now - start >= AssetBundleHardTimeoutSeconds) {
            request->Abort();
            if (onError)
                onError(fmt::format("AssetBundle 请求超时：{0}，已等待 {1:.0f} 秒。", displayName, AssetBundleHardTimeoutSeconds));
            co_return;
        }
        // The expected length may be unknown in early frames, so it is asked for on each pass; the
        // adopted flag keeps the repeated calls from logging again.
        if (const auto expected = request->ExpectedBytes()) AdoptActualSize(displayName, *expected, transfer);
        if (AssetBundleUpdate::trackTransferStats && now - lastSample >= SpeedSampleInterval) {
            const uint64_t bytes = request->DownloadedBytes();
            // Speed is the growth since the last sample over the time really passed, not over the
            // nominal interval: 600000 more bytes in 0.5 seconds give 1200000 per second. If the
            // counter has dropped, the unsigned subtraction would wrap to a huge number, so the
            // speed is 0.
            const int64_t speed =
                bytes < lastBytes ? 0 : static_cast<int64_t>(static_cast<double>(bytes - lastBytes) / (now - lastSample));
            AssetBundleUpdate::downloadSpeed = speed;
            AssetBundleUpdate::downloadSize = static_cast<int64_t>(bytes);
            lastBytes = bytes;
            lastSample = now;
        }
    }
}

// Runs in fixed stages: cache ready, probe, send, wait, take the bundle, probe again, dispose,
// report. Each stage that fails ends in one callback with an error and a null bundle. The string
// parameters are taken by value because the coroutine still reads them after it has been
// suspended.
Task AssetBundleLoader::LoadAssetBundle(std::string url, std::string assetBundleName, engine::codec::Hash128 hash128,
                                        uint32_t crc, BundleCallback callback) {
    const std::string& name = assetBundleName;
    TransferLength length = StartTransfer();  // before the first wait, while the statics are this load's
    const double start = LoaderNow();
    std::string readyError;
    // The lambda writes to a local by reference. That holds across the wait because the local
    // lives in this coroutine's frame, which stays until the awaited task has ended.
    ErrorCallback takeReadyError = [&readyError](const std::string& error) { readyError = error; };
    co_await WaitCachingReady(takeReadyError);
    if (!readyError.empty()) {
        Trace(fmt::format("包失败 name={0} mode=hash cacheReady=false elapsedMs={1:.0f} error={2}", name, ElapsedMs(start),
                          readyError));
        if (callback) callback(readyError, nullptr);
        co_return;
    }

    const std::string fullUrl = CombinePathOrUrl(url, name);
    bool cacheBefore = false;
    std::string probeError;
    // The probe feeds the trace only. If it fails, cacheBefore stays false, the line says
    // cacheProbe=error and the load goes on.
    const bool probeOk = TryGetCacheState(fullUrl, hash128, cacheBefore, probeError);
    Trace(fmt::format("包开始 name={0} mode=hash hash={1} cacheBefore={2} cacheProbe={3} url={4}", name,
                      hash128.ToString(), BoolText(cacheBefore), probeOk ? "ok" : "error", fullUrl) +
          ProbeSuffix("probeError", probeOk, probeError));

    // Declared outside the try so the failure branch can still read its counters and dispose it.
    // It stays null if GetCached itself throws, hence the null checks there.
    std::unique_ptr<BundleRequest> request;
    std::string err;
    try {
        request = BundleRequest::GetCached(fullUrl, hash128, crc);
        SetupRequest(request.get(), fullUrl);
        // Other versions of a bundle that loads go; the worker removes them before the request ends.
        request->ClearOtherVersionsWhenLoaded();
        // Zeroed before Send so that the display does not carry over the figures of the previous
        // transfer.
        if (AssetBundleUpdate::trackTransferStats) AssetBundleUpdate::downloadSpeed = AssetBundleUpdate::downloadSize = 0;
        request->Send();
    } catch (const std::exception& e) {
        // A co_await is not allowed inside a catch handler, so the failure is carried out as text,
        // and an empty err means the request was sent.
        err = e.what();
    }
    if (err.empty()) {
        ErrorCallback takeWaitError = [&err](const std::string& error) { err = error; };
        co_await WaitAssetBundleRequest(request.get(), name, takeWaitError, &length);
        // Catches a request that ended in failure without the wait loop seeing it, for instance
        // one that was already done on entry. An error the wait has reported is kept.
        if (err.empty() && HasError(request.get())) err = request->Error();
    }
    if (!err.empty()) {
        Trace(fmt::format("包失败 name={0} mode=hash cacheBefore={1} bytes={2} response={3} elapsedMs={4:.0f} error={5}", name,
                          BoolText(cacheBefore), request ? request->DownloadedBytes() : 0,
                          request ? request->ResponseCode() : 0, ElapsedMs(start), err));
        if (request) request->Dispose();
        if (callback) callback(err, nullptr);
        co_return;
    }

    const uint64_t bytes = request->DownloadedBytes();
    // Covers a transfer whose length was not known during the wait: the finished byte count is
    // then the real size. A bundle served from the cache is left out of this comparison with the
    // manifest.
    if (!request->FromCache()) AdoptActualSize(name, bytes, length);
    if (AssetBundleUpdate::trackTransferStats) {
        AssetBundleUpdate::downloadSize = static_cast<int64_t>(bytes);
        AssetBundleUpdate::downloadSpeed = 0;
    }
    // Bundle, error text and response code are copied out before Dispose, since everything after
    // it works on these locals alone.
    BundlePtr bundle = request->GetBundle();
    const std::string error = request->Error();
    const long response = request->ResponseCode();
    bool cacheAfter = false;
    std::string afterError;
    // Probed after the load, so the trace can show cacheBefore=false and cacheAfter=true when this
    // load filled the cache.
    const bool afterOk = TryGetCacheState(fullUrl, hash128, cacheAfter, afterError);
    request->Dispose();
    const std::string suffix = ProbeSuffix("cacheAfterProbeError", afterOk, afterError);
    // A request can end without an error and still yield no bundle. The request's own text is
    // preferred, and the general message fills in when that is empty, so the callback gets a
    // non-empty error with the null bundle.
    if (!bundle) {
        const std::string failure = error.empty() ? "AssetBundle 加载失败：" + name : error;
        Trace(fmt::format("包失败 name={0} mode=hash cacheBefore={1} cacheAfter={2} bytes={3} response={4} elapsedMs={5:.0f} "
                          "error={6}",
                          name, BoolText(cacheBefore), BoolText(cacheAfter), bytes, response, ElapsedMs(start), failure) +
              suffix);
        if (callback) callback(failure, nullptr);
        co_return;
    }
    Trace(fmt::format("包完成 name={0} mode=hash cacheBefore={1} cacheAfter={2} bytes={3} response={4} elapsedMs={5:.0f}", name,
                      BoolText(cacheBefore), BoolText(cacheAfter), bytes, response, ElapsedMs(start)) +
          suffix);
    // The error text is passed along with the bundle, so a non-null bundle is the mark of success.
    // The bundle is moved, and this function keeps no reference to it.
    if (callback) callback(error, std::move(bundle));
}

// Loads without a hash, so there is no cache wait and no cache probe. An address that names a
// local file goes to LoadAssetBundleFromFile; the rest, such as http or "jar:" addresses, go
// through a request.
Task AssetBundleLoader::LoadAssetBundle(std::string url, std::string assetBundleName, uint32_t crc,
                                        BundleCallback callback) {
    const std::string& name = assetBundleName;
    const double start = LoaderNow();
    const std::string fullUrl = CombinePathOrUrl(url, name);
    std::string filePath;
    if (TryGetDirectFilePath(fullUrl, filePath)) {
        co_await LoadAssetBundleFromFile(filePath, name, callback);
        co_return;
    }
    Trace("包开始 name=" + name + " mode=no-hash cache=disabled url=" + fullUrl);
    std::unique_ptr<BundleRequest> request = BundleRequest::Get(fullUrl, crc);
    SetupRequest(request.get(), fullUrl);
    request->Send();
    std::string err;
    ErrorCallback takeWaitError = [&err](const std::string& error) { err = error; };
    // No length is passed, so the wait makes its own snapshot of curDataSize.
    co_await WaitAssetBundleRequest(request.get(), name, takeWaitError);
    if (err.empty() && HasError(request.get())) err = request->Error();
    if (!err.empty()) {
        Trace(fmt::format("包失败 name={0} mode=no-hash bytes={1} response={2} elapsedMs={3:.0f} error={4}", name,
                          request->DownloadedBytes(), request->ResponseCode(), ElapsedMs(start), err));
        request->Dispose();
        if (callback) callback(err, nullptr);
        co_return;
    }
    BundlePtr bundle = request->GetBundle();
    const std::string error = request->Error();
    const uint64_t bytes = request->DownloadedBytes();
    const long response = request->ResponseCode();
    request->Dispose();
    if (bundle) {
        Trace(fmt::format("包完成 name={0} mode=no-hash bytes={1} response={2} elapsedMs={3:.0f}", name, bytes, response,
                          ElapsedMs(start)));
        if (callback) callback(error, std::move(bundle));
        co_return;
    }
    Trace(fmt::format("包失败 name={0} mode=no-hash bytes={1} response={2} elapsedMs={3:.0f} error=AssetBundle 加载失败：{4}", name,
                      bytes, response, ElapsedMs(start), name));
    if (callback) callback("AssetBundle 加载失败：" + name, nullptr);
}

// Opens the file directly, without a web request or the shared wait. The three ways to fail before
// a bundle is read all fill one error string, so there is a single reporting point at the end.
Task AssetBundleLoader::LoadAssetBundleFromFile(std::string filePath, std::string assetBundleName,
                                                BundleCallback callback) {
    const std::string& name = assetBundleName;
    const double start = LoaderNow();
    Trace("包开始 name=" + name + " mode=local-file path=" + filePath);
    std::string error;
    BundlePtr bundle;
    std::error_code ec;
    // The error_code form reports a file system failure as false instead of throwing, so an
    // unreadable path ends up in the same message as a missing file.
    if (!std::filesystem::is_regular_file(filePath, ec)) {
        error = "本地资源包文件不存在：" + filePath;
    } else {
        std::unique_ptr<BundleRequest> request;
        try {
            request = BundleRequest::LoadFromFileAsync(filePath, 0);
        } catch (const std::exception& e) {
            error = std::string("本地资源包打开失败：") + e.what();
        }
        if (error.empty() && !request) error = "本地资源包异步请求为空：" + name;
        if (request) {
            // This awaits the request itself, so neither the hard limit nor the speed samples of
            // WaitAssetBundleRequest apply here.
            co_await *request;
            bundle = request->GetBundle();
            if (!bundle) {
                error = "本地资源包加载失败：" + name;
                // The reader's reason (damage, wrong version) is what an operator needs.
                if (!request->Error().empty()) Trace("包失败原因 name=" + name + " reason=" + request->Error());
            }
            request->Dispose();
        }
    }
    if (!error.empty()) {
        Trace(fmt::format("包失败 name={0} mode=local-file elapsedMs={1:.0f} error={2}", name, ElapsedMs(start), error));
        if (callback) callback(error, nullptr);
        co_return;
    }
    Trace(fmt::format("包完成 name={0} mode=local-file elapsedMs={1:.0f}", name, ElapsedMs(start)));
    if (callback) callback(std::string(), std::move(bundle));
}

// The url is already the full address here; the name serves only the messages of the wait. Unlike
// the overload with a separate hash, this one writes no start or end trace, leaves the speed
// counters alone and does not ask for other versions to be cleared.
Task AssetBundleLoader::LoadAssetBundle(std::string url, CachedAssetBundle cachedAssetBundle, uint32_t crc,
                                        BundleCallback callback) {
    TransferLength length = StartTransfer();
    std::string err;
    ErrorCallback takeError = [&err](const std::string& error) { err = error; };
    co_await WaitCachingReady(takeError);
    if (!err.empty()) {
        if (callback) callback(err, nullptr);
        co_return;
    }
    std::unique_ptr<BundleRequest> request;
    try {
        request = BundleRequest::GetCached(url, cachedAssetBundle.hash, crc);
        SetupRequest(request.get(), url);
        request->Send();
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (err.empty()) {
        // takeError can be reused because err is known to be empty at this point, so whatever it
        // holds afterwards comes from the wait.
        co_await WaitAssetBundleRequest(request.get(), cachedAssetBundle.name, takeError, &length);
        if (err.empty() && HasError(request.get())) err = request->Error();
    }
    if (!err.empty()) {
        if (request) request->Dispose();
        if (callback) callback(err, nullptr);
        co_return;
    }
    BundlePtr bundle = request->GetBundle();
    const std::string error = request->Error();
    request->Dispose();
    if (!bundle) {
        if (callback) callback("缓存 AssetBundle 加载失败。", nullptr);
        co_return;
    }
    if (callback) callback(error, std::move(bundle));
}

// Derives the bundle name from the last folder of the address, then loads that name from inside
// the folder. For "a/Android/" the trailing slash is dropped, the name is "Android" and the load
// asks for "a/Android/Android".
Task AssetBundleLoader::LoadAssetBundleManifest(std::string url, BundleCallback callback) {
    std::string_view trimmed = url;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    const size_t cut = trimmed.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? trimmed : trimmed.substr(cut + 1);
    // Cuts at the last dot only, so "main.v1.bundle" becomes "main.v1". A name that starts with
    // its only dot becomes empty and is refused below.
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.empty()) {
        if (callback) callback("无法从路径确定 AssetBundleManifest 名称：" + url, nullptr);
        co_return;
    }
    co_await LoadAssetBundle(url, std::string(name), 0u, callback);
}

}  // namespace zorvan
