#pragma once
// A player on a manual clock, the demo game server on loopback and a host node for the
// client's Updater. Socket threads run in real time, so waits pump frames (without moving
// the clock) until a condition holds or a real-time limit passes.
#include <chrono>
#include <thread>

#include "demo/server/GameServer.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "src/net/NetSettings.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan::test {

inline constexpr const char* DemoKey = "k3y-8chr";
inline constexpr const char* DemoIv = "iv-8char";

class NetFixture : public PlayerFixture {
protected:
    void SetUp() override {
        NetSettings::SetKeys(DemoKey, DemoIv);
        demo::GameServerOptions options;
        options.Key = DemoKey;
        options.Iv = DemoIv;
        server = std::make_unique<demo::GameServer>(options);
        server->Start();
        StartPlayer();
        host = engine::Node::Create("net");
    }

    void TearDown() override {
        server.reset();
        NetSettings::ClearKeys();
        PlayerFixture::TearDown();
    }

    // Frames without advancing the clock until pred holds; false after the real-time limit.
    template <typename F>
    bool PumpUntil(F&& pred, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            Step(1, 0);
            if (pred()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Frames for a real-time span (to show that nothing happens).
    void PumpFor(std::chrono::milliseconds span) {
        PumpUntil([] { return false; }, span);
    }

    std::unique_ptr<demo::GameServer> server;
    engine::Node* host = nullptr;
    engine::LogCapture log;
};

}  // namespace zorvan::test
