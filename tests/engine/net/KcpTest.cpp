/*
 * Exercises Kcp without sockets: single instances are fed hand-built datagrams, and pairs called A
 * and B talk over a KcpLink that drops, repeats and delays traffic while moving one shared clock.
 * Messages enter through Send, cross while Step or RunUntil advances the link, and leave through
 * Drain, often inside the condition that RunUntil tests. Where arrival alone proves too little,
 * the link's Trace is cut back into segment headers and counted, which shows what an end really
 * sent. Update has to give an instance its time before the time-based checks mean anything.
 */
#include "engine/net/kcp/Kcp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/net/CaseName.h"
#include "tests/engine/net/KcpLink.h"

namespace zorvan::engine {
namespace {

using testing::Datagram;
using testing::KcpLink;
using testing::LinkConditions;
using Bytes = std::vector<uint8_t>;

// Random bytes with the index written little-endian over the first four, so mixed-up messages
// differ even when their sizes match. Shorter messages keep only the low bytes: index 0x0102 with
// size 3 begins 02 01 00, and size 0 gives an empty message.
Bytes MakeMessage(uint32_t index, size_t size, std::mt19937& random) {
    Bytes m(size);
    for (auto& b : m) b = static_cast<uint8_t>(random());
    for (size_t i = 0; i < 4 && i < size; ++i) m[i] = static_cast<uint8_t>(index >> (8 * i));
    return m;
}

// Walks a datagram by adding the header size and Len at each step, and stops when less than a
// whole header is left. A 26-byte datagram with Len 2 gives one entry, because the next position
// is 26 and no further header fits. Len is used unchecked, so this is meant for datagrams that Kcp
// itself produced.
std::vector<KcpHeader> Segments(const Bytes& datagram) {
    std::vector<KcpHeader> out;
    for (size_t at = 0; at + KcpHeaderSize <= datagram.size();) {
        out.push_back(DecodeKcpHeader(datagram.data() + at));
        at += KcpHeaderSize + out.back().Len;
    }
    return out;
}

// Taking the trace length before an action and passing it as from limits the count to what was
// sent afterwards. In the tests end 0 is A and end 1 is B.
size_t CountCommands(const std::vector<Datagram>& trace, size_t from, int end, KcpCommand cmd) {
    size_t n = 0;
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i].From == end)
            for (const auto& h : Segments(trace[i].Bytes)) n += h.Cmd == static_cast<uint8_t>(cmd);
    return n;
}

// Len is written exactly as h gives it and is not derived from the payload, so the caller has to
// keep the two in step.
Bytes Segment(const KcpHeader& h, const Bytes& payload) {
    Bytes out(KcpHeaderSize);
    EncodeKcpHeader(h, out.data());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

KcpConfig Normal() { return KcpConfig{}; }

// A fastResend of 0 leaves only the timeout to repeat a lost segment; deadLink is how many
// transmissions of one segment may go unanswered before the session counts as dead.
KcpConfig FastWith(uint32_t fastResend, uint32_t deadLink = 20) {
    KcpConfig c = KcpConfig::Fast();
    c.FastResend = fastResend;
    c.DeadLink = deadLink;
    return c;
}

// ---- wire ----

TEST(KcpWire, HeaderIsLittleEndianInFieldOrder) {
    const KcpHeader h{0x11223344, 81, 2, 0x0180, 0x0A0B0C0D, 5, 3, 0x10};
    uint8_t bytes[KcpHeaderSize];
    EncodeKcpHeader(h, bytes);
    // The 24 bytes are conv (4), command, fragment, window (2), then timestamp, sn, una and length
    // (4 each). 81 shows up as 0x51 and the window 0x0180 as 80 01.
    const Bytes expected{0x44, 0x33, 0x22, 0x11, 0x51, 0x02, 0x80, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,
                         0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(bytes, bytes + KcpHeaderSize), expected);
    EXPECT_EQ(DecodeKcpHeader(bytes), h);
    EXPECT_EQ(PeekKcpConv(expected), 0x11223344u);
    // The conv sits in the first four bytes, yet 23 bytes yield nothing: a whole header is
    // required before it is read.
    EXPECT_EQ(PeekKcpConv(std::span(expected).first(23)), std::nullopt);
}

// A first push and its immediate ack, byte for byte: what any standard peer sends and expects.
TEST(KcpWire, FirstPushAndItsAckMatchTheProtocol) {
    std::vector<Bytes> fromA, fromB;
    KcpConfig ackAtOnce;
    ackAtOnce.AckNoDelay = true;
    Kcp a(0x01020304, Normal(), [&](std::span<const uint8_t> d) { fromA.emplace_back(d.begin(), d.end()); });
    Kcp b(0x01020304, ackAtOnce, [&](std::span<const uint8_t> d) { fromB.emplace_back(d.begin(), d.end()); });
    // Fixes the start of the flush schedule. With the default config the next flush falls 100 ms
    // later, so nothing leaves at 1050 and the push leaves at 1100.
    a.Update(1000);
    b.Update(1000);
    const Bytes hi{'h', 'i'};
    ASSERT_TRUE(a.Send(hi));
    EXPECT_TRUE(fromA.empty()) << "write delay keeps the message until the next step";
    a.Update(1050);
    EXPECT_TRUE(fromA.empty());
    a.Update(1100);
    ASSERT_EQ(fromA.size(), 1u);
    // The timestamp 0x044C is 1100, the time of the flush and not the time of Send. The window
    // 0x0080 offers all 128 free slots, and the length is 2.
    const Bytes push{0x04, 0x03, 0x02, 0x01, 0x51, 0x00, 0x80, 0x00, 0x4C, 0x04, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'h',  'i'};
    EXPECT_EQ(fromA[0], push);

    ASSERT_EQ(b.Input(fromA[0]), KcpInputResult::Ok);
    ASSERT_EQ(fromB.size(), 1u) << "immediate ack";
    // Command 0x52 acknowledges sn 0 and returns the push's own timestamp, 1100. The unread
    // message holds one slot, so the window falls from 128 to 127 (0x7F), and una is 1 because sn
    // 0 has arrived.
    const Bytes ack{0x04, 0x03, 0x02, 0x01, 0x52, 0x00, 0x7F, 0x00, 0x4C, 0x04, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(fromB[0], ack);
    Bytes got(2);
    EXPECT_EQ(b.Recv(got), 2);
    EXPECT_EQ(got, hi);

    // Moving the clock first makes the returned timestamp 1100 stand for a round trip of 20 ms.
    a.Update(1120);
    ASSERT_EQ(a.Input(fromB[0]), KcpInputResult::Ok);
    EXPECT_EQ(a.WaitSnd(), 0u);
}

// ---- delivery over a bad link ----

struct DeliveryCase {
    const char* name;
    // The cases fill this with the loss rate, the duplication rate, and the shortest and longest
    // delay in milliseconds.
    LinkConditions link;
    bool fast;
    // Clock value at which the link starts. The wrap case starts at 0xFFFFFFFF - 300, so the clock
    // passes zero 301 ms into the run, while traffic is still moving.
    uint32_t startMs;
};

class KcpDelivery : public ::testing::TestWithParam<DeliveryCase> {};

// All messages are queued before the link moves, so the send queue is far deeper than the window
// and has to drain through loss, repeats and reordering.
TEST_P(KcpDelivery, EveryMessageArrivesOnceInOrderIntact) {
    const DeliveryCase& c = GetParam();
    const KcpConfig config = c.fast ? KcpConfig::Fast() : Normal();
    KcpLink link(config, config, c.link, 42, c.startMs);
    std::mt19937 random(7);
    std::vector<Bytes> sentAB, sentBA;
    for (uint32_t i = 0; i < 200; ++i) {
        // Mostly small, some spanning several fragments.
        const size_t size = i % 10 == 0 ? 1 + random() % (link.A.Mss() * 5) : 1 + random() % 300;
        sentAB.push_back(MakeMessage(i, size, random));
        ASSERT_TRUE(link.A.Send(sentAB.back()));
        // True for 50 of the 200 rounds, so B sends data of its own while it acknowledges A's.
        if (i % 4 == 0) {
            sentBA.push_back(MakeMessage(i, 1 + random() % 200, random));
            ASSERT_TRUE(link.B.Send(sentBA.back()));
        }
    }
    std::vector<Bytes> gotAB, gotBA;
    // Reading inside the condition keeps both receive queues from filling up; unread messages
    // would close the window and stall the sender.
    const bool done = link.RunUntil(
        [&] {
            for (auto& m : KcpLink::Drain(link.B)) gotAB.push_back(std::move(m));
            for (auto& m : KcpLink::Drain(link.A)) gotBA.push_back(std::move(m));
            // Using >= lets a surplus message end the run too, and the comparisons below then
            // report it instead of a timeout.
            return gotAB.size() >= sentAB.size() && gotBA.size() >= sentBA.size();
        },
        300000);
    ASSERT_TRUE(done) << gotAB.size() << " of " << sentAB.size() << " arrived";
    EXPECT_EQ(gotAB, sentAB);
    EXPECT_EQ(gotBA, sentBA);
    // Acks may still be lost; the senders settle once a retransmission gets through.
    EXPECT_TRUE(link.RunUntil([&] { return link.A.WaitSnd() == 0 && link.B.WaitSnd() == 0; }, 300000));
    // Checked only after both senders have settled, so copies resent because of lost acks have had
    // their chance to surface.
    EXPECT_TRUE(KcpLink::Drain(link.B).empty()) << "a message arrived twice";
    EXPECT_TRUE(KcpLink::Drain(link.A).empty()) << "a message arrived twice";
    EXPECT_FALSE(link.A.IsDead());
}

// Equal delays keep datagrams in order, while a range such as 1 to 60 ms lets later ones overtake
// earlier ones and makes acks arrive out of order.
INSTANTIATE_TEST_SUITE_P(
    Links, KcpDelivery,
    ::testing::Values(DeliveryCase{"Clean", {0, 0, 5, 5}, false, 1000},
                      DeliveryCase{"CleanFast", {0, 0, 5, 5}, true, 1000},
                      DeliveryCase{"Loss10", {0.10, 0, 5, 5}, true, 1000},
                      DeliveryCase{"Loss30", {0.30, 0, 5, 5}, true, 1000},
                      DeliveryCase{"Loss30Normal", {0.30, 0, 5, 5}, false, 1000},
                      DeliveryCase{"Reorder", {0, 0, 1, 60}, true, 1000},
                      DeliveryCase{"Duplicate", {0, 0.5, 2, 20}, true, 1000},
                      DeliveryCase{"Everything", {0.2, 0.2, 1, 80}, true, 1000},
                      // Sequence numbers and timestamps stay ordered across the 32-bit wrap.
                      DeliveryCase{"ClockWraps", {0.1, 0.1, 1, 40}, true, 0xFFFFFFFFu - 300}),
    testing::CaseName());

// 160 messages of 64 KiB, each split into many fragments, so a single lost segment holds back a
// whole message and those behind it.
TEST(KcpDelivery, TenMebibytesThroughTenPercentLoss) {
    KcpConfig config = KcpConfig::Fast();
    // Both windows are raised together, since the amount in flight is held to the smaller of the
    // sender's window and the one the receiver offers.
    config.SendWindow = 256;
    config.ReceiveWindow = 256;
    KcpLink link(config, config, {0.10, 0, 5, 15}, 3);
    std::mt19937 random(11);
    const size_t chunk = 64 * 1024;
    const size_t total = 10 * 1024 * 1024;
    Bytes sent;
    size_t queued = 0;
    Bytes got;
    // WaitSnd counts segments, so the queue is topped up while fewer than 2 * 256 = 512 wait. The
    // last message added may push it past that by its own fragments.
    const bool done = link.RunUntil(
        [&] {
            // Keep a bounded amount queued, as a streaming sender would.
            while (queued < total && link.A.WaitSnd() < 2 * config.SendWindow) {
                Bytes m = MakeMessage(static_cast<uint32_t>(queued / chunk), chunk, random);
                // A refused Send ends the run at once; the size check after the run then fails,
                // which avoids looping until the time limit.
                if (!link.A.Send(m)) return true;
                sent.insert(sent.end(), m.begin(), m.end());
                queued += chunk;
            }
            for (auto& m : KcpLink::Drain(link.B)) got.insert(got.end(), m.begin(), m.end());
            return got.size() >= total;
        },
        600000);
    ASSERT_TRUE(done) << got.size() << " bytes arrived";
    ASSERT_EQ(got.size(), total);
    EXPECT_TRUE(got == sent);
}

// ---- fragmentation ----

TEST(KcpFragments, LargeMessagesCountDownAndReassemble) {
    KcpLink link(KcpConfig::Fast(), KcpConfig::Fast(), {0.1, 0.1, 1, 30}, 5);
    const size_t mss = link.A.Mss();
    std::mt19937 random(1);
    std::vector<Bytes> sent;
    // The first three sizes take one segment each, the empty message included, which still has to
    // arrive as a message. mss + 1 takes two, 3 * mss takes three and the largest takes 127.
    for (size_t size : {size_t{0}, size_t{1}, mss, mss + 1, 3 * mss, link.A.MaxMessageSize()}) {
        sent.push_back(MakeMessage(static_cast<uint32_t>(size), size, random));
        ASSERT_TRUE(link.A.Send(sent.back())) << size;
    }
    std::vector<Bytes> got;
    ASSERT_TRUE(link.RunUntil(
        [&] {
            for (auto& m : KcpLink::Drain(link.B)) got.push_back(std::move(m));
            return got.size() == sent.size();
        },
        60000));
    EXPECT_EQ(got, sent);

    // The 3-mss message went out as fragments 2, 1, 0 on consecutive sequence numbers.
    std::vector<std::pair<uint32_t, uint8_t>> pushes;  // first transmission of each sn
    // New segments first leave in rising sn order, so a push whose sn is not above the last one
    // kept is a resend or a copy and is skipped.
    for (const auto& d : link.Trace)
        if (d.From == 0)
            for (const auto& h : Segments(d.Bytes))
                if (h.Cmd == static_cast<uint8_t>(KcpCommand::Push) &&
                    (pushes.empty() || h.Sn > pushes.back().first))
                    pushes.emplace_back(h.Sn, h.Frg);
    // sn 0..2 are the three single-segment messages, then 2 segments, then 3.
    ASSERT_GE(pushes.size(), 8u);
    // Frg tells how many fragments of the message still follow: 1, 0 for mss + 1 bytes, then 2, 1,
    // 0 for 3 * mss. The receiver knows a message is complete when it reaches 0.
    EXPECT_EQ(pushes[3].second, 1);
    EXPECT_EQ(pushes[4].second, 0);
    EXPECT_EQ(pushes[5].second, 2);
    EXPECT_EQ(pushes[6].second, 1);
    EXPECT_EQ(pushes[7].second, 0);
}

// One byte above 127 * mss would need a 128th fragment. The refusal must leave nothing queued,
// because a partly queued message could never be completed by the receiver.
TEST(KcpFragments, TooLargeMessageIsRefusedWhole) {
    Kcp kcp(1, Normal(), [](std::span<const uint8_t>) {});
    EXPECT_EQ(kcp.MaxMessageSize(), 127 * kcp.Mss());
    EXPECT_FALSE(kcp.Send(Bytes(kcp.MaxMessageSize() + 1)));
    EXPECT_EQ(kcp.WaitSnd(), 0u);
    EXPECT_TRUE(kcp.Send(Bytes(kcp.MaxMessageSize())));
    // One message counts as 127 here, since WaitSnd reports segments and not messages.
    EXPECT_EQ(kcp.WaitSnd(), 127u);
}

TEST(KcpRecv, SmallBufferLeavesTheMessageQueued) {
    KcpLink link(KcpConfig::Fast(), KcpConfig::Fast(), {}, 1);
    const Bytes message(100, 0xAB);
    ASSERT_TRUE(link.A.Send(message));
    ASSERT_TRUE(link.RunUntil([&] { return link.B.PeekSize() == 100; }, 1000));
    // One byte short, the closest size that must still be refused. The read must not consume or
    // cut the message, so the caller can retry with a larger buffer.
    Bytes small(99);
    EXPECT_EQ(link.B.Recv(small), Kcp::BufferTooSmall);
    EXPECT_EQ(link.B.PeekSize(), 100);
    Bytes exact(100);
    EXPECT_EQ(link.B.Recv(exact), 100);
    EXPECT_EQ(exact, message);
    EXPECT_EQ(link.B.Recv(exact), Kcp::NoMessage);
}

// ---- windows ----

TEST(KcpWindow, ZeroWindowIsProbedAndReopened) {
    KcpLink link(KcpConfig::Fast(), KcpConfig::Fast(), {0, 0, 5, 5}, 9);
    std::mt19937 random(2);
    std::vector<Bytes> sent;
    // 300 single-segment messages against a receive window of 128, so the window must close with
    // messages still waiting at A.
    for (uint32_t i = 0; i < 300; ++i) {
        sent.push_back(MakeMessage(i, 50, random));
        ASSERT_TRUE(link.A.Send(sent.back()));
    }
    // The receiver reads nothing: its queue fills and it advertises a zero window.
    ASSERT_TRUE(link.RunUntil([&] { return link.A.RemoteWindow() == 0; }, 10000));
    // The moment A learns of the closed window, from which its probe delay runs; the mark keeps
    // earlier traffic out of the counts.
    const uint32_t closedAt = link.now;
    const size_t mark = link.Trace.size();
    ASSERT_TRUE(link.RunUntil([&] { return CountCommands(link.Trace, mark, 0, KcpCommand::WindowProbe) > 0; }, 9000));
    const int32_t waited = static_cast<int32_t>(link.now - closedAt);
    // The first probe is due about 7000 ms after the window closes. The margins of 20 and 40 ms
    // allow for flushes happening only at interval steps.
    EXPECT_GE(waited, 7000 - 20);
    EXPECT_LE(waited, 7000 + 40);
    // With 5 ms each way, 100 ms leaves ample time for the probe to reach B and for B's answer to
    // be sent.
    ASSERT_TRUE(link.RunUntil([&] { return CountCommands(link.Trace, mark, 1, KcpCommand::WindowTell) > 0; }, 100));
    EXPECT_GT(link.A.WaitSnd(), 0u);

    // Reading reopens the window; the receiver says so without waiting to be probed.
    std::vector<Bytes> got = KcpLink::Drain(link.B);
    EXPECT_GE(got.size(), 128u);
    // Taken after the earlier answer to the probe, so a WindowTell counted from here on was caused
    // by the reading alone.
    const size_t reopened = link.Trace.size();
    // Twice the 10 ms interval of the fast config, so B is sure to reach a flush.
    link.Step(20);
    EXPECT_GT(CountCommands(link.Trace, reopened, 1, KcpCommand::WindowTell), 0u);
    ASSERT_TRUE(link.RunUntil(
        [&] {
            for (auto& m : KcpLink::Drain(link.B)) got.push_back(std::move(m));
            return got.size() == sent.size();
        },
        60000));
    EXPECT_EQ(got, sent);
}

// ---- retransmission ----

struct ResendCase {
    const char* name;
    uint32_t fastResend;
    // Both limits run from just before the first Send until the sixth message has been read.
    uint32_t maxDeliveryMs;
    uint32_t minDeliveryMs;
    // Names the one mechanism that must act; the test also requires the other one's counter to
    // stay at zero.
    bool expectFast;
};

class KcpResend : public ::testing::TestWithParam<ResendCase> {};

// The first transmission of sn 0 is lost; later segments get through and are acknowledged.
TEST_P(KcpResend, LostSegmentIsResentByDuplicateAcksOrByTimeout) {
    const ResendCase& c = GetParam();
    KcpLink link(FastWith(c.fastResend), FastWith(c.fastResend), {0, 0, 5, 5}, 4);
    bool dropped = false;
    // Returning false drops the datagram. Only the first datagram from A that carries sn 0 is
    // dropped; its resend and all of B's acks pass.
    link.Filter = [&](const Datagram& d) {
        if (dropped || d.From != 0) return true;
        for (const auto& h : Segments(d.Bytes))
            if (h.Cmd == static_cast<uint8_t>(KcpCommand::Push) && h.Sn == 0) dropped = true;
        return !dropped;
    };
    link.Step(1);
    const uint32_t start = link.now;
    // The filter drops a whole datagram, so the case relies on the later sends travelling
    // separately: their acks show A that sn 0 was skipped.
    for (uint8_t i = 0; i < 6; ++i) ASSERT_TRUE(link.A.Send(Bytes(10, i)));
    size_t got = 0;
    ASSERT_TRUE(link.RunUntil(
        [&] {
            got += KcpLink::Drain(link.B).size();
            return got == 6;
        },
        5000));
    const uint32_t took = link.now - start;
    // Guards against a run in which nothing was lost and the timing says nothing about resending.
    EXPECT_TRUE(dropped);
    EXPECT_LE(took, c.maxDeliveryMs);
    EXPECT_GE(took, c.minDeliveryMs);
    EXPECT_EQ(link.A.FastResends() > 0, c.expectFast);
    EXPECT_EQ(link.A.TimeoutResends() > 0, !c.expectFast);
}

// Acks that skip sn 0 return after about 10 ms, so a fast resend fits well within 60 ms. With
// fastResend 0 the loss stays unnoticed until the timeout, hence the lower limit of 200.
INSTANTIATE_TEST_SUITE_P(Modes, KcpResend,
                         ::testing::Values(ResendCase{"FastResend", 2, 60, 0, true},
                                           // The initial RTO is 200 ms.
                                           ResendCase{"TimeoutOnly", 0, 400, 200, false}),
                         testing::CaseName());

// With 50 ms each way the round trip is 100 ms. Over 40 samples the timeout must fall from its
// initial 200 to near that value but never below it, or segments would be resent while their acks
// were still on the way.
TEST(KcpRto, EstimateFollowsTheRoundTrip) {
    KcpLink link(KcpConfig::Fast(), KcpConfig::Fast(), {0, 0, 50, 50}, 6);
    EXPECT_EQ(link.A.Rto(), 200u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(link.A.Send(Bytes(20, 1)));
        link.Step(30);
    }
    link.Step(500);
    EXPECT_GE(link.A.Rto(), 100u);
    EXPECT_LE(link.A.Rto(), 160u);
    EXPECT_EQ(link.A.TimeoutResends(), 0u);
}

TEST(KcpDeadLink, PeerThatStopsAnsweringMarksTheSessionDead) {
    const uint32_t deadLink = 5;
    KcpLink link(FastWith(2, deadLink), FastWith(2, deadLink), {0, 0, 5, 5}, 8);
    // This message gets sn 0 and is acknowledged, which proves the link works before the answers
    // stop. The next one gets sn 1, the number counted below.
    ASSERT_TRUE(link.A.Send(Bytes(10, 1)));
    link.Step(100);
    EXPECT_FALSE(link.A.IsDead());
    EXPECT_EQ(link.A.WaitSnd(), 0u);

    link.Filter = [](const Datagram& d) { return d.From == 0; };  // the peer's answers vanish
    ASSERT_TRUE(link.A.Send(Bytes(10, 2)));
    ASSERT_TRUE(link.RunUntil([&] { return link.A.IsDead(); }, 20000));
    size_t transmissions = 0;
    for (const auto& d : link.Trace)
        if (d.From == 0)
            for (const auto& h : Segments(d.Bytes))
                transmissions += h.Cmd == static_cast<uint8_t>(KcpCommand::Push) && h.Sn == 1;
    // The first transmission counts too, so a limit of 5 means one send and four resends.
    EXPECT_EQ(transmissions, deadLink);
}

// Stepping only when Check says so must produce exactly the traffic of stepping every millisecond.
TEST(KcpCheck, PacingByCheckMatchesSteppingEveryMillisecond) {
    // Both runs use the same seeds for link and messages, so only the pacing can make them differ.
    // The two ends also use different configs, and pacing has to respect the flush schedule of
    // each.
    auto run = [](bool paced) {
        KcpLink link(Normal(), KcpConfig::Fast(), {0.2, 0.1, 1, 40}, 12);
        link.PaceByCheck = paced;
        std::mt19937 random(3);
        for (uint32_t i = 0; i < 60; ++i) {
            // Sending flushes at the last update's time, so bring both clocks up to now first.
            link.A.Update(link.now);
            link.B.Update(link.now);
            link.A.Send(MakeMessage(i, 1 + random() % 3000, random));
            link.B.Send(MakeMessage(i, 1 + random() % 100, random));
            // 37 is no multiple of the 10 ms interval, so sends fall at changing points between
            // two flushes.
            link.Step(37);
            KcpLink::Drain(link.A);
            KcpLink::Drain(link.B);
        }
        link.Step(3000);
        std::vector<std::tuple<uint32_t, int, Bytes>> trace;
        // Time, sender and bytes are all kept, so a datagram leaving even one millisecond late
        // makes the traces unequal.
        for (auto& d : link.Trace) trace.emplace_back(d.SentAt, d.From, d.Bytes);
        return trace;
    };
    const auto everyMs = run(false);
    const auto paced = run(true);
    // Two empty traces would also be equal; this makes sure there was real traffic to compare.
    EXPECT_GT(everyMs.size(), 100u);
    EXPECT_TRUE(everyMs == paced) << everyMs.size() << " vs " << paced.size() << " datagrams";
}

TEST(KcpCheck, NeverLaterThanOneInterval) {
    Kcp kcp(1, KcpConfig::Fast(), [](std::span<const uint8_t>) {});
    // Before the first Update there is no schedule yet, so Check returns the time it was given,
    // meaning update now.
    EXPECT_EQ(kcp.Check(500), 500u) << "before the first update";
    kcp.Update(1000);
    const uint32_t next = kcp.Check(1000);
    EXPECT_GT(next, 1000u);
    EXPECT_LE(next, 1010u);
    // Once the flush is due, Check again returns the time passed in, never an earlier one.
    EXPECT_EQ(kcp.Check(1010), 1010u);
}

// ---- malformed input ----

struct BadInputCase {
    const char* name;
    Bytes datagram;
    KcpInputResult expected;
};

const uint32_t Conv = 0xC0FFEE;

// The window of 64 differs from the initial 128, so RemoteWindow shows whether this segment was
// applied.
Bytes ValidPush(uint16_t wnd = 64, uint32_t sn = 0, uint8_t frg = 0) {
    return Segment({Conv, 81, frg, wnd, 100, sn, 0, 3}, {'a', 'b', 'c'});
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<BadInputCase> BadInputs() {
    const Bytes push = ValidPush();
    Bytes lenPastEnd = ValidPush();
    // Byte 20 is the lowest byte of Len. Raising it from 3 to 4 claims one byte more than the
    // datagram holds.
    lenPastEnd[20] = 4;
    Bytes lenHuge = ValidPush();
    // Len becomes 0xFFFFFFFF. Added to the 24-byte header in 32 bits it would wrap to 23 and seem
    // to fit, so the length has to be compared without such a sum.
    lenHuge[20] = lenHuge[21] = lenHuge[22] = lenHuge[23] = 0xFF;
    return {
        {"Empty", {}, KcpInputResult::Truncated},
        {"ShortHeader", Bytes(push.begin(), push.begin() + 10), KcpInputResult::Truncated},
        {"TrailingPartialHeader", Concat(ValidPush(), Bytes(5, 0)), KcpInputResult::Truncated},
        {"CommandBelow", Segment({Conv, 80, 0, 64, 0, 0, 0, 0}, {}), KcpInputResult::BadCommand},
        {"CommandAbove", Segment({Conv, 85, 0, 64, 0, 0, 0, 0}, {}), KcpInputResult::BadCommand},
        {"LenPastEnd", lenPastEnd, KcpInputResult::BadLength},
        {"LenHuge", lenHuge, KcpInputResult::BadLength},
        {"ForeignConv", Segment({Conv + 1, 81, 0, 64, 0, 0, 0, 0}, {}), KcpInputResult::ForeignConv},
        {"TooManyFragments", ValidPush(64, 0, 128), KcpInputResult::BadFragment},
        // A good segment followed by a bad one: the good one must not be applied either.
        {"GoodThenForeign", Concat(ValidPush(0), Segment({Conv + 1, 82, 0, 0, 0, 0, 0, 0}, {})),
         KcpInputResult::ForeignConv},
        {"GoodThenBadCommand", Concat(ValidPush(0), Segment({Conv, 0, 0, 0, 0, 0, 0, 0}, {})),
         KcpInputResult::BadCommand},
    };
}

class KcpBadInput : public ::testing::TestWithParam<BadInputCase> {};

// In the mixed cases the good push offers a window of 0 and carries sn 0. Had it been applied, the
// window would no longer be 128 and a message would be readable, so the whole datagram must be
// checked before its first segment takes effect.
TEST_P(KcpBadInput, IsRejectedAndChangesNothing) {
    const BadInputCase& c = GetParam();
    KcpConfig config = KcpConfig::Fast();
    size_t emitted = 0;
    Kcp kcp(Conv, config, [&](std::span<const uint8_t>) { ++emitted; });
    kcp.Update(50);
    EXPECT_EQ(kcp.Input(c.datagram), c.expected);
    EXPECT_EQ(emitted, 0u) << "no ack for a rejected datagram";
    EXPECT_EQ(kcp.PeekSize(), Kcp::NoMessage);
    EXPECT_EQ(kcp.RemoteWindow(), 128u);
    // The session still works.
    EXPECT_EQ(kcp.Input(ValidPush()), KcpInputResult::Ok);
    // Exactly one datagram: the fast config acknowledges during Input, with no further Update.
    EXPECT_EQ(emitted, 1u);
    EXPECT_EQ(kcp.PeekSize(), 3);
    EXPECT_EQ(kcp.RemoteWindow(), 64u);
}

INSTANTIATE_TEST_SUITE_P(Table, KcpBadInput, ::testing::ValuesIn(BadInputs()),
                         testing::CaseName());

TEST(KcpInput, LargestFragmentCountAndSeveralSegmentsPerDatagramAreAccepted) {
    Kcp kcp(Conv, KcpConfig::Fast(), [](std::span<const uint8_t>) {});
    // 127 is the highest Frg accepted; 128 is refused in the table above. The rest of the message
    // never comes, so only the result is checked.
    EXPECT_EQ(kcp.Input(ValidPush(64, 0, 127)), KcpInputResult::Ok);
    // Two whole messages in one datagram.
    Kcp other(Conv, KcpConfig::Fast(), [](std::span<const uint8_t>) {});
    EXPECT_EQ(other.Input(Concat(ValidPush(64, 0), ValidPush(64, 1))), KcpInputResult::Ok);
    EXPECT_EQ(KcpLink::Drain(other).size(), 2u);
}

TEST(KcpConfigCheck, OutOfRangeSettingsAreRefused) {
    // Starts from the default config and changes one setting, so an exception can only come from
    // that setting.
    auto make = [](auto tweak) {
        KcpConfig c;
        tweak(c);
        Kcp kcp(1, c, [](std::span<const uint8_t>) {});
    };
    EXPECT_THROW(make([](KcpConfig& c) { c.Mtu = 49; }), std::invalid_argument);
    EXPECT_THROW(make([](KcpConfig& c) { c.Mtu = 70000; }), std::invalid_argument);
    EXPECT_THROW(make([](KcpConfig& c) { c.SendWindow = 0; }), std::invalid_argument);
    EXPECT_THROW(make([](KcpConfig& c) { c.ReceiveWindow = 70000; }), std::invalid_argument);
    EXPECT_THROW(make([](KcpConfig& c) { c.DeadLink = 0; }), std::invalid_argument);
    // A window smaller than the default 128 is allowed, so the check sets limits and does not
    // insist on the default.
    EXPECT_NO_THROW(make([](KcpConfig& c) { c.ReceiveWindow = 32; }));
    EXPECT_THROW(Kcp(1, KcpConfig{}, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace zorvan::engine
