/*
 * Plays a fixed series of messages to the game server over a TCP and a KCP client. Callbacks
 * record connections, count down replies or note a failure, while Tick acts on that state: it
 * sends the next step, checks the deadline and closes the channels. A step is complete when its
 * own text has come back the wanted number of times on each channel.
 */
#include "demo/logic/DemoNetwork.h"

#include <chrono>

#include <fmt/format.h>

#include "demo/server/GameServer.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "src/net/FrameWriter.h"
#include "src/net/TcpNet.h"
#include "src/net/UDPNet.h"

namespace zorvan::demo {

namespace {

const char* NameOf(bool tcp) { return tcp ? "TCP" : "KCP"; }

double Now() { return engine::Time::RealtimeSinceStartup(); }

}  // namespace

DemoNetwork::DemoNetwork(const GameServerConfig& config, double replySeconds)
    : replySeconds(replySeconds), keys(NetSettings::Keys()) {
    // The server only takes encrypted payloads; without keys every reply would be lost.
    if (!keys) {
        // Leaves steps empty and both clients null. The failed outcome makes Tick return before it
        // compares current with the empty list, which would otherwise look like a finished round.
        Fail("客户端没有设置 DES 密钥和 IV");
        return;
    }
    // KCP first: the server learns of a KCP client from its first message, and the TCP
    // broadcast must find it there.
    steps = {
        {Channel::Kcp, DemoMessage::Echo, "你好，服务器（KCP 回显）", 0, 1},
        {Channel::Tcp, DemoMessage::Echo, "你好，服务器（TCP 回显）", 1, 0},
        {Channel::Tcp, DemoMessage::Broadcast, "大家好（TCP 广播）", 1, 1},
        {Channel::Kcp, DemoMessage::Broadcast, "大家好（KCP 广播）", 1, 1},
    };
    // This first deadline covers connecting; Tick renews it with each step it sends.
    deadline = Now() + replySeconds;

    tcpHost = engine::Node::Create("DemoGame TCP");
    TcpNet::Options tcpOptions;
    // Connecting gets the same limit as a reply, converted to milliseconds: 5 seconds become 5000.
    tcpOptions.ConnectTimeout = std::chrono::milliseconds(static_cast<int64_t>(replySeconds * 1000));
    tcp = TcpNet::NewInstance(config.Host, config.TcpPort, tcpHost.Get(), [this] { tcpConnected = true; }, tcpOptions);
    tcp->OnDisconnected([this] { Fail("TCP 连接断开：" + tcp->DisconnectReason()); });

    kcpHost = engine::Node::Create("DemoGame KCP");
    UDPNet::Options kcpOptions;
    kcpOptions.Conv = config.KcpConv;
    udp = UDPNet::NewInstance(config.Host, config.KcpPort, kcpHost.Get(), [this] { kcpConnected = true; }, kcpOptions);
    udp->OnDisconnected([this] { Fail("KCP 连接断开：" + udp->DisconnectReason()); });

    // A handler receives only the bytes, so the id and the channel are fixed in the lambda for
    // OnMessage.
    for (const int32_t id : {DemoMessage::Echo, DemoMessage::Broadcast}) {
        tcp->RegistFunc(id, [this, id](const Bytes& data) { OnMessage(Channel::Tcp, id, data); });
        udp->RegisterFunc(id, [this, id](const Bytes& data) { OnMessage(Channel::Kcp, id, data); });
    }
}

DemoNetwork::~DemoNetwork() {
    CloseChannels();
    if (engine::Node* node = tcpHost.Get()) engine::Destroy(node);
    if (engine::Node* node = kcpHost.Get()) engine::Destroy(node);
}

void DemoNetwork::Tick() {
    // Channels close here rather than inside a handler or disconnect callback, which run
    // within the client's own pump.
    if (outcome == Outcome::Failed) {
        CloseChannels();
        return;
    }
    if (outcome == Outcome::Done) return;
    if (current == steps.size()) {
        CloseChannels();
        outcome = Outcome::Done;
        engine::Log::Info("[DemoGame] 联网演示完成：TCP 与 KCP 已关闭");
        return;
    }
    // Both channels must be up even for the first step, because later broadcasts are awaited on
    // both.
    if (!stepSent && tcpConnected && kcpConnected) {
        Send(steps[current]);
        stepSent = true;
        deadline = Now() + replySeconds;
        return;
    }
    // If stepSent is false here, a connection is missing, since otherwise the branch above would
    // have sent and returned. When both are missing, the text names TCP.
    if (Now() > deadline) {
        const std::string waitingFor =
            stepSent ? fmt::format("{0} 消息 {1} 的回复", NameOf(steps[current].channel == Channel::Tcp), steps[current].msgId)
                     : std::string(tcpConnected ? "KCP 连接" : "TCP 连接");
        Fail(fmt::format("游戏服务器 {0} 秒内没有应答（等待 {1}）", replySeconds, waitingFor));
    }
}

void DemoNetwork::Send(const Step& step) {
    const Bytes message(step.text.begin(), step.text.end());
    if (step.channel == Channel::Tcp) tcp->SendDataToServer(FrameWriter::EncodeTcpFrame(step.msgId, message, keys.get()));
    else udp->SendDataToServer(FrameWriter::EncodeKcpFrame(step.msgId, message, keys.get()));
}

// Logs every message first, including those that do not count towards the current step.
void DemoNetwork::OnMessage(Channel channel, int32_t msgId, const Bytes& data) {
    const std::string text(data.begin(), data.end());
    engine::Log::Info(fmt::format("[DemoGame] {0} 收到 {1}：{2}", NameOf(channel == Channel::Tcp), msgId,
                                  text.empty() ? "（空）" : text));
    if (outcome != Outcome::Running || !stepSent || current == steps.size()) return;
    Step& step = steps[current];
    // A reference, so the countdown changes the step itself. The TCP broadcast starts at 1 and 1;
    // its TCP copy makes that 0 and 1, and the KCP copy completes the step.
    int& wanted = channel == Channel::Tcp ? step.tcpWanted : step.kcpWanted;
    // Messages with another id or text, or beyond the wanted count, are ignored and do not fail
    // the round.
    if (msgId != step.msgId || text != step.text || wanted == 0) return;
    --wanted;
    if (step.tcpWanted == 0 && step.kcpWanted == 0) {
        ++current;
        // Clearing the flag leaves the next send to Tick, so nothing is sent from within a
        // handler.
        stepSent = false;
    }
}

// Keeps the first reason: a disconnect reported after a failure cannot replace it.
void DemoNetwork::Fail(std::string reason) {
    if (outcome != Outcome::Running) return;
    outcome = Outcome::Failed;
    error = std::move(reason);
}

// Tick calls this on every frame after a failure and the destructor calls it again, so only the
// first call passes the flag. The clients are null when the keys were missing.
void DemoNetwork::CloseChannels() {
    if (closed) return;
    closed = true;
    if (tcp) tcp->CloseAll();
    if (udp) udp->CloseAll();
}

}  // namespace zorvan::demo
