#pragma once
// Asynchronous bundle loads with the status surface of web requests: from a file, from a
// URL, and from a URL through the bundle cache. Files are opened and verified on the content
// worker thread; downloads run on the web I/O thread; what a request shows changes only on
// the main thread, once per frame (or by PollAll in tests without a Player).
//
//   auto r = BundleRequest::GetCached(url, hash, crc);
//   r->SetTimeout(45);
//   r->Send();
//   co_await *r;
//   if (auto bundle = r->GetBundle()) ... else log(r->Error());
//
// A cached request takes the version from the cache when it is stored and verifies (the
// worker opens it: a missing version comes back to start its download at the next poll); a
// bad entry is removed and the bundle downloaded again. A download goes to the version's
// partial file in the cache, is verified (and checked against crc unless it is 0), and only
// then renamed into place: nothing partial or unverified is ever stored. A download that fails
// (or a process killed during one) leaves the partial file, and the next request for that
// version continues it with a range request; bytes that fail the checks are dropped. Failures
// to write the cache itself start with BundleCache::NotWritablePrefix. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/Bundle.h"
#include "engine/content/BundleCache.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebResult.h"

namespace zorvan::engine {

class BundleRequest {
public:
    // Starts at once. Throws std::invalid_argument for an empty path.
    static std::unique_ptr<BundleRequest> LoadFromFileAsync(std::string path, uint32_t crc = 0);
    // Send starts these.
    static std::unique_ptr<BundleRequest> Get(std::string url, uint32_t crc = 0);
    // Throws std::invalid_argument when the URL's last segment is no valid bundle name.
    static std::unique_ptr<BundleRequest> GetCached(std::string url, const Hash128& hash, uint32_t crc = 0,
                                                    BundleCache cache = BundleCache::Default());

    ~BundleRequest();
    BundleRequest(const BundleRequest&) = delete;
    BundleRequest& operator=(const BundleRequest&) = delete;

    // Before Send: seconds without a byte moving before a download fails; 0 = none.
    void SetTimeout(int seconds);
    // Before Send, cached requests only: once the version is loaded (and stored), every other
    // version of the bundle is removed from the cache, off the main thread, before the request
    // is done.
    void ClearOtherVersionsWhenLoaded();
    // Throws std::logic_error when sent twice.
    void Send();
    // Ends the request now: done, ConnectionError "Request aborted".
    void Abort();
    // Aborts and lets go of the bundle; status values stay readable.
    void Dispose();

    bool IsDone() const { return done; }
    WebResult Result() const { return result; }
    // Empty unless the request failed.
    const std::string& Error() const { return error; }
    long ResponseCode() const;
    // Bytes this request fetched over the network.
    uint64_t DownloadedBytes() const;
    // The transfer's announced length while it runs; empty before it is known or for a file.
    std::optional<uint64_t> ExpectedBytes() const;
    // Bytes of the version an earlier, interrupted download had already stored, which this one
    // continued.
    uint64_t ResumedBytes() const;
    // 0..1 over the whole request.
    float Progress() const;
    // True when the bundle came from the cache without a download.
    bool FromCache() const { return fromCache; }
    // The bundle once done and successful, else null.
    std::shared_ptr<Bundle> GetBundle() const { return bundle; }

    // Moves every live request on; the frame loop runs it each frame.
    static void PollAll();

    struct Shared;

private:
    enum class Kind { File, Url, Cached };
    BundleRequest(Kind kind, std::string address, uint32_t crc);
    void Poll();
    void StartDownload();
    void Finish(WebResult result, std::string error, std::shared_ptr<Bundle> bundle);

    Kind kind;
    std::string address;
    uint32_t crc;
    Hash128 hash;
    std::string name;
    BundleCache cache{""};
    int timeout = 0;
    bool sent = false;
    bool done = false;
    bool fromCache = false;
    bool clearOthers = false;
    WebResult result = WebResult::InProgress;
    std::string error;
    std::shared_ptr<Bundle> bundle;
    std::shared_ptr<Shared> shared;  // results handed over by the worker
    WebRequest web;
    std::string tempPath;
    long responseCode = 0;
    uint64_t downloadedBytes = 0;
    uint64_t resumedBytes = 0;
};

}  // namespace zorvan::engine
