/*
 * Cuts outgoing messages into numbered fragments, resends them until the peer acknowledges them,
 * and puts incoming fragments back in order as whole messages. A sent fragment goes from sendQueue
 * into sendBuffer when the window opens, and FlushSegments packs it with acks and probes into
 * outBuffer for the output callback. A received datagram is checked in full by Validate, then
 * Process applies its acks and moves its data through receiveBuffer into receiveQueue, where Recv
 * collects it. Advance sets the clock and says when a step is due; until it has run once, only
 * acks can leave. Sequence numbers and times wrap, so both are compared through Diff.
 */
#include "engine/net/kcp/Kcp.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/net/kcp/SegmentRing.h"

namespace zorvan::engine {

namespace {

// Floor for rxRto with NoDelay on; RtoNormalMin is the floor otherwise.
constexpr uint32_t RtoNoDelayMin = 30;
constexpr uint32_t RtoNormalMin = 100;
constexpr uint32_t RtoInitial = 200;
constexpr uint32_t RtoMax = 60000;
// Smaller configured receive windows are raised to this. MaxFragments follows from it: at most 127
// fragments, so the highest Frg we send is 126, which passes the same Validate on the other side
// and fits the one-byte field.
constexpr uint32_t MinReceiveWindow = 128;
// A message needs fewer fragments than the smallest receive window a peer may have.
constexpr size_t MaxFragments = MinReceiveWindow - 1;
constexpr uint32_t InitialRemoteWindow = 128;
constexpr uint32_t ThreshInitial = 2;
constexpr uint32_t ThreshMin = 2;
// The first wait on a zero window; each expiry lengthens it by half up to ProbeLimitMs: 7000,
// 10500, 15750 and so on.
constexpr uint32_t ProbeInitialMs = 7000;
constexpr uint32_t ProbeLimitMs = 120000;
// Bits of probe, so a probe and a tell can both be pending for the same flush.
constexpr uint32_t AskSend = 1;  // we must probe the peer's window
constexpr uint32_t AskTell = 2;  // we must tell the peer our window
// A clock jump beyond this resets the step schedule instead of running steps to catch up.
constexpr int32_t ClockJumpMs = 10000;

// Sequence numbers and times wrap; compare them by signed distance.
int32_t Diff(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

}  // namespace

const char* KcpInputResultText(KcpInputResult result) {
    switch (result) {
        case KcpInputResult::Ok: return "ok";
        case KcpInputResult::Truncated: return "truncated segment";
        case KcpInputResult::ForeignConv: return "segment of another conversation";
        case KcpInputResult::BadCommand: return "unknown segment command";
        case KcpInputResult::BadLength: return "segment length beyond the datagram";
        case KcpInputResult::BadFragment: return "more fragments than the receive window";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new result lacks a text.
    return "unknown";
}

// sendBuffer.Size() equals sndNxt - sndUna: a flush adds one slot for each sn it assigns, and one
// slot is popped for each step of sndUna. That is what makes sn - sndUna a valid index, so never
// change one without the other.
struct Kcp::Impl {
    // Used in both directions. Received segments use only sn, ts, frg and data; the remaining
    // fields drive retransmission.
    struct Segment {
        uint32_t sn = 0;
        uint32_t ts = 0;
        // Fragments still to follow in the same message; 0 marks the last one.
        uint8_t frg = 0;
        // Time at which the segment counts as timed out, renewed on each transmission.
        uint32_t resendTs = 0;
        uint32_t rto = 0;
        // Datagrams whose acks skipped over this segment since the count was last reset.
        uint32_t fastAck = 0;
        // Transmissions so far; 0 tells the flush that this is a first send, not a resend.
        uint32_t xmit = 0;
        std::vector<uint8_t> data;
    };
    using SegmentPtr = std::unique_ptr<Segment>;
    using Ring = detail::SegmentRing<SegmentPtr>;

    Impl(uint32_t conv_, const KcpConfig& config_, Output output_);

    SegmentPtr NewSegment();
    void Release(SegmentPtr seg);
    uint16_t FreeReceiveWindow() const;
    // Size and segment count of the message at the front of the receive queue.
    bool MessageExtent(size_t& bytes, size_t& segments) const;
    KcpInputResult Validate(std::span<const uint8_t> datagram) const;
    void UpdateRtt(int32_t rtt);
    void UnaReceived(uint32_t una);
    void ShrinkSendBuffer();
    void AckReceived(uint32_t sn);
    void CountFastAcks(uint32_t maxAckSn, uint32_t maxAckTs);
    // With FastResend 2 and FastResendLimit 5, a segment skipped twice qualifies while it has been
    // sent 1 to 5 times; after the sixth send only its timeout resends it. A limit of 0 means no
    // limit.
    bool FastResendDue(const Segment& seg) const {
        return config.FastResend > 0 && seg.xmit > 0 && seg.fastAck >= config.FastResend &&
               (config.FastResendLimit == 0 || seg.xmit <= config.FastResendLimit);
    }
    uint32_t SendLimit() const;
    // The send and remote windows (and the congestion window, when on) let one more segment out.
    bool WindowOpen() const { return Diff(sndNxt, sndUna + SendLimit()) < 0; }
    // Ms until the earliest retransmission timeout (<= 0: due now), or INT32_MAX with none.
    int32_t SoonestResend(uint32_t nowMs) const;
    // A retransmission timeout is due; scans the window only when the remembered earliest one is.
    bool ResendDue(uint32_t nowMs);
    // Takes the clock forward; true when the protocol step is due.
    bool Advance(uint32_t nowMs);
    void Queue(std::span<const uint8_t> message);
    KcpInputResult Process(std::span<const uint8_t> datagram);
    void FlushAfterInput();
    void DataReceived(const KcpHeader& header, std::span<const uint8_t> payload);
    void MoveReceivedToQueue();
    void GrowCongestionWindow();
    void Emit(const KcpHeader& header, std::span<const uint8_t> payload);
    void EmitPending();
    void FlushSegments(bool acksOnly);

    const uint32_t conv;
    const KcpConfig config;
    const Output output;
    const size_t mtu;
    const size_t mss;
    const uint32_t interval;
    const uint32_t minRto;
    const uint32_t sendWindow;
    const uint32_t receiveWindow;
    const size_t poolLimit;
    // Pending acks that force an ack flush in the middle of a datagram.
    const size_t ackLimit;

    uint32_t sndUna = 0;
    uint32_t sndNxt = 0;
    // Next sn to enter receiveQueue. It stands still while that queue is full, even if the segment
    // has already arrived.
    uint32_t rcvNxt = 0;
    uint32_t ssthresh = ThreshInitial;
    int32_t rxRttVal = 0;
    int32_t rxSrtt = 0;
    uint32_t rxRto = RtoInitial;
    uint32_t remoteWindow = InitialRemoteWindow;
    uint32_t cwnd = 1;
    uint64_t incr = 0;  // congestion avoidance credit in bytes
    uint32_t probe = 0;
    uint32_t current = 0;
    uint32_t tsFlush = 0;
    uint32_t tsProbe = 0;
    uint32_t probeWait = 0;
    bool updated = false;
    bool dead = false;
    uint64_t timeoutResends = 0;
    uint64_t fastResends = 0;
    bool fastResendPending = false;  // an input pushed a segment past its fast resend threshold
    uint32_t earliestResend = 0;     // no later than any timeout in flight (acks only remove segments)
    bool fastAcksLeft = false;       // a timed-out segment kept its fast ack count: due at the next flush

    Ring sendQueue;      // fragments waiting for the send window
    Ring sendBuffer;     // in flight: slot i holds sn sndUna + i, empty once acknowledged
    // Occupied slots of sendBuffer; lower than its Size() when later segments were acknowledged
    // before earlier ones.
    size_t sendBufferLive = 0;
    Ring receiveBuffer;  // always receiveWindow slots: slot i holds sn rcvNxt + i if it arrived
    Ring receiveQueue;   // in order, waiting for Recv
    std::vector<SegmentPtr> pool;
    std::vector<std::pair<uint32_t, uint32_t>> ackList;  // (sn, ts) to acknowledge
    // The datagram being packed. Its size stays within mtu because Emit sends it off before a
    // segment would overflow it.
    std::vector<uint8_t> outBuffer;
};

Kcp::Impl::Impl(uint32_t conv_, const KcpConfig& config_, Output output_)
    : conv(conv_),
      config(config_),
      output(std::move(output_)),
      mtu(config_.Mtu),
      mss(config_.Mtu - KcpHeaderSize),
      interval(std::clamp<uint32_t>(config_.IntervalMs, 10, 5000)),
      minRto(config_.NoDelay ? RtoNoDelayMin : RtoNormalMin),
      sendWindow(config_.SendWindow),
      receiveWindow(std::max(config_.ReceiveWindow, MinReceiveWindow)),
      poolLimit(4 * (static_cast<size_t>(config_.SendWindow) + std::max(config_.ReceiveWindow, MinReceiveWindow))),
      ackLimit(4 * static_cast<size_t>(std::max(config_.ReceiveWindow, MinReceiveWindow))) {
    // The initializers above have already computed with the raw settings; these checks must stay
    // ahead of the Reserve calls that size memory from them.
    if (!output) throw std::invalid_argument("kcp: an output callback is required");
    if (config.Mtu < 50 || config.Mtu > 65507) throw std::invalid_argument("kcp: mtu must be 50..65507");
    if (config.SendWindow < 1 || config.SendWindow > 65535)
        throw std::invalid_argument("kcp: send window must be 1..65535");
    if (config.ReceiveWindow > 65535) throw std::invalid_argument("kcp: receive window must be at most 65535");
    if (config.DeadLink < 1) throw std::invalid_argument("kcp: dead link limit must be at least 1");
    receiveBuffer.Reserve(receiveWindow);
    // Filled with empty slots up front so that any sn inside the window can be stored by index, in
    // whatever order segments arrive.
    for (uint32_t i = 0; i < receiveWindow; ++i) receiveBuffer.PushBack(nullptr);
    receiveQueue.Reserve(receiveWindow);
    sendBuffer.Reserve(sendWindow);
    ackList.reserve(ackLimit);
    outBuffer.reserve(mtu);
}

// A pooled segment still holds the fields of its last use. Queue and FlushSegments set those a
// sent one needs, DataReceived those a received one needs; a new field must be set there too.
Kcp::Impl::SegmentPtr Kcp::Impl::NewSegment() {
    if (pool.empty()) {
        auto seg = std::make_unique<Segment>();
        seg->data.reserve(mss);
        return seg;
    }
    SegmentPtr seg = std::move(pool.back());
    pool.pop_back();
    return seg;
}

void Kcp::Impl::Release(SegmentPtr seg) {
    // Above the limit the segment is freed instead of kept. With a send window of 32 and a receive
    // window of 128 the pool holds at most 4 * 160 = 640.
    if (!seg || pool.size() >= poolLimit) return;
    seg->data.clear();  // every other field is set again when the segment is reused
    pool.push_back(std::move(seg));
}

// Counts only messages waiting for Recv. Segments parked out of order in receiveBuffer lie inside
// the window the peer counts from rcvNxt, so they do not reduce it: window 128 with 100 queued
// advertises 28.
uint16_t Kcp::Impl::FreeReceiveWindow() const {
    size_t queued = receiveQueue.Size();
    return queued < receiveWindow ? static_cast<uint16_t>(receiveWindow - queued) : 0;
}

bool Kcp::Impl::MessageExtent(size_t& bytes, size_t& segments) const {
    if (receiveQueue.Empty()) return false;
    // Frg counts down to 0, so a front segment with frg 2 needs 3 segments before the message is
    // whole.
    const size_t needed = static_cast<size_t>(receiveQueue.Front()->frg) + 1;
    if (receiveQueue.Size() < needed) return false;
    bytes = 0;
    for (size_t i = 0; i < needed; ++i) {
        const Segment& seg = *receiveQueue[i];
        bytes += seg.data.size();
        // A peer whose counts disagree still yields bounded messages.
        if (seg.frg == 0) {
            segments = i + 1;
            return true;
        }
    }
    // No segment in the run had frg 0: the first segment's count alone decides where the message
    // ends.
    segments = needed;
    return true;
}

// Walks every header with the same steps as Process but changes no state, so Process can decode
// and slice payloads without checking again.
KcpInputResult Kcp::Impl::Validate(std::span<const uint8_t> datagram) const {
    // Also rejects an empty datagram, which the loop would let through as Ok.
    if (datagram.size() < KcpHeaderSize) return KcpInputResult::Truncated;
    size_t offset = 0;
    while (offset < datagram.size()) {
        const size_t left = datagram.size() - offset;
        if (left < KcpHeaderSize) return KcpInputResult::Truncated;
        const KcpHeader h = DecodeKcpHeader(datagram.data() + offset);
        if (h.Conv != conv) return KcpInputResult::ForeignConv;
        if (!IsKcpCommand(h.Cmd)) return KcpInputResult::BadCommand;
        // The check above guarantees left >= KcpHeaderSize, so the subtraction cannot wrap.
        if (h.Len > left - KcpHeaderSize) return KcpInputResult::BadLength;
        // Frg = receiveWindow - 1 needs receiveWindow segments, the most receiveQueue holds. A
        // higher value could never become whole and would block everything behind it.
        if (h.Cmd == static_cast<uint8_t>(KcpCommand::Push) && h.Frg >= receiveWindow)
            return KcpInputResult::BadFragment;
        offset += KcpHeaderSize + h.Len;
    }
    return KcpInputResult::Ok;
}

// Keeps a smoothed round trip and its deviation, and derives the timeout from them. With interval
// 10, a first sample of 100 gives 100 and 50, so rxRto = 100 + 4 * 50 = 300. A next sample of 60
// gives deviation (150 + 40) / 4 = 47, smoothed (700 + 60) / 8 = 95, and rxRto = 95 + 188 = 283.
void Kcp::Impl::UpdateRtt(int32_t rtt) {
    // The echoed timestamp comes from the peer: keep absurd values from overflowing the estimate.
    rtt = std::min<int32_t>(rtt, static_cast<int32_t>(RtoMax));
    if (rxSrtt == 0) {
        rxSrtt = rtt;
        rxRttVal = rtt / 2;
    } else {
        const int32_t delta = rtt > rxSrtt ? rtt - rxSrtt : rxSrtt - rtt;
        rxRttVal = (3 * rxRttVal + delta) / 4;
        rxSrtt = (7 * rxSrtt + rtt) / 8;
        // 0 means no sample yet; without this a very fast link would start the estimate over.
        if (rxSrtt < 1) rxSrtt = 1;
    }
    const int64_t rto = static_cast<int64_t>(rxSrtt) + std::max<int64_t>(interval, 4 * static_cast<int64_t>(rxRttVal));
    rxRto = static_cast<uint32_t>(std::clamp<int64_t>(rto, minRto, RtoMax));
}

// The peer has everything below una. Stopping at an empty buffer keeps sndUna from passing sndNxt
// when una lies beyond what was sent.
void Kcp::Impl::UnaReceived(uint32_t una) {
    while (!sendBuffer.Empty() && Diff(una, sndUna) > 0) {
        SegmentPtr seg = sendBuffer.PopFront();
        if (seg) {
            --sendBufferLive;
            Release(std::move(seg));
        }
        ++sndUna;
    }
}

// Moves sndUna past slots emptied by single acks. With 5, 6 and 7 in flight, an ack of 6 leaves
// sndUna at 5; the ack of 5 then takes it to 7.
void Kcp::Impl::ShrinkSendBuffer() {
    while (!sendBuffer.Empty() && !sendBuffer.Front()) {
        sendBuffer.PopFront();
        ++sndUna;
    }
}

// Acks below the window are repeats and acks from sndNxt up were never sent; dropping both keeps
// the index inside sendBuffer.
void Kcp::Impl::AckReceived(uint32_t sn) {
    if (Diff(sn, sndUna) < 0 || Diff(sn, sndNxt) >= 0) return;
    SegmentPtr& slot = sendBuffer[sn - sndUna];
    if (!slot) return;
    --sendBufferLive;
    Release(std::move(slot));
    slot = nullptr;
}

// Process calls this once per datagram with its highest ack, so a datagram carrying ten acks
// raises each count by one.
void Kcp::Impl::CountFastAcks(uint32_t maxAckSn, uint32_t maxAckTs) {
    if (Diff(maxAckSn, sndUna) < 0 || Diff(maxAckSn, sndNxt) >= 0) return;
    const size_t skipped = maxAckSn - sndUna;  // segments below the highest acked one
    // An ack of a send older than a segment's last transmission says nothing about that
    // transmission. With the window full and data waiting, though, no later send comes to tell,
    // and the stalled window costs more than a needless resend: then every ack counts.
    const bool stalled = !sendQueue.Empty() && !WindowOpen();
    for (size_t i = 0; i < skipped; ++i) {
        Segment* seg = sendBuffer[i].get();
        if (!seg || (!stalled && Diff(maxAckTs, seg->ts) < 0)) continue;
        ++seg->fastAck;
        if (FastResendDue(*seg)) fastResendPending = true;
    }
}

// A remote window of 0 closes the window entirely. cwnd is kept up to date in any case but counts
// only when CongestionWindow is on.
uint32_t Kcp::Impl::SendLimit() const {
    const uint32_t window = std::min(sendWindow, remoteWindow);
    return config.CongestionWindow ? std::min(window, cwnd) : window;
}

// The remembered time may belong to a segment acknowledged since. If it says 1000 but the
// remaining segment is due at 1200, the scan at 1000 finds 200 ms left, stores 1200 and returns
// false; calls before 1200 then skip the scan. A live segment exists here, so wait is never
// INT32_MAX.
bool Kcp::Impl::ResendDue(uint32_t nowMs) {
    if (sendBufferLive == 0 || Diff(nowMs, earliestResend) < 0) return false;
    const int32_t wait = SoonestResend(nowMs);
    earliestResend = nowMs + static_cast<uint32_t>(wait);
    return wait <= 0;
}

int32_t Kcp::Impl::SoonestResend(uint32_t nowMs) const {
    int32_t soonest = INT32_MAX;
    for (size_t i = 0; i < sendBuffer.Size(); ++i) {
        const Segment* seg = sendBuffer[i].get();
        if (seg) soonest = std::min(soonest, Diff(seg->resendTs, nowMs));
    }
    return soonest;
}

void Kcp::Impl::DataReceived(const KcpHeader& header, std::span<const uint8_t> payload) {
    // Below rcvNxt the data was already queued; past the window there is no slot for it.
    if (Diff(header.Sn, rcvNxt) < 0 || Diff(header.Sn, rcvNxt + receiveWindow) >= 0) return;
    SegmentPtr& slot = receiveBuffer[header.Sn - rcvNxt];
    if (slot) return;  // duplicate
    SegmentPtr seg = NewSegment();
    seg->sn = header.Sn;
    seg->ts = header.Ts;
    seg->frg = header.Frg;
    seg->data.assign(payload.begin(), payload.end());
    slot = std::move(seg);
    MoveReceivedToQueue();
}

// Each pop is matched by an empty slot at the back, so receiveBuffer keeps its size and slot 0
// stays rcvNxt. If 11 and 12 arrived before 10, the arrival of 10 moves all three and rcvNxt
// becomes 13. Recv calls this too, since arrived segments may be waiting for room.
void Kcp::Impl::MoveReceivedToQueue() {
    while (receiveBuffer.Front() && receiveQueue.Size() < receiveWindow) {
        receiveQueue.PushBack(receiveBuffer.PopFront());
        receiveBuffer.PushBack(nullptr);
        ++rcvNxt;
    }
}

// Runs once per datagram that moved sndUna. Below ssthresh the window grows by one segment; above
// it, credit collects in incr and the window moves only when that covers cwnd + 1 segments. With
// mss 1000, cwnd 10 and incr 10000, one call adds 100 + 62, and 10162 is short of 11000, so cwnd
// stays 10.
void Kcp::Impl::GrowCongestionWindow() {
    if (cwnd >= remoteWindow) return;
    const uint64_t segmentBytes = mss;
    if (cwnd < ssthresh) {
        ++cwnd;
        incr += segmentBytes;
    } else {
        // incr is the divisor on the next line and starts at 0.
        if (incr < segmentBytes) incr = segmentBytes;
        incr += (segmentBytes * segmentBytes) / incr + segmentBytes / 16;
        if ((cwnd + 1) * segmentBytes <= incr)
            cwnd = static_cast<uint32_t>(std::min<uint64_t>((incr + segmentBytes - 1) / segmentBytes, UINT32_MAX));
    }
    if (cwnd > remoteWindow) {
        // Credit is cut back along with the window; otherwise the surplus would make cwnd jump as
        // soon as the peer's window widens.
        cwnd = remoteWindow;
        incr = remoteWindow * segmentBytes;
    }
}

// Appends one segment, first sending off the datagram if it would not fit. Our payloads are at
// most mss, so a segment always fits an empty datagram.
void Kcp::Impl::Emit(const KcpHeader& header, std::span<const uint8_t> payload) {
    if (outBuffer.size() + KcpHeaderSize + payload.size() > mtu) EmitPending();
    const size_t at = outBuffer.size();
    outBuffer.resize(at + KcpHeaderSize + payload.size());
    EncodeKcpHeader(header, outBuffer.data() + at);
    if (!payload.empty()) std::memcpy(outBuffer.data() + at + KcpHeaderSize, payload.data(), payload.size());
}

void Kcp::Impl::EmitPending() {
    if (outBuffer.empty()) return;
    // Runs in the middle of a flush, while ackList or sendBuffer is being walked, so the callback
    // must not call Send, Input, Update or Flush on this conversation.
    output(outBuffer);
    outBuffer.clear();
}

// Packs acks first, then probes, then data, so they share datagrams, and adjusts the congestion
// window last from what was resent. Wnd and Una are taken once and hold for every segment of the
// flush, as nothing is received meanwhile.
void Kcp::Impl::FlushSegments(bool acksOnly) {
    KcpHeader h;
    h.Conv = conv;
    h.Cmd = static_cast<uint8_t>(KcpCommand::Ack);
    h.Wnd = FreeReceiveWindow();
    h.Una = rcvNxt;
    for (const auto& [sn, ts] : ackList) {
        h.Sn = sn;
        // The peer's own timestamp goes back to it unchanged; that is how it measures the round
        // trip.
        h.Ts = ts;
        Emit(h, {});
    }
    ackList.clear();
    // Before the first Update there is no clock: data would carry meaningless timestamps.
    if (acksOnly || !updated) {
        EmitPending();
        return;
    }

    if (remoteWindow == 0) {
        // The first flush that sees a zero window only starts the timer; a probe leaves when the
        // timer runs out with the window still closed.
        if (probeWait == 0) {
            probeWait = ProbeInitialMs;
            tsProbe = current + probeWait;
        } else if (Diff(current, tsProbe) >= 0) {
            if (probeWait < ProbeInitialMs) probeWait = ProbeInitialMs;
            probeWait = std::min(probeWait + probeWait / 2, ProbeLimitMs);
            tsProbe = current + probeWait;
            probe |= AskSend;
        }
    } else {
        tsProbe = 0;
        probeWait = 0;
    }
    // The ack loop left its last sn and ts in the shared header.
    h.Sn = 0;
    h.Ts = 0;
    if (probe & AskSend) {
        h.Cmd = static_cast<uint8_t>(KcpCommand::WindowProbe);
        Emit(h, {});
    }
    if (probe & AskTell) {
        h.Cmd = static_cast<uint8_t>(KcpCommand::WindowTell);
        Emit(h, {});
    }
    probe = 0;

    // With no resend due, only the segments entering the window below need a look.
    const bool resendsDue =
        fastResendPending || fastAcksLeft || (sendBufferLive > 0 && Diff(current, earliestResend) >= 0);
    // Must be read before the loop below adds segments: it is then the index of the first new one,
    // and older segments are skipped.
    const size_t scanFrom = resendsDue ? 0 : sendBuffer.Size();
    while (!sendQueue.Empty() && WindowOpen()) {
        SegmentPtr seg = sendQueue.PopFront();
        // The sn is given on entering the window, not when queued, which keeps sendBuffer
        // contiguous.
        seg->sn = sndNxt++;
        seg->ts = current;
        seg->resendTs = current;
        seg->rto = rxRto;
        seg->fastAck = 0;
        seg->xmit = 0;
        sendBuffer.PushBack(std::move(seg));
        ++sendBufferLive;
    }

    const uint32_t resendAfter = config.FastResend > 0 ? config.FastResend : UINT32_MAX;
    fastResendPending = false;
    // An eighth extra on the first timeout, so an ack that is only slightly late causes no resend:
    // rxRto 200 waits 225 ms.
    const uint32_t rtoSlack = config.NoDelay ? 0 : rxRto >> 3;
    bool fastResent = false;
    bool timedOut = false;
    // A scan from slot 0 sees every live segment and rebuilds earliestResend from scratch. A
    // partial scan may only lower it, because the skipped segments still count.
    bool first = scanFrom == 0;
    if (first) fastAcksLeft = false;
    h.Cmd = static_cast<uint8_t>(KcpCommand::Push);
    for (size_t i = scanFrom; i < sendBuffer.Size(); ++i) {
        Segment* seg = sendBuffer[i].get();
        if (!seg) continue;
        bool send = false;
        if (seg->xmit == 0) {
            send = true;
            seg->rto = rxRto;
            seg->resendTs = current + seg->rto + rtoSlack;
        } else if (Diff(current, seg->resendTs) >= 0) {
            send = true;
            ++timeoutResends;
            // Backoff per timeout: with NoDelay 200 goes to 300, then 450; otherwise it at least
            // doubles, 200 to 400 to 800, until RtoMax caps it.
            const uint32_t step = config.NoDelay ? seg->rto / 2 : std::max(seg->rto, rxRto);
            seg->rto = std::min(seg->rto + step, RtoMax);
            seg->resendTs = current + seg->rto;
            timedOut = true;
        } else if (FastResendDue(*seg)) {
            send = true;
            ++fastResends;
            // The count starts over, so the segment needs new skips before it goes again. Its rto
            // is not raised, as later segments are getting through.
            seg->fastAck = 0;
            seg->resendTs = current + seg->rto;
            fastResent = true;
        }
        if (first || Diff(seg->resendTs, earliestResend) < 0) earliestResend = seg->resendTs;
        first = false;
        if (!send) continue;
        ++seg->xmit;
        if (FastResendDue(*seg)) fastAcksLeft = true;  // a timeout resend keeps the count it had
        seg->ts = current;
        h.Frg = seg->frg;
        h.Ts = seg->ts;
        h.Sn = seg->sn;
        h.Len = static_cast<uint32_t>(seg->data.size());
        Emit(h, seg->data);
        // Never cleared and stops nothing here; the caller learns of it through IsDead.
        if (seg->xmit >= config.DeadLink) dead = true;
    }
    EmitPending();

    const uint64_t segmentBytes = mss;
    // With 20 in flight and FastResend 2, ssthresh becomes 10 and cwnd 12.
    if (fastResent) {
        const uint32_t inFlight = sndNxt - sndUna;
        ssthresh = std::max(inFlight / 2, ThreshMin);
        cwnd = ssthresh + resendAfter;
        incr = cwnd * segmentBytes;
    }
    // Comes after the fast resend case so that a timeout in the same flush wins: a cwnd of 12
    // gives ssthresh 6 and cwnd 1.
    if (timedOut) {
        ssthresh = std::max(cwnd / 2, ThreshMin);
        cwnd = 1;
        incr = segmentBytes;
    }
    if (cwnd < 1) {
        cwnd = 1;
        incr = segmentBytes;
    }
}

// An empty message still makes one empty segment, so the peer receives a message of 0 bytes. With
// mss 1000, 2500 bytes become 1000, 1000 and 500 with frg 2, 1 and 0. Callers must check
// MaxMessageSize first, or frg would not fit its byte.
void Kcp::Impl::Queue(std::span<const uint8_t> message) {
    const size_t count = message.size() <= mss ? 1 : (message.size() + mss - 1) / mss;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = i * mss;
        const size_t len = std::min(mss, message.size() - at);
        SegmentPtr seg = NewSegment();
        seg->data.assign(message.begin() + static_cast<ptrdiff_t>(at),
                         message.begin() + static_cast<ptrdiff_t>(at + len));
        seg->frg = static_cast<uint8_t>(count - i - 1);
        sendQueue.PushBack(std::move(seg));
    }
}

// A true result has already moved the schedule on, so the caller must flush or that step is lost.
// The first call is due at once.
bool Kcp::Impl::Advance(uint32_t nowMs) {
    current = nowMs;
    if (!updated) {
        updated = true;
        tsFlush = nowMs;
    }
    int32_t slap = Diff(nowMs, tsFlush);
    if (slap >= ClockJumpMs || slap < -ClockJumpMs) {
        tsFlush = nowMs;
        slap = 0;
    }
    if (slap < 0) return false;
    // Steps missed by a late call collapse into one: with interval 10 and tsFlush 100, a call at
    // 125 runs one step and sets the next to 135.
    tsFlush += interval;
    if (Diff(nowMs, tsFlush) >= 0) tsFlush = nowMs + interval;
    return true;
}

void Kcp::Impl::FlushAfterInput() {
    // Without write delay, data the acks let into the window and fast resends go with the acks.
    const bool sendable = !sendQueue.Empty() && WindowOpen();
    // A full flush carries the acks as well. If neither branch applies, the acks wait in ackList
    // for the next flush.
    if (updated && !config.WriteDelay && (fastResendPending || sendable))
        FlushSegments(false);
    else if (config.AckNoDelay && !ackList.empty())
        FlushSegments(true);
}

Kcp::Kcp(uint32_t conv, const KcpConfig& config, Output output)
    : impl(std::make_unique<Impl>(conv, config, std::move(output))) {}

Kcp::~Kcp() = default;

bool Kcp::Send(std::span<const uint8_t> message) {
    Impl& k = *impl;
    if (message.size() > MaxMessageSize()) return false;
    k.Queue(message);
    if (!k.config.WriteDelay) k.FlushSegments(false);
    return true;
}

bool Kcp::Send(std::span<const uint8_t> message, uint32_t nowMs) {
    Impl& k = *impl;
    // Checked before Advance, so a refused message does not use up a due step.
    if (message.size() > MaxMessageSize()) return false;
    const bool stepDue = k.Advance(nowMs);
    k.Queue(message);
    // The message is queued before this flush, so new data, resends and acks leave together.
    if (stepDue || !k.config.WriteDelay || k.ResendDue(nowMs)) k.FlushSegments(false);
    return true;
}

int Kcp::Recv(std::span<uint8_t> out) {
    Impl& k = *impl;
    size_t bytes = 0;
    size_t segments = 0;
    if (!k.MessageExtent(bytes, segments)) return NoMessage;
    // Nothing has been popped yet, so the caller can retry with a larger buffer, sized through
    // PeekSize.
    if (bytes > out.size()) return BufferTooSmall;
    // Must be read before the pops below make room.
    const bool wasFull = k.receiveQueue.Size() >= k.receiveWindow;
    size_t at = 0;
    for (size_t i = 0; i < segments; ++i) {
        Impl::SegmentPtr seg = k.receiveQueue.PopFront();
        if (!seg->data.empty()) std::memcpy(out.data() + at, seg->data.data(), seg->data.size());
        at += seg->data.size();
        k.Release(std::move(seg));
    }
    // May fill the queue again from segments held in receiveBuffer; then the window is still
    // closed and there is nothing to announce.
    k.MoveReceivedToQueue();
    // The peer stopped sending on our zero window: tell it at once that there is room again.
    if (wasFull && k.receiveQueue.Size() < k.receiveWindow) k.probe |= AskTell;
    // The window notice set above is only a flag; it leaves with the next full flush.
    return static_cast<int>(bytes);
}

int Kcp::PeekSize() const {
    size_t bytes = 0;
    size_t segments = 0;
    if (!impl->MessageExtent(bytes, segments)) return NoMessage;
    return static_cast<int>(bytes);
}

KcpInputResult Kcp::Impl::Process(std::span<const uint8_t> datagram) {
    const KcpInputResult verdict = Validate(datagram);
    if (verdict != KcpInputResult::Ok) return verdict;

    const uint32_t prevUna = sndUna;
    bool acked = false;
    uint32_t maxAck = 0;
    uint32_t maxAckTs = 0;
    size_t offset = 0;
    while (offset < datagram.size()) {
        const KcpHeader h = DecodeKcpHeader(datagram.data() + offset);
        const auto payload = datagram.subspan(offset + KcpHeaderSize, h.Len);
        offset += KcpHeaderSize + h.Len;

        // Each segment carries the window, so the last one in the datagram counts.
        remoteWindow = h.Wnd;
        UnaReceived(h.Una);
        ShrinkSendBuffer();
        switch (static_cast<KcpCommand>(h.Cmd)) {
            case KcpCommand::Ack:
                // A timestamp ahead of our clock would give a negative round trip, so it yields no
                // sample.
                if (Diff(current, h.Ts) >= 0) UpdateRtt(Diff(current, h.Ts));
                AckReceived(h.Sn);
                ShrinkSendBuffer();
                if (!acked || Diff(h.Sn, maxAck) > 0) {
                    maxAck = h.Sn;
                    maxAckTs = h.Ts;
                }
                acked = true;
                break;
            case KcpCommand::Push:
                // Data past the window gets no ack, so the peer keeps it and sends it again.
                if (Diff(h.Sn, rcvNxt + receiveWindow) < 0) {
                    // Duplicates below rcvNxt are acknowledged again: the first ack may have been lost.
                    ackList.emplace_back(h.Sn, h.Ts);
                    if (ackList.size() >= ackLimit) FlushSegments(true);  // a flood must not grow it
                    DataReceived(h, payload);
                }
                break;
            case KcpCommand::WindowProbe:
                probe |= AskTell;
                break;
            case KcpCommand::WindowTell:
                // Its only content is the window, already taken above.
                break;
        }
    }
    // Waits until every una and ack of the datagram is applied, so segments acknowledged later in
    // the same datagram are not counted as skipped.
    if (acked) CountFastAcks(maxAck, maxAckTs);
    if (Diff(sndUna, prevUna) > 0) GrowCongestionWindow();
    return KcpInputResult::Ok;
}

KcpInputResult Kcp::Input(std::span<const uint8_t> datagram) {
    const KcpInputResult verdict = impl->Process(datagram);
    if (verdict == KcpInputResult::Ok) impl->FlushAfterInput();
    return verdict;
}

KcpInputResult Kcp::Input(std::span<const uint8_t> datagram, uint32_t nowMs) {
    Impl& k = *impl;
    // The clock moves first so that Process measures round trips against the arrival time.
    const bool stepDue = k.Advance(nowMs);
    const KcpInputResult verdict = k.Process(datagram);
    // Flushes even after a rejected datagram, because Advance has already counted the step as run.
    if (stepDue || k.ResendDue(nowMs))
        k.FlushSegments(false);
    else if (verdict == KcpInputResult::Ok)
        k.FlushAfterInput();
    return verdict;
}

void Kcp::Update(uint32_t nowMs) {
    Impl& k = *impl;
    // The session sleeps until Check: a retransmission due before the next step goes now.
    if (k.Advance(nowMs) || k.ResendDue(nowMs)) k.FlushSegments(false);
}

// Repeats the tests of Advance on a copy of tsFlush, so asking changes nothing. With interval 100,
// a call at 1000 with the step at 1060 and a resend due in 25 ms returns 1025.
uint32_t Kcp::Check(uint32_t nowMs) const {
    const Impl& k = *impl;
    if (!k.updated) return nowMs;
    uint32_t tsFlush = k.tsFlush;
    const int32_t slap = Diff(nowMs, tsFlush);
    if (slap >= ClockJumpMs || slap < -ClockJumpMs) tsFlush = nowMs;
    if (Diff(nowMs, tsFlush) >= 0) return nowMs;
    // Scans instead of using earliestResend, which may be too early once its segment is
    // acknowledged and would wake the caller for nothing.
    const int32_t resend = k.SoonestResend(nowMs);
    if (resend <= 0) return nowMs;
    const int32_t soonest = std::min(Diff(tsFlush, nowMs), resend);
    return nowMs + std::min<uint32_t>(static_cast<uint32_t>(soonest), k.interval);
}

void Kcp::Flush() { impl->FlushSegments(false); }

size_t Kcp::WaitSnd() const { return impl->sendBufferLive + impl->sendQueue.Size(); }
bool Kcp::IsDead() const { return impl->dead; }
uint32_t Kcp::Conv() const { return impl->conv; }
size_t Kcp::Mss() const { return impl->mss; }
size_t Kcp::MaxMessageSize() const { return MaxFragments * impl->mss; }
// Skips the constructor's range check, so config.Mtu must already be valid: below KcpHeaderSize
// the subtraction would wrap.
size_t Kcp::MaxMessageSizeFor(const KcpConfig& config) { return MaxFragments * (config.Mtu - KcpHeaderSize); }
uint32_t Kcp::Rto() const { return impl->rxRto; }
uint32_t Kcp::RemoteWindow() const { return impl->remoteWindow; }
uint64_t Kcp::TimeoutResends() const { return impl->timeoutResends; }
uint64_t Kcp::FastResends() const { return impl->fastResends; }

}  // namespace zorvan::engine
