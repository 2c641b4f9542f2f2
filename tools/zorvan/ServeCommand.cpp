// zorvan serve DIR --port P [faults]: the update server over a folder until SIGINT or SIGTERM.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "tools/updateserver/UpdateServer.h"

namespace zorvan::tools {

namespace {

// Holds what the parser fills in. The delay and the two byte limits sit outside fault as plain
// numbers, and Serve carries them over into the rule.
struct ServeOptions {
    std::string root;
    int port = 0;
    uint64_t seed = 1;
    FaultRule fault;
    int64_t delayMs = 0;
    std::string tlsCert, tlsKey;
    uint64_t stallAfter = 0, dropAfter = 0;
};

// Runs the server from start to stop on the calling thread. cmd is needed beside the options to
// ask which of them were really given.
void Serve(const ServeOptions& o, CLI::App& cmd) {
    FaultRule rule = o.fault;
    rule.delay = std::chrono::milliseconds(o.delayMs);
    // The count tells an explicit 0 from an absent option: "--drop-after 0" sets the limit to 0,
    // while leaving it out keeps the rule's own default.
    if (cmd.count("--stall-after")) rule.stallAfterBytes = o.stallAfter;
    if (cmd.count("--drop-after")) rule.dropAfterBytes = o.dropAfter;

    // Signals wait here; the server threads start with them blocked.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Has to come before Start, because a new thread inherits the mask of the one that creates it.
    // A server thread with SIGINT unblocked could take the signal, and its default action would
    // end the process before Stop ran.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    // The narrowing loses nothing, as the option's check keeps the port within 0 to 65535.
    UpdateServer server(ServerOptions{o.root, static_cast<uint16_t>(o.port), o.seed, {rule}, o.tlsCert, o.tlsKey});
    server.Start();
    // Printed after Start, when a port picked for --port 0 is known. endl flushes, so a script
    // reading through a pipe sees the address at once.
    std::cout << "Serving " << server.Root().string() << " on " << server.BaseUrl() << "/" << std::endl;
    int signal = 0;
    // Sleeps until one of the two signals is pending and then returns normally, so the shutdown
    // runs as ordinary code and not inside a signal handler.
    sigwait(&stop, &signal);
    server.Stop();
    std::cout << "Stopped" << std::endl;
}

}  // namespace

void AddServeCommand(CLI::App& app) {
    auto o = std::make_shared<ServeOptions>();
    CLI::App* cmd = app.add_subcommand("serve", "Serve an update-server tree over HTTP (or HTTPS) on 127.0.0.1 until stopped");
    cmd->add_option("DIR", o->root, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    cmd->add_option("--port,-p", o->port, "TCP port; 0 picks a free one and prints it")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    cmd->add_option("--seed", o->seed, "Seed of the failure rate")->capture_default_str();
    auto* cert = cmd->add_option("--tls-cert", o->tlsCert, "Serve https with this PEM certificate (chain)")
                     ->check(CLI::ExistingFile);
    cmd->add_option("--tls-key", o->tlsKey, "PEM private key of --tls-cert")->check(CLI::ExistingFile)->needs(cert);
    // Together with needs(cert) above, this makes the two options valid only as a pair. The key is
    // looked up by name, so it must be registered first.
    cert->needs("--tls-key");
    const char* faults = "Faults";
    cmd->add_option("--fault-path", o->fault.pathPrefix, "Apply the faults only to paths starting with this")
        ->group(faults);
    cmd->add_option("--failure-rate", o->fault.failureRate, "Share of requests answered with --fail-status")
        ->check(CLI::Range(0.0, 1.0))
        ->group(faults);
    cmd->add_option("--fail-status", o->fault.failStatus, "Status of the failed share")
        ->capture_default_str()
        ->check(CLI::Range(100, 599))
        ->group(faults);
    cmd->add_option("--status", o->fault.status, "Answer every request with this status")
        ->check(CLI::Range(100, 599))
        ->group(faults);
    cmd->add_option("--delay-ms", o->delayMs, "Pause before each response (or at --stall-after)")
        ->check(CLI::NonNegativeNumber)
        ->group(faults);
    cmd->add_option("--stall-after", o->stallAfter, "Pause for --delay-ms after this many body bytes")->group(faults);
    cmd->add_option("--drop-after", o->dropAfter, "Reset the connection after this many body bytes")->group(faults);
    cmd->add_option("--length-excess", o->fault.lengthExcess, "Announce this many bytes more than sent")->group(faults);
    cmd->add_option("--corrupt", o->fault.corruptBytes, "Flip this many bytes of each file")->group(faults);
    cmd->add_option("--rate", o->fault.bytesPerSecond, "Send bodies at most this many bytes per second")->group(faults);
    // The callback copies the shared pointer, which keeps the options alive until parsing runs it;
    // cmd is owned by app.
    cmd->callback([o, cmd] { Serve(*o, *cmd); });
}

}  // namespace zorvan::tools
