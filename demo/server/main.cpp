// The demo game server as a program: listens until interrupted.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <thread>

#include "demo/server/GameServer.h"

namespace {
// A signal handler may portably write little more than a volatile sig_atomic_t, so OnSignal just
// sets this flag and the loop in main polls it every 100 ms.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    zorvan::demo::GameServerOptions options;
    CLI::App app{"Demo game server: TCP and KCP on one host, echo (id 1), broadcast (id 2), heartbeats (id 10)"};
    app.add_option("--host", options.Host, "Address to listen on")->capture_default_str();
    app.add_option("--tcp-port", options.TcpPort, "TCP port, 0 for any")->capture_default_str();
    app.add_option("--udp-port", options.UdpPort, "UDP (KCP) port, 0 for any")->capture_default_str();
    app.add_option("--key", options.Key, "DES key, 8 characters; none for clear payloads");
    app.add_option("--iv", options.Iv, "DES IV, 8 characters");
    app.add_option("--conv", options.KcpConv, "KCP conversation id")->capture_default_str();
    // Returns from main here on --help or a bad argument, before any socket is opened.
    CLI11_PARSE(app, argc, argv);

    try {
        zorvan::demo::GameServer server(options);
        server.Start();
        // The ports are asked of the server because the options may hold 0, meaning any port.
        std::printf("game server on %s tcp %u udp %u\n", options.Host.c_str(), server.TcpPort(), server.UdpPort());
        // Flushed so that a program reading through a pipe gets the line at once; output to a pipe
        // is usually buffered in blocks.
        std::fflush(stdout);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
