// When the core transmits: which acks count toward a fast resend, what an input sends at once,
// and how much of one call's output shares a datagram. One core against hand-made datagrams,
// so each case shows the exact datagrams it causes.
#include "engine/net/kcp/Kcp.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvan::engine {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t Conv = 7;

struct Sent {
    uint32_t at;
    std::vector<KcpHeader> segments;
};

// One core whose output is decoded as it leaves, stamped with the time of the call.
struct Probe {
    explicit Probe(KcpConfig config)
        : kcp(Conv, config, [this](std::span<const uint8_t> d) {
              Sent s{now, {}};
              for (size_t at = 0; at + KcpHeaderSize <= d.size();) {
                  s.segments.push_back(DecodeKcpHeader(d.data() + at));
                  at += KcpHeaderSize + s.segments.back().Len;
              }
              out.push_back(std::move(s));
          }) {}

    void Update(uint32_t t) {
        now = t;
        kcp.Update(t);
    }
    KcpInputResult Input(const Bytes& d, uint32_t t) {
        now = t;
        return kcp.Input(d, t);
    }
    void Send(size_t bytes, uint32_t t) {
        now = t;
        ASSERT_TRUE(kcp.Send(Bytes(bytes, 0x33), t));
    }

    // Transmissions of `sn` from datagram `from` on.
    size_t Pushes(uint32_t sn, size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < out.size(); ++i)
            for (const KcpHeader& h : out[i].segments)
                n += h.Cmd == static_cast<uint8_t>(KcpCommand::Push) && h.Sn == sn;
        return n;
    }

    uint32_t now = 0;
    std::vector<Sent> out;
    Kcp kcp;
};

// Segments from the peer packed into one datagram; the peer has received nothing (una 0).
Bytes FromPeer(const std::vector<KcpHeader>& segments, size_t payloadBytes = 0) {
    Bytes d;
    for (KcpHeader h : segments) {
        h.Conv = Conv;
        h.Wnd = 128;
        h.Len = h.Cmd == static_cast<uint8_t>(KcpCommand::Push) ? static_cast<uint32_t>(payloadBytes) : 0;
        const size_t at = d.size();
        d.resize(at + KcpHeaderSize + h.Len, 0x44);
        EncodeKcpHeader(h, d.data() + at);
    }
    return d;
}

KcpHeader Ack(uint32_t sn, uint32_t ts, uint32_t una = 0) {
    KcpHeader h;
    h.Cmd = static_cast<uint8_t>(KcpCommand::Ack);
    h.Sn = sn;
    h.Ts = ts;
    h.Una = una;
    return h;
}

KcpHeader Push(uint32_t sn, uint32_t ts) {
    KcpHeader h;
    h.Cmd = static_cast<uint8_t>(KcpCommand::Push);
    h.Sn = sn;
    h.Ts = ts;
    return h;
}

// sn 0 is lost; acks of later segments make it a fast resend. After that only acks of sends
// since the resend count toward the next one, however late the older acks come.
TEST(KcpFastResend, CountsOnlyAcksOfSendsSinceTheLastTransmission) {
    Probe p(KcpConfig::Fast());
    p.Update(1000);
    for (int i = 0; i < 5; ++i) p.Send(100, 1000);  // sn 0..4 at t=1000
    ASSERT_EQ(p.Pushes(0), 1u);

    // Round trips of 20 ms.
    ASSERT_EQ(p.Input(FromPeer({Ack(1, 1000)}), 1020), KcpInputResult::Ok);
    const size_t beforeResend = p.out.size();
    ASSERT_EQ(p.Input(FromPeer({Ack(2, 1000)}), 1021), KcpInputResult::Ok);
    EXPECT_EQ(p.Pushes(0, beforeResend), 1u) << "the second ack above sn 0 resends it from the input";
    EXPECT_EQ(p.out.back().at, 1021u);
    EXPECT_EQ(p.kcp.FastResends(), 1u);

    // Acks of the t=1000 sends, arriving just after the resend at 1021.
    size_t mark = p.out.size();
    ASSERT_EQ(p.Input(FromPeer({Ack(3, 1000)}), 1023), KcpInputResult::Ok);
    ASSERT_EQ(p.Input(FromPeer({Ack(4, 1000)}), 1025), KcpInputResult::Ok);
    p.Update(1030);
    EXPECT_EQ(p.Pushes(0, mark), 0u);
    EXPECT_EQ(p.kcp.FastResends(), 1u);

    // A segment sent after the resend, acked twice: the resend got lost too.
    p.Send(100, 1031);  // sn 5
    ASSERT_EQ(p.Input(FromPeer({Ack(5, 1031)}), 1034), KcpInputResult::Ok);
    ASSERT_EQ(p.Input(FromPeer({Ack(5, 1031)}), 1035), KcpInputResult::Ok);
    EXPECT_EQ(p.Pushes(0, mark), 1u);
    EXPECT_EQ(p.kcp.FastResends(), 2u);

    // Late copies of old acks, long after the last resend at 1035 but before its timeout.
    mark = p.out.size();
    ASSERT_EQ(p.Input(FromPeer({Ack(4, 1000)}), 1080), KcpInputResult::Ok);
    ASSERT_EQ(p.Input(FromPeer({Ack(4, 1000)}), 1081), KcpInputResult::Ok);
    EXPECT_EQ(p.Pushes(0, mark), 0u);
    EXPECT_EQ(p.kcp.FastResends(), 2u);
    EXPECT_EQ(p.kcp.TimeoutResends(), 0u);
}

// The same acks of older sends after a fast resend of sn 0: with room in the window they say
// nothing; with the window full and messages waiting, no newer send can tell, so they count.
TEST(KcpFastResend, AStalledWindowCountsAcksOfOlderSends) {
    struct Case {
        uint32_t sendWindow;
        size_t resendsOnOldAcks;
    };
    for (const Case c : {Case{128, 0}, Case{4, 1}}) {
        KcpConfig config = KcpConfig::Fast();
        config.SendWindow = c.sendWindow;
        Probe p(config);
        p.Update(1000);
        for (int i = 0; i < 6; ++i) p.Send(100, 1000);  // window 4: sn 4 and 5 wait
        ASSERT_EQ(p.Input(FromPeer({Ack(1, 1000)}), 1020), KcpInputResult::Ok);
        ASSERT_EQ(p.Input(FromPeer({Ack(2, 1000)}), 1021), KcpInputResult::Ok);
        ASSERT_EQ(p.kcp.FastResends(), 1u) << "window " << c.sendWindow;

        const size_t mark = p.out.size();
        ASSERT_EQ(p.Input(FromPeer({Ack(3, 1000)}), 1023), KcpInputResult::Ok);
        ASSERT_EQ(p.Input(FromPeer({Ack(3, 1000)}), 1025), KcpInputResult::Ok);
        EXPECT_EQ(p.Pushes(0, mark), c.resendsOnOldAcks) << "window " << c.sendWindow;
        EXPECT_EQ(p.kcp.TimeoutResends(), 0u);
    }
}

// Acks that open a full send window let the queued messages go at once, in one datagram with
// the ack this input owes, instead of at the next step.
TEST(KcpFlush, InputSendsWhatTheAcksReleaseWithItsOwnAck) {
    KcpConfig config = KcpConfig::Fast();
    config.SendWindow = 2;
    Probe p(config);
    p.Update(1000);
    for (int i = 0; i < 4; ++i) p.Send(100, 1000);
    ASSERT_EQ(p.Pushes(2), 0u) << "sn 2 and 3 wait for the window";

    const size_t mark = p.out.size();
    ASSERT_EQ(p.Input(FromPeer({Ack(0, 1000, 2), Ack(1, 1000, 2), Push(0, 990)}, 50), 1003), KcpInputResult::Ok);
    ASSERT_EQ(p.out.size(), mark + 1) << "one datagram for the ack and both released segments";
    const std::vector<KcpHeader>& d = p.out.back().segments;
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].Cmd, static_cast<uint8_t>(KcpCommand::Ack));
    EXPECT_EQ(d[1].Sn, 2u);
    EXPECT_EQ(d[2].Sn, 3u);
    EXPECT_EQ(d[1].Ts, 1003u);
}

// However many segments one input acknowledges, its acks fill datagrams up to the MTU.
TEST(KcpFlush, AcksOfOneInputShareFullDatagrams) {
    struct Case {
        uint32_t pushes;
        size_t datagrams;
    };
    // 1400-byte MTU: 58 acks of 24 bytes fit in one datagram.
    for (const Case c : {Case{1, 1}, Case{20, 1}, Case{58, 1}, Case{59, 2}, Case{120, 3}}) {
        Probe p(KcpConfig::Fast());
        p.Update(1000);
        std::vector<KcpHeader> pushes;
        for (uint32_t sn = 0; sn < c.pushes; ++sn) pushes.push_back(Push(sn, 900));
        ASSERT_EQ(p.Input(FromPeer(pushes), 1003), KcpInputResult::Ok);
        EXPECT_EQ(p.out.size(), c.datagrams) << c.pushes << " pushes";
        size_t acks = 0;
        for (const Sent& s : p.out) acks += s.segments.size();
        EXPECT_EQ(acks, c.pushes);
    }
}

// A retransmission timeout that falls between two steps is served when Check says, by the
// Update made then, and not one step later.
TEST(KcpFlush, UpdateAtCheckTimeRunsADueRetransmission) {
    Probe p(KcpConfig::Fast());
    p.Update(1000);  // steps at 1000, 1010, ...
    p.Send(100, 1003);
    const uint32_t rto = p.kcp.Rto();
    uint32_t t = 1003;
    for (int wakes = 0; wakes < 1000 && p.Pushes(0) < 2; ++wakes) {
        t = p.kcp.Check(t) == t ? t + 1 : p.kcp.Check(t);
        p.Update(t);
    }
    ASSERT_EQ(p.Pushes(0), 2u);
    EXPECT_EQ(p.out.back().at, 1003 + rto);
    EXPECT_EQ(p.kcp.TimeoutResends(), 1u);
}

// Clock and input in one call: a step falling due and the answer to the input share datagrams.
TEST(KcpFlush, StepDueAtAnInputLeavesWithItsAck) {
    Probe p(KcpConfig::Fast());
    p.Update(1000);
    p.Send(100, 1000);
    const uint32_t due = 1000 + p.kcp.Rto();
    const size_t mark = p.out.size();
    ASSERT_EQ(p.Input(FromPeer({Push(0, 900)}, 20), due), KcpInputResult::Ok);
    ASSERT_EQ(p.out.size(), mark + 1);
    const std::vector<KcpHeader>& d = p.out.back().segments;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].Cmd, static_cast<uint8_t>(KcpCommand::Ack));
    EXPECT_EQ(d[1].Cmd, static_cast<uint8_t>(KcpCommand::Push));
    EXPECT_EQ(d[1].Sn, 0u);
}

}  // namespace
}  // namespace zorvan::engine
