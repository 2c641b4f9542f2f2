/*
 * Runs transfers on one background thread around a curl multi handle. Submit starts the thread on
 * demand and queues the transfer; each round of Run takes the queue, starts or drops transfers,
 * lets curl work, moves ended ones to finished and sleeps in curl until something happens. The
 * main thread collects the results with TakeFinished. The mutex guards the two hand-over lists and
 * the stop flag, while active and starting belong to the I/O thread alone.
 */
#include "engine/web/detail/WebIo.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/web/detail/CurlTransfer.h"
#include "engine/web/detail/Transfer.h"

namespace zorvan::engine::detail::WebIo {

namespace {

// The longest the thread sleeps in curl while transfers run; time-outs wake it sooner.
constexpr int MaxPollMs = 1000;

using TransferList = std::vector<std::shared_ptr<Transfer>>;

struct State {
    std::mutex mutex;
    std::condition_variable wake;
    TransferList incoming, finished;  // guarded by mutex
    bool stopping = false;
    std::thread thread;
    CURLM* multi = nullptr;  // made before the thread starts, freed after it ends

    // The I/O thread's own.
    TransferList active, starting;

    State() {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("curl_global_init failed");
    }
    ~State();
};

State& S() {
    static State state;
    return state;
}

void Publish(State& s, const std::shared_ptr<Transfer>& t) {
    std::lock_guard lock(s.mutex);
    s.finished.push_back(t);
}

// The last entry takes the freed slot, so a caller walking active must look at the same index
// again.
void Finish(State& s, size_t index, CURLcode code) {
    std::shared_ptr<Transfer> t = std::move(s.active[index]);
    s.active[index] = std::move(s.active.back());
    s.active.pop_back();
    curl_multi_remove_handle(s.multi, t->io.easy);
    EndTransfer(*t, code);
    Publish(s, t);
}

size_t IndexOf(State& s, CURL* easy) {
    for (size_t i = 0; i < s.active.size(); ++i)
        if (s.active[i]->io.easy == easy) return i;
    return s.active.size();
}

void StartNew(State& s) {
    for (auto& t : s.starting) {
        // Nothing is published for a cancelled transfer: the main thread settles the request
        // itself when it sets the flag.
        if (t->cancelled.load(std::memory_order_relaxed)) continue;
        if (!BeginTransfer(*t)) {
            Publish(s, t);
            continue;
        }
        curl_multi_add_handle(s.multi, t->io.easy);
        s.active.push_back(std::move(t));
    }
    s.starting.clear();
}

void DropCancelled(State& s) {
    for (size_t i = 0; i < s.active.size();) {
        Transfer& t = *s.active[i];
        if (!t.cancelled.load(std::memory_order_relaxed)) {
            ++i;
            continue;
        }
        curl_multi_remove_handle(s.multi, t.io.easy);
        DropTransfer(t);
        s.active[i] = std::move(s.active.back());
        s.active.pop_back();
    }
}

void CollectDone(State& s) {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        const size_t i = IndexOf(s, msg->easy_handle);
        // Finish removes the handle, which invalidates msg, so the result is copied out in the
        // call.
        if (i < s.active.size()) Finish(s, i, msg->data.result);
    }
}

// Fails stalled transfers; returns the milliseconds until the next one could stall.
int EnforceTimeouts(State& s) {
    const auto now = std::chrono::steady_clock::now();
    int wait = MaxPollMs;
    for (size_t i = 0; i < s.active.size();) {
        Transfer& t = *s.active[i];
        if (t.timeoutSeconds <= 0) {
            ++i;
            continue;
        }
        // The limit is on silence, not on total time: with 5 seconds allowed and the last activity
        // 4.8 seconds ago, 200 ms are left.
        const auto deadline = t.io.lastActivity + std::chrono::seconds(t.timeoutSeconds);
        if (now >= deadline) {
            t.io.timedOut = true;
            Finish(s, i, CURLE_OPERATION_TIMEDOUT);
            continue;
        }
        // Rounded up, since 0.4 ms cut to 0 would make the poll return at once and spin until the
        // deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        wait = static_cast<int>(std::min<long long>(wait, left));
        ++i;
    }
    return wait;
}

void Run(State& s) {
    for (;;) {
        {
            std::unique_lock lock(s.mutex);
            // With transfers running the thread must not block here; it sleeps in curl_multi_poll
            // instead.
            if (s.active.empty()) s.wake.wait(lock, [&] { return s.stopping || !s.incoming.empty(); });
            if (s.stopping) break;
            s.starting.swap(s.incoming);
        }
        StartNew(s);
        DropCancelled(s);
        int running = 0;
        curl_multi_perform(s.multi, &running);
        CollectDone(s);
        const int wait = EnforceTimeouts(s);
        // curl remembers a wakeup sent before this call and ends the poll at once, so a Submit or
        // Cancel made during the round is not missed.
        if (!s.active.empty()) curl_multi_poll(s.multi, nullptr, 0, wait, nullptr);
    }
    for (auto& t : s.active) {
        curl_multi_remove_handle(s.multi, t->io.easy);
        DropTransfer(*t);
    }
    s.active.clear();
}

void StopThread(State& s) {
    {
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable()) return;
        s.stopping = true;
    }
    // The thread may be asleep on the condition variable or in curl, so both are woken.
    s.wake.notify_one();
    curl_multi_wakeup(s.multi);
    // Joined without holding the mutex, which Run needs to see stopping.
    s.thread.join();
    std::lock_guard lock(s.mutex);
    curl_multi_cleanup(s.multi);
    s.multi = nullptr;
    s.incoming.clear();
    s.finished.clear();
}

State::~State() {
    // The thread and the multi handle must be gone before curl's global cleanup.
    StopThread(*this);
    curl_global_cleanup();
}

}  // namespace

void Submit(std::shared_ptr<Transfer> transfer) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable()) {
            s.multi = curl_multi_init();
            if (!s.multi) throw std::runtime_error("curl_multi_init failed");
            s.stopping = false;
            s.thread = std::thread([&s] { Run(s); });
        }
        s.incoming.push_back(std::move(transfer));
    }
    s.wake.notify_one();
    curl_multi_wakeup(s.multi);
}

void Cancel() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // multi is null before the first Submit and after a stop.
    if (s.multi) curl_multi_wakeup(s.multi);
}

void TakeFinished(std::vector<std::shared_ptr<Transfer>>& out) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    out.swap(s.finished);
}

void Stop() { StopThread(S()); }

}  // namespace zorvan::engine::detail::WebIo
