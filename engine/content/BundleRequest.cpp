/*
 * Runs a bundle load as a small state machine split between the main thread and the content
 * worker. Send posts a job that opens and verifies the bundle, or starts a download whose
 * completion handler posts such a job. A job touches just the Shared block and its own copies of
 * the request's fields, and leaves its outcome there. PollAll, run from a frame hook, lets Poll
 * pick that outcome up and either finish the request or, for a version the cache lacks, start the
 * download.
 */
#include "engine/content/BundleRequest.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/content/BundleError.h"
#include "engine/content/ContentHash.h"
#include "engine/content/ContentWorker.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"

namespace zorvan::engine {

// What the worker hands back to the main thread.
struct BundleRequest::Shared {
    // Guards the plain fields below; cancelled is atomic because jobs read it without taking the
    // lock.
    std::mutex mutex;
    bool ready = false;
    // Set together with result InProgress: the cache had no usable copy, so Poll starts the
    // download instead of finishing.
    bool needDownload = false;
    bool fromCache = false;
    WebResult result = WebResult::InProgress;
    std::string error;
    std::shared_ptr<Bundle> bundle;
    std::atomic<bool> cancelled{false};

    // Overwrites every outcome field, because a cached request can post twice: first "needs a
    // download", later the result of verifying it.
    void Post(WebResult r, std::string e, std::shared_ptr<Bundle> b, bool download = false, bool cached = false) {
        std::lock_guard lock(mutex);
        ready = true;
        result = r;
        error = std::move(e);
        bundle = std::move(b);
        needDownload = download;
        fromCache = cached;
    }
};

namespace {

// Raw pointers to the existing requests. The constructor adds and the destructor erases, with no
// lock, so both belong on the main thread.
std::vector<BundleRequest*>& Live() {
    static std::vector<BundleRequest*> live;
    return live;
}

FrameHooks::Token pollHook = 0;

// Zero means no hook is registered, so repeated calls add nothing. Shutdown sets it back to zero,
// and the next request made after that registers again.
void EnsurePolled() {
    if (pollHook) return;
    pollHook = FrameHooks::Add(FrameHooks::Phase::EarlyUpdate, [] { BundleRequest::PollAll(); });
    FrameHooks::Add(FrameHooks::Phase::Shutdown, [] { pollHook = 0; });
}

using Shared = BundleRequest::Shared;

// Opens and verifies; the outcome goes to shared unless the request was cancelled.
void OpenInto(Shared& shared, const std::function<std::shared_ptr<Bundle>()>& open) {
    // An exception must not leave the job: it is turned into a DataError that Poll delivers on the
    // main thread.
    try {
        auto bundle = open();
        shared.Post(WebResult::Success, "", std::move(bundle));
    } catch (const std::exception& e) {
        shared.Post(WebResult::DataError, e.what(), nullptr);
    }
}

}  // namespace

BundleRequest::BundleRequest(Kind kind, std::string address, uint32_t crc)
    : kind(kind), address(std::move(address)), crc(crc), shared(std::make_shared<Shared>()) {
    EnsurePolled();
    Live().push_back(this);
}

BundleRequest::~BundleRequest() {
    // A job still queued or running holds its own reference to Shared, so it can post after this
    // object is gone; the flag tells it to leave the cache as it is.
    shared->cancelled = true;
    web.Dispose();
    std::erase(Live(), this);
}

std::unique_ptr<BundleRequest> BundleRequest::LoadFromFileAsync(std::string path, uint32_t crc) {
    if (path.empty()) throw std::invalid_argument("bundle file path is empty");
    std::unique_ptr<BundleRequest> request(new BundleRequest(Kind::File, std::move(path), crc));
    request->Send();
    return request;
}

std::unique_ptr<BundleRequest> BundleRequest::Get(std::string url, uint32_t crc) {
    return std::unique_ptr<BundleRequest>(new BundleRequest(Kind::Url, std::move(url), crc));
}

std::unique_ptr<BundleRequest> BundleRequest::GetCached(std::string url, const Hash128& hash, uint32_t crc, BundleCache cache) {
    // Taken before url is moved into the constructor; an invalid name throws before any request
    // exists.
    std::string name = BundleCache::BundleNameFromUrl(url);
    std::unique_ptr<BundleRequest> request(new BundleRequest(Kind::Cached, std::move(url), crc));
    request->hash = hash;
    request->name = std::move(name);
    request->cache = std::move(cache);
    return request;
}

void BundleRequest::ClearOtherVersionsWhenLoaded() {
    if (sent) throw std::logic_error("bundle request already sent");
    // For a request of another kind this stays false, so the call has no effect there.
    clearOthers = kind == Kind::Cached;
}

void BundleRequest::SetTimeout(int seconds) {
    if (sent) throw std::logic_error("bundle request already sent");
    // Negative values become 0, so -5 means the same as no timeout.
    timeout = std::max(0, seconds);
}

void BundleRequest::Send() {
    if (sent) throw std::logic_error("bundle request already sent");
    sent = true;
    // Jobs capture this pointer and copies of the members, not the request itself, which may be
    // destroyed before they run.
    auto state = shared;
    switch (kind) {
        case Kind::File:
            detail::ContentWorker::Post([state, path = address, crc = crc] {
                OpenInto(*state, [&] { return Bundle::LoadFromFile(path, crc); });
            });
            break;
        case Kind::Url:
            StartDownload();
            break;
        case Kind::Cached:
            // The worker opens the version; a missing one comes back as a download to start.
            // Nothing here touches the disk: a cached start costs the frame loop no system call.
            detail::ContentWorker::Post([state, cache = cache, name = name, hash = hash, crc = crc, clear = clearOthers] {
                try {
                    auto source = BundleSource::OpenFileIfPresent(cache.PathOf(name, hash));
                    if (!source) {
                        state->Post(WebResult::InProgress, "", nullptr, true);
                        return;
                    }
                    auto bundle = Bundle::Open(std::move(source), crc);
                    // Done before the success is posted, so the other versions are gone by the
                    // time the request reports done. A request cancelled meanwhile leaves them in
                    // place.
                    if (clear && !state->cancelled) cache.ClearOtherCachedVersions(name, hash);
                    state->Post(WebResult::Success, "", std::move(bundle), false, true);
                } catch (const std::exception& e) {
                    // A damaged or stale entry is never loaded: drop it and fetch the version again.
                    Log::Warning("cached bundle " + name + " " + hash.ToString() + " removed: " + e.what());
                    // Removed before the post, so the bad entry is gone when Poll starts the
                    // replacement download.
                    cache.Remove(name, hash);
                    state->Post(WebResult::InProgress, "", nullptr, true);
                }
            });
            break;
    }
}

// Main thread: called from Send for a plain URL, and from Poll for a cached request once the
// worker has asked for a download. Problems found before the transfer finish the request directly,
// without a trip through Shared.
void BundleRequest::StartDownload() {
    if (kind == Kind::Cached) {
        if (std::string problem = cache.ReadyProblem(); !problem.empty()) {
            Finish(WebResult::DataError, std::string(BundleCache::NotWritablePrefix) + problem, nullptr);
            return;
        }
        try {
            tempPath = cache.PartialPathOf(name, hash);
        } catch (const std::exception& e) {
            Finish(WebResult::DataError, e.what(), nullptr);
            return;
        }
        web = WebRequest::GetResuming(address, tempPath);
    } else {
        web = WebRequest::Get(address);
    }
    web.SetTimeout(timeout);
    // Runs when the transfer ends. The counters are copied first, since the getters fall back to
    // these copies once web is done. Success does not finish the request yet; that waits for the
    // worker's verdict and the next poll.
    web.SetCompleted([this](const std::string& failure, WebRequest& request) {
        responseCode = request.ResponseCode();
        downloadedBytes = request.DownloadedBytes();
        resumedBytes = request.ResumedFrom();
        if (!failure.empty()) {
            // What arrived stays in the partial file for the next try.
            const bool storage = BundleCache::IsStorageErrno(request.FileErrorCode());
            // The prefix lets a caller tell a cache that cannot be written from a failed transfer.
            Finish(request.Result(), storage ? std::string(BundleCache::NotWritablePrefix) + failure : failure, nullptr);
            return;
        }
        auto state = shared;
        if (kind == Kind::Url) {
            // The lambda is mutable because the body is moved out of it into the source, which
            // avoids a second copy of the download.
            detail::ContentWorker::Post([state, body = request.TakeBody(), crc = crc]() mutable {
                OpenInto(*state, [&] { return Bundle::Open(BundleSource::FromBytes(std::move(body)), crc); });
            });
            return;
        }
        detail::ContentWorker::Post([state, cache = cache, name = name, hash = hash, crc = crc, temp = tempPath,
                                     clear = clearOthers] {
            try {
                // Verified from the partial file in one pass for both hashes; the open file
                // survives the rename. The bytes must be the release's: code is loaded from these
                // bundles.
                auto source = BundleSource::OpenFile(temp);
                const BundleDigest digest = DigestBundle(*source);
                // Passing the CRC just computed spares Open a second read of the file. The content
                // hash is compared separately, because a bundle can be consistent in itself and
                // still be another version.
                auto bundle = Bundle::Open(std::move(source), crc, digest.Crc);
                if (digest.ContentHash != hash)
                    throw BundleError("downloaded bundle " + name + " has content hash " + digest.ContentHash.ToString() +
                                      ", expected " + hash.ToString());
                // Complete and sound: a later request only has to verify and adopt it.
                if (state->cancelled) return;
                // Reached only after both checks passed. Other versions are cleared afterwards, so
                // a failed adoption does not cost the versions already stored.
                cache.Adopt(temp, name, hash);
                if (clear) cache.ClearOtherCachedVersions(name, hash);
                state->Post(WebResult::Success, "", std::move(bundle));
            } catch (const std::exception& e) {
                // Bytes that are not the release's are no start for the next try either.
                unlink(temp.c_str());
                state->Post(WebResult::DataError, e.what(), nullptr);
            }
        });
    });
    web.Send();
}

// Moves one posted outcome to the main thread. Requests that are done are skipped, so a result
// arriving after Abort is ignored.
void BundleRequest::Poll() {
    if (done || !sent) return;
    std::unique_lock lock(shared->mutex);
    if (!shared->ready) return;
    // Cleared so that the same outcome is not handled twice and a later post, after a download, is
    // seen as new.
    shared->ready = false;
    const bool download = shared->needDownload;
    const WebResult r = shared->result;
    std::string e = std::move(shared->error);
    auto b = std::move(shared->bundle);
    fromCache = shared->fromCache;
    // Released before going on, so a worker that posts does not wait for the download to be set
    // up.
    lock.unlock();
    if (download) {
        StartDownload();
    } else {
        Finish(r, std::move(e), std::move(b));
    }
}

void BundleRequest::Finish(WebResult r, std::string e, std::shared_ptr<Bundle> b) {
    // The first outcome wins; a later one cannot replace the result, error or bundle.
    if (done) return;
    done = true;
    result = r;
    error = std::move(e);
    bundle = std::move(b);
}

void BundleRequest::Abort() {
    if (done) return;
    shared->cancelled = true;
    // The counters are saved before Dispose, so they stay readable after the abort.
    if (web.IsSent()) {
        responseCode = web.ResponseCode();
        downloadedBytes = web.DownloadedBytes();
        resumedBytes = web.ResumedFrom();
    }
    web.Dispose();
    Finish(WebResult::ConnectionError, "Request aborted", nullptr);
}

void BundleRequest::Dispose() {
    // Does nothing for a request that is already done, so a successful one keeps its result and
    // loses just its bundle reference.
    Abort();
    bundle.reset();
}

// Reads the live transfer while it runs and the saved copy otherwise; the other counters follow
// the same pattern.
long BundleRequest::ResponseCode() const { return web.IsSent() && !web.IsDone() ? web.ResponseCode() : responseCode; }

uint64_t BundleRequest::DownloadedBytes() const {
    return web.IsSent() && !web.IsDone() ? web.DownloadedBytes() : downloadedBytes;
}

std::optional<uint64_t> BundleRequest::ExpectedBytes() const {
    return web.IsSent() && !web.IsDone() ? web.ExpectedBytes() : std::nullopt;
}

uint64_t BundleRequest::ResumedBytes() const { return web.IsSent() && !web.IsDone() ? web.ResumedFrom() : resumedBytes; }

float BundleRequest::Progress() const {
    // A failed request drops back to 0 however far its transfer got.
    if (done) return result == WebResult::Success ? 1.0f : 0.0f;
    return web.IsSent() ? web.DownloadProgress() : 0.0f;
}

void BundleRequest::PollAll() {
    auto& live = Live();
    for (size_t i = 0; i < live.size(); ++i) live[i]->Poll();
}

}  // namespace zorvan::engine
