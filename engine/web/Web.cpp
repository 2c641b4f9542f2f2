/*
 * Stands on the main thread between the requests and the I/O thread. Submitted transfers are
 * listed as in flight; each poll publishes their progress, gathers finished and locally decided
 * ones into a batch, publishes the outcomes and only then runs callbacks. The delivered flag marks
 * a transfer whose request needs no further result, and a null owner one whose request is gone, so
 * late results are dropped.
 */
#include "engine/web/Web.h"

#include <algorithm>
#include <vector>

#include "engine/core/FrameHooks.h"
#include "engine/web/WebRequest.h"
#include "engine/web/detail/CurlTransfer.h"
#include "engine/web/detail/Pump.h"
#include "engine/web/detail/Transfer.h"
#include "engine/web/detail/WebIo.h"

namespace zorvan::engine {

namespace detail {
namespace {

using TransferList = std::vector<std::shared_ptr<Transfer>>;

struct PumpState {
    TransferList inFlight;  // sent and not yet delivered
    TransferList known;     // outcomes decided on the main thread
    TransferList batch;     // scratch of one poll; keeps its capacity
    FrameHooks::Token early = 0, shutdown = 0;
    bool polling = false;
};

PumpState& P() {
    static PumpState state;
    return state;
}

void InstallHooks(PumpState& p) {
    // A zero token means not installed, which lets the first request after Shutdown add both hooks
    // again.
    if (p.early) return;
    p.early = FrameHooks::Add(FrameHooks::Phase::EarlyUpdate, &Web::Poll);
    p.shutdown = FrameHooks::Add(FrameHooks::Phase::Shutdown, &Web::Shutdown);
}

// Fills the gap with the last entry instead of shifting the rest; a transfer that was never
// tracked is ignored.
void Untrack(PumpState& p, const Transfer* t) {
    auto it = std::find_if(p.inFlight.begin(), p.inFlight.end(), [t](const auto& e) { return e.get() == t; });
    if (it == p.inFlight.end()) return;
    *it = std::move(p.inFlight.back());
    p.inFlight.pop_back();
}

}  // namespace

void Pump::Track(const std::shared_ptr<Transfer>& transfer) {
    PumpState& p = P();
    InstallHooks(p);
    p.inFlight.push_back(transfer);
}

void Pump::Deliver(const std::shared_ptr<Transfer>& transfer) {
    PumpState& p = P();
    InstallHooks(p);
    p.known.push_back(transfer);
}

void Pump::Forget(const Transfer& transfer) { Untrack(P(), &transfer); }

}  // namespace detail

void Web::Poll() {
    using namespace detail;
    PumpState& p = P();
    if (p.polling) return;  // a callback that pumps again gets nothing new
    p.polling = true;
    for (auto& t : p.inFlight)
        if (t->owner) t->PublishProgress();
    WebIo::TakeFinished(p.batch);
    const size_t fromIo = p.batch.size();
    p.batch.insert(p.batch.end(), p.known.begin(), p.known.end());
    p.known.clear();
    for (size_t i = 0; i < p.batch.size(); ++i) {
        Transfer* t = p.batch[i].get();
        Untrack(p, t);
        if (t->delivered) {
            // Aborted after the I/O thread finished it: the download never reaches its target.
            if (i < fromIo) DiscardDownloadedFile(*t);
            continue;
        }
        t->delivered = true;
        if (!t->owner) continue;
        t->PublishOutcome();
        t->callbackDue = true;
    }
    // Callbacks last: they may send, abort or destroy any request, this one included.
    for (auto& t : p.batch) {
        if (!t->callbackDue) continue;
        // Cleared before the call: an aborted transfer can be in the batch twice, once from the
        // I/O thread and once from known, and still gets one callback.
        t->callbackDue = false;
        if (t->owner) t->RunCompletion();
    }
    p.batch.clear();
    p.polling = false;
}

void Web::Shutdown() {
    using namespace detail;
    PumpState& p = P();
    // Joined first, so the I/O thread no longer touches the transfers settled below.
    WebIo::Stop();
    for (auto& t : p.inFlight) {
        t->cancelled = true;
        if (t->owner && !t->delivered) t->PublishAbort("Request aborted: web requests shut down");
        t->delivered = true;
    }
    p.inFlight.clear();
    p.known.clear();
    FrameHooks::Remove(p.early);
    FrameHooks::Remove(p.shutdown);
    p.early = p.shutdown = 0;
}

size_t Web::InFlightCount() {
    size_t n = 0;
    // An aborted transfer stays listed until the next poll but no longer counts.
    for (const auto& t : detail::P().inFlight) n += t->delivered ? 0 : 1;
    return n;
}

}  // namespace zorvan::engine
