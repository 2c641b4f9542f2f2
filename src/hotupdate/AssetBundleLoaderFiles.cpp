// Address rules, the cache probe, and the text, byte and size loaders.
#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>

#include <fmt/format.h>

#include "engine/content/BundleCache.h"
#include "engine/core/Log.h"
#include "src/hotupdate/AssetBundleLoader.h"
#include "src/hotupdate/LoaderClock.h"
#include "src/hotupdate/IgnoreCase.h"

namespace zorvan {

namespace Log = engine::Log;
using detail::ElapsedMs;
using detail::LoaderNow;
using engine::Task;
using engine::WebRequest;
using engine::WebResult;

namespace {


// Turns the compiler's type name into a readable one, for example "St13runtime_error" into
// "std::runtime_error". The demangler returns memory from malloc, so the pointer must be released
// with free, not delete. If demangling fails, the raw name is used.
std::string TypeName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

// Returns 0 to 15, or -1 for a character that is no hex digit, which the caller must test before
// doing arithmetic with it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a "file://" address: host empty or "localhost", percent escapes
// decoded. Empty for an address that names no local file.
std::string FileUriPath(std::string_view uri) {
    std::string_view rest = uri.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !IgnoreCase::Equals(host, "localhost")) return {};
    std::string path;
    for (size_t i = slash; i < rest.size(); ++i) {
        const char c = rest[i];
        // A query or fragment is not part of the file name. An escaped "%3F" or "%23" does not
        // stop here, because it is decoded further down.
        if (c == '?' || c == '#') break;
        if (c != '%') {
            path += c;
            continue;
        }
        // Both digits must be present: "%4" at the end of the address rejects the whole address
        // instead of giving a shortened path.
        if (i + 2 >= rest.size()) return {};
        const int hi = HexDigit(rest[i + 1]), lo = HexDigit(rest[i + 2]);
        // "%2F" gives 2 and 15, so 2 * 16 + 15 = 47, a slash. "%00" is refused because a zero byte
        // would end the path early wherever it is read as a C string.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

}  // namespace

std::string AssetBundleLoader::CombinePathOrUrl(std::string_view root, std::string_view name) {
    if (root.empty()) return std::string(name);
    if (name.empty()) return std::string(root);
    if (root.find("://") != std::string_view::npos) {
        while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
        while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
        return std::string(root) + "/" + std::string(name);
    }
    return (std::filesystem::path(root) / std::filesystem::path(name)).string();
}

bool AssetBundleLoader::IsRemoteUrl(std::string_view value) {
    return IgnoreCase::StartsWith(value, "http://") || IgnoreCase::StartsWith(value, "https://");
}

// Decides whether an address can be opened as a plain file. It checks the form only, not that the
// file exists. A path without a scheme is taken as it stands, with no percent decoding; other
// schemes return false.
bool AssetBundleLoader::TryGetDirectFilePath(std::string_view value, std::string& filePath) {
    // Cleared first, so a false result leaves an empty path and not an old value.
    filePath.clear();
    if (value.empty() || IsRemoteUrl(value) || IgnoreCase::StartsWith(value, "jar:")) return false;
    if (IgnoreCase::StartsWith(value, "file://")) filePath = FileUriPath(value);
    else if (value.find("://") != std::string_view::npos) return false;
    else filePath = std::string(value);
    return !filePath.empty();
}

bool AssetBundleLoader::HasError(const WebRequest* request) {
    return !request || (request->Result() != WebResult::InProgress && request->Result() != WebResult::Success);
}

void AssetBundleLoader::SetupRequest(WebRequest* request, std::string_view url) {
    if (request && IsRemoteUrl(url)) request->SetTimeout(RemoteRequestTimeoutSeconds);
}

void AssetBundleLoader::Trace(std::string_view message) { Log::Info("[热更新诊断] " + std::string(message)); }

// The return value says whether the probe worked, and isCached holds the answer. False therefore
// means "unknown", not "not cached", and the exception's type and text go to error.
bool AssetBundleLoader::TryGetCacheState(std::string_view url, const engine::codec::Hash128& hash, bool& isCached,
                                         std::string& error) {
    isCached = false;
    error.clear();
    try {
        isCached = engine::BundleCache::Default().IsVersionCached(url, hash);
        return true;
    } catch (const std::exception& e) {
        error = TypeName(e) + ": " + e.what();
        return false;
    }
}

// Returns at once, without giving up a frame, if the cache is ready. On timeout it reports through
// onError and ends normally, so a caller has to look at the error it captured before using the
// cache.
Task AssetBundleLoader::WaitCachingReady(ErrorCallback onError) {
    const double start = LoaderNow();
    const engine::BundleCache cache = engine::BundleCache::Default();
    while (!cache.Ready()) {
        if (LoaderNow() - start >= CacheReadyTimeoutSeconds) {
            if (onError) onError("引擎缓存系统长时间未就绪，无法使用资源包缓存。");
            co_return;
        }
        co_await engine::NextFrame();
    }
}

namespace {

// The request's error text; a failed request without one names its status.
std::string ErrorOf(const WebRequest& request) {
    if (!request.Error().empty()) return request.Error();
    return fmt::format("HTTP {0}", request.ResponseCode());
}

// Sends the request and waits for it; error is left empty on success.
Task Fetch(WebRequest& request, const std::string& url, std::string& error) {
    // Request, url and error are references, so they must outlive the wait. The loaders below meet
    // this by holding them in their own frames while they await this task.
    AssetBundleLoader::SetupRequest(&request, url);
    request.Send();
    co_await request;
    if (AssetBundleLoader::HasError(&request)) error = ErrorOf(request);
}

}  // namespace

// The callback gets either an error and no text, or an empty error and the text. An empty body is
// a success with an empty string.
Task AssetBundleLoader::LoadTextAsset(std::string url, TextCallback callback) {
    const double start = LoaderNow();
    const char* mode = IsRemoteUrl(url) ? "remote" : "local";
    Trace(fmt::format("清单开始 mode={0} url={1}", mode, url));
    WebRequest request = WebRequest::Get(url);
    std::string error;
    co_await Fetch(request, url, error);
    if (!error.empty()) {
        Trace(fmt::format("清单失败 mode={0} response={1} elapsedMs={2:.0f} error={3}", mode, request.ResponseCode(),
                          ElapsedMs(start), error));
        request.Dispose();
        if (callback) callback(error, std::nullopt);
        co_return;
    }
    std::string text = request.TakeBody();
    // The size is logged before the text is moved into the callback; after the move it would no
    // longer be reliable.
    Trace(fmt::format("清单完成 mode={0} bytes={1} response={2} elapsedMs={3:.0f}", mode, text.size(),
                      request.ResponseCode(), ElapsedMs(start)));
    request.Dispose();
    if (callback) callback(std::string(), std::move(text));
}

Task AssetBundleLoader::LoadByteAsset(std::string url, BytesCallback callback) {
    WebRequest request = WebRequest::Get(url);
    std::string error;
    co_await Fetch(request, url, error);
    if (!error.empty()) {
        request.Dispose();
        if (callback) callback(error, std::nullopt);
        co_return;
    }
    const auto data = request.Data();
    // Copies the bytes into an owned vector before Dispose, because the request's data is not used
    // past that point.
    std::vector<uint8_t> bytes(data.begin(), data.end());
    request.Dispose();
    if (callback) callback(std::string(), std::move(bytes));
}

// Asks for the headers only. A failed request gives -1 with an error, while an answer without a
// usable length gives 0 and no error, so callers can tell the two apart.
Task AssetBundleLoader::LoadAssetBundleSize(std::string url, SizeCallback callback) {
    WebRequest request = WebRequest::Head(url);
    std::string error;
    co_await Fetch(request, url, error);
    if (!error.empty()) {
        request.Dispose();
        if (callback) callback(error, -1);
        co_return;
    }
    int64_t size = 0;
    if (auto header = request.GetResponseHeader("CONTENT-LENGTH")) {
        char* end = nullptr;
        const long long parsed = std::strtoll(header->c_str(), &end, 10);
        // The whole header must be a number that is not negative: "1024" gives 1024, while "12ab",
        // "-5" and an empty value leave size at 0.
        if (end != header->c_str() && *end == '\0' && parsed >= 0) size = parsed;
    }
    request.Dispose();
    if (callback) callback(std::string(), size);
}

}  // namespace zorvan
