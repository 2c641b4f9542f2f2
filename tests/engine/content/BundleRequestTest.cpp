// Bundle requests against a real loopback server and a cache on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/content/BundleRequest.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/web/Web.h"
#include "tests/engine/content/BundleTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/EmbeddedServer.h"

using namespace zorvan::engine;
using zorvan::test::EmbeddedServer;
using zorvan::tools::FaultRule;
namespace fs = std::filesystem;

namespace {

// Drives a request to its end from the test's own thread. Each pass sleeps 1 ms, lets the web
// layer deliver its progress and then lets the bundle requests act on it. After 30 seconds it
// gives up and the check below fails. Returning the same request allows the result to be read in
// one expression.
BundleRequest& Await(BundleRequest& r) {
    // A request that is not in progress skips the loop, so it fails at once instead of waiting out
    // the deadline.
    if (!r.IsDone() && r.Result() == WebResult::InProgress) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!r.IsDone() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Web::Poll();
            BundleRequest::PollAll();
        }
    }
    EXPECT_TRUE(r.IsDone());
    return r;
}

// A bundle large enough that faults hit its middle.
std::vector<uint8_t> LargeBundle() {
    BundleWriter w("ui_p");
    std::string text(200000, 'x');
    // Steps of 7 through 26 letters visit all of them before repeating (a, h, o, v, c and so on),
    // so neighbouring bytes differ and a shifted or missing piece changes the content.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    w.AddText("ui_p/big.txt", text);
    // Added after "big.txt" although it sorts before it. The reader insists on path order, so the
    // writer has to sort.
    w.AddText("ui_p/a.txt", "alpha");
    return w.Finish();
}

// Gives each test its own server, temporary folder and cache, with one bundle already published.
// The version is the hash of the published bytes, so a test that publishes other bytes under the
// same URL makes the download fail its content check.
class BundleRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = LargeBundle();
        crc = BundleCrc(bytes);
        version = Hash128::Compute(bytes);
        server.Write("Android/AssetBundles/ui_p", std::string(bytes.begin(), bytes.end()));
    }
    std::string Url() const { return server.Url("Android/AssetBundles/ui_p"); }
    // Files in the cache folder that are neither stored versions nor the resumable download.
    size_t Leftovers() const {
        size_t n = 0;
        // With an error code the iterator is simply empty when the cache folder does not exist
        // yet, where it would otherwise throw. A stored version is recognised by its name of 32
        // hex digits.
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(cache.Root(), ec))
            if (e.is_regular_file() && e.path().filename().string().size() != 32 && e.path() != Partial()) ++n;
        return n;
    }
    fs::path Partial() const { return fs::path(cache.Root()) / "ui_p" / (version.ToString() + ".part"); }
    // How much of the bundle the partial download holds; -1 when it holds anything else.
    int64_t PartialBytes() const {
        // No file counts as zero bytes, so it cannot be told from an empty one here.
        if (!fs::exists(Partial())) return 0;
        const std::string kept = dir.Read("cache/ui_p/" + version.ToString() + ".part");
        // The size is compared first, which keeps the end of the range inside the bundle when the
        // file is longer than it.
        return kept.size() <= bytes.size() && std::string(bytes.begin(), bytes.begin() + kept.size()) == kept
                   ? static_cast<int64_t>(kept.size())
                   : -1;
    }

    EmbeddedServer server;
    // The cache below is built from this path, so the folder has to be declared first.
    zorvan::test::TempDir dir;
    BundleCache cache{(dir / "cache").string()};
    std::vector<uint8_t> bytes;
    uint32_t crc = 0;
    Hash128 version;  // what a release lists for the bundle: the hash of its bytes
};

}  // namespace

TEST_F(BundleRequestTest, FileRequestsVerifyOnTheWorker) {
    const auto path = dir.Write("ui_p", std::string(bytes.begin(), bytes.end()));
    // File requests start on creation and have no Send, unlike the web requests in the other
    // tests.
    auto ok = BundleRequest::LoadFromFileAsync(path.string(), crc);
    ASSERT_EQ(Await(*ok).Result(), WebResult::Success) << ok->Error();
    EXPECT_EQ(ok->GetBundle()->LoadAsset<TextAsset>("a")->Text(), "alpha");
    EXPECT_EQ(ok->Progress(), 1.0f);

    // The file itself is sound; only the expected checksum is off by one. The request still ends
    // as a data error and hands out no bundle.
    auto wrongCrc = BundleRequest::LoadFromFileAsync(path.string(), crc + 1);
    EXPECT_EQ(Await(*wrongCrc).Result(), WebResult::DataError);
    EXPECT_TRUE(wrongCrc->Error().starts_with("bundle CRC-32 mismatch: expected")) << wrongCrc->Error();
    EXPECT_FALSE(wrongCrc->GetBundle());

    // A missing file is reported through the finished request, whereas an empty path below throws
    // straight from the call.
    auto missing = BundleRequest::LoadFromFileAsync((dir / "nope").string());
    EXPECT_TRUE(Await(*missing).Error().starts_with("cannot open bundle file")) << missing->Error();
    EXPECT_THROW(BundleRequest::LoadFromFileAsync(""), std::invalid_argument);
}

TEST_F(BundleRequestTest, CachedRequestDownloadsOnceThenLoadsWithoutNetwork) {
    auto first = BundleRequest::GetCached(Url(), version, crc, cache);
    first->SetTimeout(45);
    first->Send();
    ASSERT_EQ(Await(*first).Result(), WebResult::Success) << first->Error();
    EXPECT_FALSE(first->FromCache());
    EXPECT_EQ(first->ResponseCode(), 200);
    EXPECT_EQ(first->DownloadedBytes(), bytes.size());
    EXPECT_EQ(first->GetBundle()->Name(), "ui_p");
    EXPECT_EQ(cache.List(), (std::vector<CachedBundleVersion>{{"ui_p", version, bytes.size()}}));

    // Forgets the first download, so the list of requests must still be empty after the second
    // run.
    server.Server().ClearRequests();
    auto second = BundleRequest::GetCached(Url(), version, crc, cache);
    second->Send();
    ASSERT_EQ(Await(*second).Result(), WebResult::Success) << second->Error();
    EXPECT_TRUE(second->FromCache());
    // Nothing counts as downloaded when the cache supplies the bundle.
    EXPECT_EQ(second->DownloadedBytes(), 0u);
    EXPECT_TRUE(server.Server().Requests().empty());
    EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(BundleRequestTest, DamagedCacheEntryIsDroppedAndFetchedAgain) {
    auto damaged = bytes;
    damaged[damaged.size() / 2] ^= 0xff;
    // Store takes the bytes as they are, so a damaged copy can sit under the good version's name.
    // It is found out when the request loads it.
    cache.Store("ui_p", version, damaged);
    LogCapture log;
    auto r = BundleRequest::GetCached(Url(), version, crc, cache);
    r->Send();
    ASSERT_EQ(Await(*r).Result(), WebResult::Success) << r->Error();
    EXPECT_FALSE(r->FromCache());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cached bundle ui_p " + version.ToString() + " removed: bundle is corrupt"));
    // The fresh download has replaced the damaged file under the same name.
    EXPECT_EQ(dir.Read("cache/ui_p/" + version.ToString()), std::string(bytes.begin(), bytes.end()));
}

TEST_F(BundleRequestTest, ServerFaultsFailWithTheirOwnTextAndStoreNothing) {
    // Builds a rule by letting the caller change one field of a default one, so each table row
    // shows just its fault.
    auto rule = [](auto set) {
        FaultRule r;
        set(r);
        return r;
    };
    // What is kept depends on how the transfer ended. A dropped connection, or a length announced
    // 100 bytes too high, leaves a prefix worth continuing. With corrupt bytes the whole body
    // arrives and fails its check, so continuing from it would be useless and the file goes. An
    // HTTP error brings no bundle bytes at all.
    struct Case {
        const char* what;
        FaultRule fault;
        WebResult result;
        const char* error;
        bool keepsAPrefix;  // the partial download holds what arrived, for the next try
    } cases[] = {
        {"404", rule([](FaultRule& r) { r.status = 404; }), WebResult::ProtocolError, "HTTP 404", false},
        {"500", rule([](FaultRule& r) { r.status = 500; }), WebResult::ProtocolError, "HTTP 500", false},
        {"reset mid-body", rule([](FaultRule& r) { r.dropAfterBytes = 50000; }), WebResult::ConnectionError, "Connection lost",
         true},
        {"wrong length", rule([](FaultRule& r) { r.lengthExcess = 100; }), WebResult::ConnectionError, "Response body shorter",
         true},
        {"corrupt bytes", rule([](FaultRule& r) { r.corruptBytes = 3; }), WebResult::DataError, "bundle is corrupt", false},
    };
    for (const auto& c : cases) {
        // Otherwise a prefix kept by the previous case would be resumed and the next fault would
        // meet a different transfer.
        fs::remove(Partial());
        server.SetFaults({c.fault});
        auto r = BundleRequest::GetCached(Url(), version, crc, cache);
        r->Send();
        Await(*r);
        EXPECT_EQ(r->Result(), c.result) << c.what;
        // The text has to name the actual cause; the result alone is the same for a reset and a
        // short body.
        EXPECT_NE(r->Error().find(c.error), std::string::npos) << c.what << ": " << r->Error();
        EXPECT_FALSE(r->GetBundle()) << c.what;
        EXPECT_TRUE(cache.List().empty()) << c.what;
        EXPECT_EQ(Leftovers(), 0u) << c.what;
        if (c.keepsAPrefix)
            EXPECT_GT(PartialBytes(), 0) << c.what;
        else
            EXPECT_FALSE(fs::exists(Partial())) << c.what;
    }
    server.SetFaults({});
    // The bytes are now intact and match their content hash, so the refusal comes from the
    // expected checksum alone, and it too keeps the version out of the cache.
    auto wrongCrc = BundleRequest::GetCached(Url(), version, crc ^ 1, cache);
    wrongCrc->Send();
    EXPECT_TRUE(Await(*wrongCrc).Error().starts_with("bundle CRC-32 mismatch")) << wrongCrc->Error();
    EXPECT_TRUE(cache.List().empty());
}

TEST_F(BundleRequestTest, UncachedRequestLoadsFromMemory) {
    // Without a cache argument the bundle is opened from the received bytes, and the fixture's
    // cache stays empty.
    auto r = BundleRequest::Get(Url(), crc);
    r->Send();
    ASSERT_EQ(Await(*r).Result(), WebResult::Success) << r->Error();
    EXPECT_EQ(r->GetBundle()->LoadAsset<TextAsset>("a")->Text(), "alpha");
    EXPECT_TRUE(cache.List().empty());

    auto missing = BundleRequest::Get(server.Url("Android/AssetBundles/none"));
    missing->Send();
    EXPECT_EQ(Await(*missing).Result(), WebResult::ProtocolError);
    EXPECT_EQ(missing->ResponseCode(), 404);
}

TEST_F(BundleRequestTest, AnAbortedDownloadIsContinuedByTheNextRequest) {
    FaultRule slow;
    // The bundle is over 200000 bytes, so at this rate it needs about two seconds and is still
    // under way when it is aborted.
    slow.bytesPerSecond = 100000;
    server.SetFaults({slow});
    auto r = BundleRequest::GetCached(Url(), version, crc, cache);
    r->Send();
    // Stops once 20000 bytes have arrived, roughly 0.2 seconds in. The limit of 400 rounds of 5 ms
    // keeps a stalled server from hanging the test.
    for (int i = 0; i < 400 && r->DownloadedBytes() < 20000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Web::Poll();
        BundleRequest::PollAll();
    }
    EXPECT_GT(r->DownloadedBytes(), 0u);
    EXPECT_GT(r->Progress(), 0.0f);
    // Abort ends the request at once; the checks that follow do no polling.
    r->Abort();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->Result(), WebResult::ConnectionError);
    EXPECT_EQ(r->Error(), "Request aborted");
    EXPECT_TRUE(cache.List().empty()) << "nothing partial is stored as a version";
    // The resumable partial file is not counted here, since the next request needs it.
    EXPECT_EQ(Leftovers(), 0u);

    server.SetFaults({});
    std::unique_ptr<BundleRequest> next;
    // The I/O thread lets go of the partial file once it sees the abort.
    for (int i = 0; i < 100; ++i) {
        // Each try uses a new request, because a finished one has its result already.
        next = BundleRequest::GetCached(Url(), version, crc, cache);
        next->Send();
        // Only the refusal that another download holds the file is worth a retry. Success or a
        // different error leaves the loop, and the assertion below then shows which it was.
        if (Await(*next).Result() == WebResult::Success || next->Error().find("another download") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(next->Result(), WebResult::Success) << next->Error();
    EXPECT_GT(next->ResumedBytes(), 0u);
    // With, say, 20000 bytes resumed, exactly the remainder may be downloaded. A larger sum would
    // mean that bytes were fetched twice.
    EXPECT_EQ(next->ResumedBytes() + next->DownloadedBytes(), bytes.size()) << "only the missing bytes came again";
    EXPECT_EQ(dir.Read("cache/ui_p/" + version.ToString()), std::string(bytes.begin(), bytes.end()));
    // The partial file became the stored version, so nothing is left under its own name.
    EXPECT_FALSE(fs::exists(Partial()));
}

TEST_F(BundleRequestTest, UrlWithoutBundleNameIsRefusedUpFront) {
    // The name is needed to choose the cache folder, so a URL ending in a slash or in ".." is
    // refused on creation, before Send.
    EXPECT_THROW(BundleRequest::GetCached(server.Url("Android/AssetBundles/"), version, 0, cache), std::invalid_argument);
    EXPECT_THROW(BundleRequest::GetCached(server.Url(".."), version, 0, cache), std::invalid_argument);
}

TEST_F(BundleRequestTest, ADownloadWhoseBytesAreNotTheListedReleaseIsRefusedAndNotStored) {
    // Same bundle name and a valid checksum of its own, but other content. As the request passes 0
    // as the expected CRC, the content hash is the one thing that can expose it.
    BundleWriter other("ui_p");
    other.AddText("ui_p/a.txt", "a sound bundle of another release");
    const std::vector<uint8_t> wrong = other.Finish();
    server.Write("Android/AssetBundles/ui_p", std::string(wrong.begin(), wrong.end()));
    auto r = BundleRequest::GetCached(Url(), version, 0, cache);
    r->Send();
    EXPECT_EQ(Await(*r).Result(), WebResult::DataError);
    // The message gives both hashes, the one received and the one asked for.
    EXPECT_NE(r->Error().find("content hash " + Hash128::Compute(wrong).ToString() + ", expected " + version.ToString()),
              std::string::npos)
        << r->Error();
    EXPECT_FALSE(r->GetBundle());
    EXPECT_FALSE(cache.IsVersionCached(Url(), version));
    EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(BundleRequestTest, DownloadsAtOnceAreEachVerifiedAndStored) {
    // More than the worker has threads, so checks run side by side and queue up.
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::unique_ptr<BundleRequest>> requests;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "b" + std::to_string(i) + "_p";
        BundleWriter w(name);
        // Each bundle has its own letter and length (70000 to 70007), so files mixed up between
        // requests would show.
        w.AddText(name + "/data.txt", std::string(70000 + i, static_cast<char>('a' + i)));
        files.push_back(w.Finish());
        server.Write("Android/AssetBundles/" + name, std::string(files.back().begin(), files.back().end()));
        requests.push_back(BundleRequest::GetCached(server.Url("Android/AssetBundles/" + name), Hash128::Compute(files.back()),
                                                    BundleCrc(files.back()), cache));
    }
    // All are sent before the first wait, so that they overlap.
    for (auto& r : requests) r->Send();
    for (size_t i = 0; i < requests.size(); ++i) {
        // Waiting for one request also moves the others on, since polling serves them all; later
        // ones may be done before their turn.
        ASSERT_EQ(Await(*requests[i]).Result(), WebResult::Success) << requests[i]->Error();
        EXPECT_EQ(requests[i]->GetBundle()->Name(), "b" + std::to_string(i) + "_p");
        // Compares the stored file byte for byte, which a matching bundle name alone would not
        // prove.
        EXPECT_EQ(dir.Read("cache/b" + std::to_string(i) + "_p/" + Hash128::Compute(files[i]).ToString()),
                  std::string(files[i].begin(), files[i].end()));
    }
    EXPECT_EQ(cache.List().size(), files.size());
    EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(BundleRequestTest, OtherVersionsGoOnlyWhenAskedAndOnlyOnceTheVersionLoaded) {
    const Hash128 older = Hash128::Parse("0123456789abcdef0123456789abcdef");
    // One complete request, with or without the wish to clear. The wish has to be stated before
    // Send.
    auto run = [&](bool clear) {
        auto r = BundleRequest::GetCached(Url(), version, crc, cache);
        if (clear) r->ClearOtherVersionsWhenLoaded();
        r->Send();
        return Await(*r).Result();
    };
    auto versions = [&] {
        std::vector<Hash128> out;
        for (const auto& v : cache.List()) out.push_back(v.Hash);
        return out;
    };
    // Downloaded, then taken from the cache: each way the older version stays unless asked.
    cache.Store("ui_p", older, bytes);
    ASSERT_EQ(run(false), WebResult::Success);
    EXPECT_EQ(versions().size(), 2u);
    // The run before stored the version, so this one finds it in the cache and still clears the
    // older one.
    ASSERT_EQ(run(true), WebResult::Success);
    EXPECT_EQ(versions(), std::vector<Hash128>{version}) << "loaded from the cache";
    // Removing the version forces the next run through the network, to test the same clearing
    // after a download.
    ASSERT_TRUE(cache.Remove("ui_p", version));
    cache.Store("ui_p", older, bytes);
    ASSERT_EQ(run(true), WebResult::Success);
    EXPECT_EQ(versions(), std::vector<Hash128>{version}) << "downloaded";

    // A version that fails to load leaves the others alone.
    cache.Store("ui_p", older, bytes);
    // The lambda is called on the spot to build a single rule that answers with 404.
    server.SetFaults({[] {
        FaultRule r;
        r.status = 404;
        return r;
    }()});
    ASSERT_TRUE(cache.Remove("ui_p", version));
    EXPECT_EQ(run(true), WebResult::ProtocolError);
    // A failed update must not cost the older version, which may be the only usable copy.
    EXPECT_EQ(versions(), std::vector<Hash128>{older});

    auto uncached = BundleRequest::Get(Url(), crc);
    uncached->ClearOtherVersionsWhenLoaded();  // nothing to clear without a cache
    uncached->Send();
    // Once the request is sent the wish comes too late and is refused with an exception, even
    // where it would have no effect.
    EXPECT_THROW(uncached->ClearOtherVersionsWhenLoaded(), std::logic_error);
}

// Other versions go only once the version has passed its check, whether it came from the
// cache or the network; a stale partial download of the version itself goes with them.
TEST_F(BundleRequestTest, OtherVersionsStayWhenTheVersionFailsItsCheck) {
    const Hash128 older = Hash128::Parse("0123456789abcdef0123456789abcdef");
    auto damaged = bytes;
    damaged[damaged.size() / 2] ^= 0xff;
    BundleWriter other("ui_p");
    other.AddText("ui_p/a.txt", "a sound bundle of another release");
    const std::vector<uint8_t> wrong = other.Finish();
    // Clearing is requested on each run, so whatever survives does so because the version did not
    // pass. The CRC of 0 leaves the decision to the checks on the content.
    auto run = [&] {
        auto r = BundleRequest::GetCached(Url(), version, 0, cache);
        r->ClearOtherVersionsWhenLoaded();
        r->Send();
        return Await(*r).Result();
    };
    cache.Store("ui_p", older, bytes);
    // Puts a bad copy in the cache while the server offers the wrong release, so both sources fail
    // within one request.
    cache.Store("ui_p", version, damaged);
    server.Write("Android/AssetBundles/ui_p", std::string(wrong.begin(), wrong.end()));
    // The damaged copy fails, then the download fails its content hash.
    EXPECT_EQ(run(), WebResult::DataError);
    EXPECT_TRUE(cache.IsCached("ui_p", older));
    // The damaged copy is dropped and the wrong download does not take its place.
    EXPECT_FALSE(cache.IsCached("ui_p", version));

    server.Write("Android/AssetBundles/ui_p", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(run(), WebResult::Success);
    EXPECT_FALSE(cache.IsCached("ui_p", older));
    EXPECT_EQ(dir.Read("cache/ui_p/" + version.ToString()), std::string(bytes.begin(), bytes.end()));

    // The version is already cached, so this run has no use for the partial file. Its text is no
    // prefix of the bundle, and clearing has to remove it without touching the stored version.
    dir.Write("cache/ui_p/" + version.ToString() + ".part", "a stale start");
    cache.Store("ui_p", older, bytes);
    ASSERT_EQ(run(), WebResult::Success);
    EXPECT_FALSE(cache.IsCached("ui_p", older));
    EXPECT_FALSE(fs::exists(Partial()));
    EXPECT_TRUE(cache.IsCached("ui_p", version));
}

TEST_F(BundleRequestTest, ACacheFolderThatCannotBeMadeFailsAsNotReady) {
    dir.Write("blocked", "a file where the cache folder would be");
    // The cache object can be created over an unusable path; the trouble shows up when the request
    // needs the folder.
    BundleCache blocked((dir / "blocked").string());
    LogCapture log;
    auto r = BundleRequest::GetCached(Url(), version, crc, blocked);
    r->Send();
    EXPECT_EQ(Await(*r).Result(), WebResult::DataError);
    // The error starts with the marker for an unwritable cache and names the folder, so the cause
    // is not mistaken for a bad download.
    EXPECT_TRUE(r->Error().starts_with("bundle cache cannot be written: cannot create the folder " + (dir / "blocked").string()))
        << r->Error();
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "removed")) << "nothing was stored, so nothing is dropped";
    // The file in the way is left exactly as it was, not replaced by a folder.
    EXPECT_EQ(dir.Read("blocked"), "a file where the cache folder would be");
}
