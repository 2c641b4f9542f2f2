/*
 * Follows the KCP windows from the static NetSettings into freshly built UDPNet options, with the
 * Fast profile as the baseline for what stays and what comes back.
 */
#include "src/net/NetSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "src/net/UDPNet.h"

namespace zorvan {
namespace {

// Windows set once reach every UDPNet session configured afterwards; the rest of the profile stays.
TEST(NetSettingsKcpWindows, ReachNewUdpOptionsAndZeroRestoresTheDefault) {
    const engine::KcpConfig fast = engine::KcpConfig::Fast();
    EXPECT_EQ(UDPNet::Options().Kcp.SendWindow, fast.SendWindow);
    EXPECT_EQ(UDPNet::Options().Kcp.ReceiveWindow, fast.ReceiveWindow);

    NetSettings::SetKcpWindows(48, 512);
    const UDPNet::Options set;
    EXPECT_EQ(set.Kcp.SendWindow, 48u);
    EXPECT_EQ(set.Kcp.ReceiveWindow, 512u);
    EXPECT_EQ(set.Kcp.IntervalMs, fast.IntervalMs);
    EXPECT_EQ(set.Kcp.AckNoDelay, fast.AckNoDelay);

    EXPECT_THROW(NetSettings::SetKcpWindows(65536, 128), std::invalid_argument);
    EXPECT_THROW(NetSettings::SetKcpWindows(128, 70000), std::invalid_argument);
    EXPECT_EQ(NetSettings::KcpProfile().SendWindow, 48u) << "a refused call changes nothing";

    // Zero works for each window separately: after 48 and 512, the pair (0, 300) puts send back to
    // the Fast value while receive becomes 300.
    NetSettings::SetKcpWindows(0, 300);
    EXPECT_EQ(NetSettings::KcpProfile().SendWindow, fast.SendWindow);
    EXPECT_EQ(NetSettings::KcpProfile().ReceiveWindow, 300u);
    // The windows are static state, so this also keeps them from leaking into later tests.
    NetSettings::SetKcpWindows(0, 0);
    EXPECT_EQ(NetSettings::KcpProfile().ReceiveWindow, fast.ReceiveWindow);
}

}  // namespace
}  // namespace zorvan
