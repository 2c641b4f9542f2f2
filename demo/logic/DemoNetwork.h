#pragma once
// The demo game's round with its game server: an echo and a broadcast on each channel, one
// step at a time, every message logged on the main thread as it arrives; then both channels
// close. A step the server does not answer in time, or a lost connection, ends the round
// with the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/config/GameServerConfig.h"
#include "engine/core/Object.h"
#include "src/net/FrameFormat.h"
#include "src/net/NetSettings.h"

namespace zorvan {
class TcpNet;
class UDPNet;
namespace engine {
class Node;
}
}  // namespace zorvan

namespace zorvan::demo {

class DemoNetwork {
public:
    enum class Outcome { Running, Done, Failed };

    // Starts connecting both channels; the keys are the client's NetSettings.
    DemoNetwork(const GameServerConfig& config, double replySeconds);
    // Closes whatever is still open; no callback reaches this object afterwards.
    ~DemoNetwork();
    DemoNetwork(const DemoNetwork&) = delete;
    DemoNetwork& operator=(const DemoNetwork&) = delete;

    // Main thread, once a frame: sends the next step, closes when done, enforces the time limit.
    void Tick();
    Outcome State() const { return outcome; }
    // Why the round failed.
    const std::string& Error() const { return error; }

private:
    enum class Channel { Tcp, Kcp };
    struct Step {
        Channel channel;
        int32_t msgId;
        std::string text;
        // Replies still awaited on TCP and on KCP.
        int tcpWanted;
        int kcpWanted;
    };

    void OnMessage(Channel channel, int32_t msgId, const Bytes& data);
    void Send(const Step& step);
    void Fail(std::string reason);
    void CloseChannels();

    const double replySeconds;
    std::shared_ptr<const CipherKeys> keys;
    engine::Ref<engine::Node> tcpHost;
    engine::Ref<engine::Node> kcpHost;
    std::shared_ptr<TcpNet> tcp;
    std::shared_ptr<UDPNet> udp;
    std::vector<Step> steps;
    size_t current = 0;
    bool tcpConnected = false;
    bool kcpConnected = false;
    bool stepSent = false;
    bool closed = false;
    double deadline = 0;
    Outcome outcome = Outcome::Running;
    std::string error;
};

}  // namespace zorvan::demo
