// When state reaches the main thread, abort, dispose, callbacks, shutdown, the one I/O
// thread, and awaiting a request from a task.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/Player.h"
#include "engine/tasks/Task.h"
#include "tests/engine/web/WebPump.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/http/EmbeddedServer.h"

using namespace zorvan::engine;
using zorvan::test::EmbeddedServer;
using zorvan::test::Finish;
using zorvan::test::PumpUntil;
using zorvan::test::TempDir;
using zorvan::tools::FaultRule;

namespace {

// Sends the given number of bytes and then goes quiet for 20 s, which leaves the request in flight
// while the test aborts, drops or counts it.
FaultRule StallAfter(uint64_t bytes) {
    FaultRule r;
    r.stallAfterBytes = bytes;
    r.delay = std::chrono::seconds(20);
    return r;
}

// Linux keeps one entry per thread of the process in this directory, and directory_iterator skips
// the dot entries, so the distance is the thread count.
size_t ThreadCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

// Counts directory entries, so a partial file beside the target shows up as a second one.
size_t FileCount(const std::filesystem::path& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

class WebLifecycle : public zorvan::test::WebTest {
protected:
    // Runs before each test, so data.bin has 100000 bytes unless a fault rule cuts in.
    void SetUp() override { server.Write("data.bin", std::string(100000, 'd')); }
    EmbeddedServer server;
};

TEST_F(WebLifecycle, StateChangesOnlyWhenPumpedAndAbortEndsAtOnce) {
    server.SetFaults({StallAfter(1000)});
    int calls = 0;
    std::string seen = "unset";
    WebRequest r = WebRequest::Get(server.Url("data.bin"));
    r.SetCompleted([&](const std::string& error, WebRequest&) {
        ++calls;
        seen = error;
    });
    r.Send();
    ASSERT_TRUE(PumpUntil([&] { return r.DownloadedBytes() >= 1000; }));
    EXPECT_FALSE(r.IsDone());
    EXPECT_EQ(r.ExpectedBytes(), 100000u);
    EXPECT_EQ(r.ResponseCode(), 200);
    // With 1000 of 100000 bytes received the progress is 0.01, strictly between the two bounds.
    EXPECT_GT(r.DownloadProgress(), 0.0f);
    EXPECT_LT(r.DownloadProgress(), 1.0f);
    const uint64_t bytes = r.DownloadedBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(r.DownloadedBytes(), bytes);

    // Abort() settles the result and error text at once, without a pump, but the completion
    // callback waits for the next Poll(). Code that aborts is therefore never re-entered by its
    // own callback.
    r.Abort();
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.Result(), WebResult::ConnectionError);
    EXPECT_EQ(r.Error(), "Request aborted");
    EXPECT_EQ(calls, 0);
    Web::Poll();
    // The first poll delivers the callback; the second shows that it is not delivered again.
    Web::Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "Request aborted");
    EXPECT_EQ(Web::InFlightCount(), 0u);
}

TEST_F(WebLifecycle, AnAbortedFileTransferLeavesNothingBehind) {
    server.SetFaults({StallAfter(1000)});
    TempDir out;
    out.Write("data.bin", "old");
    WebRequest r = WebRequest::GetToFile(server.Url("data.bin"), out / "data.bin");
    r.Send();
    ASSERT_TRUE(PumpUntil([&] { return r.DownloadedBytes() >= 1000; }));
    // The old target plus the partial file, which proves that there is something to clean up
    // before the abort.
    EXPECT_EQ(FileCount(out.Path()), 2u);
    r.Abort();
    // Removal of the partial file need not be finished when Abort() returns, so the test pumps for
    // up to 5 s until only the target is left.
    EXPECT_TRUE(PumpUntil([&] { return FileCount(out.Path()) == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(out.Read("data.bin"), "old");
}

TEST_F(WebLifecycle, AFileTransferAbortedBeforeItsOutcomeIsPumpedLeavesTheTargetAlone) {
    // The I/O thread may finish a download between two frames; an abort in that gap must
    // still win, for a file target and for one dropped without a word.
    for (const bool dispose : {false, true}) {
        TempDir out;
        out.Write("data.bin", "old");
        // Held by pointer so that the dispose pass can destroy the request while its transfer is
        // still unreported.
        auto r = std::make_unique<WebRequest>(WebRequest::GetToFile(server.Url("data.bin"), out / "data.bin"));
        r->Send();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Watches the disk rather than the request, whose own state would not move without a pump.
        // It is true once a file other than the target has all 100000 bytes, or once the target
        // has been replaced, so a wrong early replacement ends the wait quickly and is caught
        // below.
        auto fullCopy = [&] {
            for (const auto& e : std::filesystem::directory_iterator(out.Path()))
                if (e.path().filename() != "data.bin" && e.file_size() == 100000) return true;
            return out.Read("data.bin") != "old";
        };
        // Sleeps without calling Web::Poll(). PumpUntil() must not be used here: a poll could
        // deliver the outcome and close the very gap this test needs.
        while (!fullCopy() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // curl ends the transfer
        if (dispose)
            r.reset();
        else
            r->Abort();
        EXPECT_TRUE(PumpUntil([&] { return FileCount(out.Path()) == 1; }, std::chrono::seconds(5))) << dispose;
        EXPECT_TRUE(out.Read("data.bin") == "old") << "target replaced, dispose " << dispose;
        // Null after the dispose pass, which has no request left to ask for an error.
        if (r) {
            EXPECT_EQ(r->Error(), "Request aborted");
        }
    }
}

// Unlike Abort(), which still reports through the callback, disposing or destroying a request
// drops the callback for good.
TEST_F(WebLifecycle, DisposeAndDestructionCancelWithoutCallbacks) {
    server.SetFaults({StallAfter(10)});
    int calls = 0;
    WebRequest kept = WebRequest::Get(server.Url("data.bin"));
    kept.SetCompleted([&](const std::string&, WebRequest&) { ++calls; });
    kept.Send();
    {
        WebRequest dropped = WebRequest::Get(server.Url("data.bin"));
        dropped.SetCompleted([&](const std::string&, WebRequest&) { ++calls; });
        dropped.Send();
    }
    // The request that left its scope is no longer counted, even though nothing has been polled
    // since.
    EXPECT_EQ(Web::InFlightCount(), 1u);
    kept.Dispose();
    EXPECT_TRUE(kept.IsDone());
    EXPECT_EQ(Web::InFlightCount(), 0u);
    // Gives a late callback twenty chances to show itself.
    for (int i = 0; i < 20; ++i) Web::Poll();
    EXPECT_EQ(calls, 0);
}

TEST_F(WebLifecycle, CallbacksRunOnceOnTheMainThreadAndMayDestroyTheirRequest) {
    server.Write("a.txt", "alpha");
    const auto mainThread = std::this_thread::get_id();
    struct Seen {
        int calls = 0;
        std::string error, body;
        bool onMain = false;
    } ok, failed;
    auto ownedOk = std::make_unique<WebRequest>(WebRequest::Get(server.Url("a.txt")));
    ownedOk->SetCompleted([&](const std::string& error, WebRequest& r) {
        // The old count is read before the struct is overwritten, so a second call would leave 2,
        // not 1. Everything needed from r is copied here, because r refers to the object that the
        // next line destroys.
        ok = {ok.calls + 1, error, r.Text(), std::this_thread::get_id() == mainThread};
        ownedOk.reset();  // the request goes away inside its own callback
    });
    ownedOk->Send();
    WebRequest missing = WebRequest::Get(server.Url("b.txt"));
    missing.SetCompleted([&](const std::string& error, WebRequest& r) {
        failed = {failed.calls + 1, error, r.Text(), std::this_thread::get_id() == mainThread};
    });
    missing.Send();
    ASSERT_TRUE(PumpUntil([&] { return ok.calls > 0 && failed.calls > 0; }));
    // Further polls after both callbacks have run, so that a repeated delivery would show in the
    // counts.
    for (int i = 0; i < 5; ++i) Web::Poll();
    EXPECT_EQ(ok.calls, 1);
    EXPECT_EQ(ok.error, "");
    EXPECT_EQ(ok.body, "alpha");
    EXPECT_TRUE(ok.onMain);
    EXPECT_EQ(ownedOk, nullptr);
    EXPECT_EQ(failed.calls, 1);
    EXPECT_EQ(failed.error, "HTTP 404 Not Found");
    EXPECT_EQ(failed.error, missing.Error());
    EXPECT_TRUE(failed.onMain);
}

TEST_F(WebLifecycle, ShutdownAbortsWhatIsInFlightAndTheNextRequestStartsAgain) {
    server.SetFaults({StallAfter(10)});
    int calls = 0;
    WebRequest r = WebRequest::Get(server.Url("data.bin"));
    r.SetCompleted([&](const std::string&, WebRequest&) { ++calls; });
    r.Send();
    // Ends the request at once with its own error text and, unlike Abort(), leaves no callback for
    // a later poll.
    Web::Shutdown();
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.Error(), "Request aborted: web requests shut down");
    Web::Poll();
    EXPECT_EQ(calls, 0);

    server.SetFaults({});
    // No restart call is needed after a shutdown: sending a request is enough to bring the web
    // layer back.
    WebRequest again = WebRequest::Get(server.Url("data.bin"));
    Finish(again);
    EXPECT_EQ(again.Result(), WebResult::Success) << again.Error();
}

TEST_F(WebLifecycle, OneIoThreadCarriesEveryTransfer) {
    // A first request gets the I/O thread running, so that it is already part of the baseline
    // count taken next.
    WebRequest warm = WebRequest::Get(server.Url("data.bin"));
    Finish(warm);
    const size_t threads = ThreadCount();
    server.SetFaults({StallAfter(100)});
    // As the vector grows it relocates requests that are already sent, so a transfer must carry on
    // when its WebRequest object changes address.
    std::vector<WebRequest> requests;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(WebRequest::Get(server.Url("data.bin")));
        requests.back().Send();
    }
    // Waits until each of the six has received data, so that all are open together when the
    // threads are counted.
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& r : requests)
            if (r.DownloadedBytes() < 100) return false;
        return true;
    }));
    EXPECT_EQ(ThreadCount(), threads);
}

class WebTasks : public zorvan::test::PlayerFixture {};

// The url is read only before co_await, but out is written after the task resumes, so the variable
// behind out must live until the task has ended.
Task Fetch(const std::string& url, std::string& out) {
    WebRequest r = WebRequest::Get(url);
    r.Send();
    co_await r;
    out = r.Result() == WebResult::Success ? r.Text() : r.Error();
}

TEST_F(WebTasks, ATaskAwaitsARequestPumpedByTheFrameLoop) {
    EmbeddedServer server;
    server.Write("m.txt", "manifest");
    StartPlayer();
    std::string found, missing;
    StartTask(Fetch(server.Url("m.txt"), found));
    StartTask(Fetch(server.Url("none.txt"), missing));
    // There is no Web::Poll() here: Step() runs a frame, and the frame is what delivers web
    // results and resumes the tasks. The cap of 20000 frames, each after a sleep of at least 200
    // microseconds, allows 4 s or more before a stuck task fails the test.
    for (int frames = 0; RunningTaskCount() > 0 && frames < 20000; ++frames) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        Step();
    }
    EXPECT_EQ(found, "manifest");
    EXPECT_EQ(missing, "HTTP 404 Not Found");
}

}  // namespace
