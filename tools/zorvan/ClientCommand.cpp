// zorvan client --tcp HOST:PORT | --kcp HOST:PORT --conv N [--snd-wnd N --rcv-wnd N]: talks to a
// game server through the client's own TcpNet or UDPNet, sends the messages given (or stdin lines),
// prints what comes back.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/net/SocketThreads.h"
#include "src/net/FrameWriter.h"
#include "src/net/NetSettings.h"
#include "src/net/TcpNet.h"
#include "src/net/UDPNet.h"
#include "tools/zorvan/NetMessageText.h"

namespace zorvan::tools {

namespace {

using Clock = std::chrono::steady_clock;

struct ClientOptions {
    std::string tcp;
    std::string kcp;
    uint32_t conv = 1;
    std::string key;
    std::string iv;
    bool plain = false;
    double wait = 1.0;
    double connectTimeout = 5.0;
    bool verbose = false;
    // The defaults of this field and the two windows come from the engine, so the help shows the
    // engine's own values.
    int64_t idleSpinUs = engine::SocketThreads::DefaultIdleSpin.count();
    uint32_t sendWindow = engine::KcpConfig::Fast().SendWindow;
    uint32_t receiveWindow = engine::KcpConfig::Fast().ReceiveWindow;
    std::vector<std::string> messages;
};

struct Endpoint {
    std::string host;
    int port = 0;
};

Endpoint ParseEndpoint(const std::string& text) {
    // The last colon splits, so a host may hold colons itself: "::1:9000" gives host "::1" and
    // port 9000. An empty host (":80") or an empty port ("host:") is refused below.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw std::invalid_argument("\"" + text + "\" is not HOST:PORT");
    Endpoint out{text.substr(0, colon), 0};
    try {
        size_t used = 0;
        out.port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops quietly at the first non-digit: for "80x" it returns 80 with used at 2, while
        // the text has 3 characters. This throw is caught just below and reported as a port that
        // is not a number.
        if (used != text.size() - colon - 1) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
        throw std::invalid_argument("port of \"" + text + "\" is not a number");
    }
    return out;
}

// Lines of stdin, read on a thread of their own so the frame loop keeps running.
class StdinLines {
public:
    StdinLines() {
        reader = std::thread([this] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            }
            std::lock_guard lock(mutex);
            ended = true;
        });
    }
    // An interactive stdin may never end; the process exit takes the reader with it.
    ~StdinLines() { reader.detach(); }

    // False means only that no line is waiting now; whether more can come is for Ended to say.
    bool Next(std::string& line) {
        std::lock_guard lock(mutex);
        if (lines.empty()) return false;
        line = std::move(lines.front());
        lines.pop_front();
        return true;
    }
    bool Ended() {
        std::lock_guard lock(mutex);
        // Stays false until the queue is drained too, so the last lines are sent before RunClient
        // starts its final wait.
        return ended && lines.empty();
    }

private:
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
    std::thread reader;
};

// The whole engine log goes to stderr only with --verbose. Otherwise only errors during the
// session show (a payload that does not decrypt, say): the command tells in its own words how
// a connect failed or a session ended, with the cause taken from the log.
class ClientLog {
public:
    explicit ClientLog(bool verbose) : verbose(verbose) {
        // The sink holds this object's address, hence no copies, and the destructor puts the
        // earlier sink back.
        previous = engine::Log::SetSink([this](engine::LogLevel level, std::string_view text) { Write(level, text); });
    }
    ~ClientLog() { engine::Log::SetSink(std::move(previous)); }
    ClientLog(const ClientLog&) = delete;
    ClientLog& operator=(const ClientLog&) = delete;

    // While the session is up its errors are shown.
    void SetLive(bool on) { live = on; }

    // First line of the latest error, e.g. "connection refused: 127.0.0.1:9".
    std::string LastError() {
        std::lock_guard lock(mutex);
        return lastError;
    }

private:
    void Write(engine::LogLevel level, std::string_view text) {
        // An error passes this test even without --verbose. Before SetLive(true) it is then not
        // printed but still kept in lastError, which is how the cause of a failed connect reaches
        // FaultText.
        if (level < engine::LogLevel::Error && !verbose) return;
        // The text is a string_view and need not end in a zero byte, so its length is given to the
        // format.
        if (verbose || live)
            std::fprintf(stderr, "[%s] %.*s\n", engine::LogLevelName(level), static_cast<int>(text.size()),
                         text.data());
        if (level < engine::LogLevel::Error) return;
        std::lock_guard lock(mutex);
        // Without a newline, find returns npos and the whole text is kept.
        lastError = text.substr(0, text.find('\n'));
    }

    const bool verbose;
    std::atomic<bool> live{false};
    engine::Log::Sink previous;
    std::mutex mutex;
    std::string lastError;
};

// Ctrl-C or a termination request: the user closes the session.
std::atomic<bool> closeRequested{false};
// Only sets the flag, as little else is allowed in a signal handler. The frame loop in RunClient
// polls it and does the closing.
void OnCloseSignal(int) { closeRequested = true; }

// The verdict on a session that ended by a fault, in the user's words.
std::string FaultText(const std::string& reason, const std::string& lastError, const std::string& where) {
    if (reason == "connect failed" || reason == "connect setup failed")
        return lastError.empty() ? "cannot connect to " + where : "cannot connect: " + lastError;
    return "connection to " + where + " lost: " + (reason.empty() ? "unknown" : reason);
}

// What both clients offer the command.
struct Channel {
    // RunClient fills these with lambdas that capture its locals by reference, so a Channel must
    // not outlive that call.
    std::function<void(int32_t, const Bytes&)> send;
    std::function<std::string()> reason;
    std::function<void()> close;
};

// RunClient registers no handler for single message ids and installs this as the one for
// unregistered ids. endl flushes, so a reader on a pipe sees each message at once.
void PrintMessage(int msgId, const Bytes& data) {
    std::cout << "id=" << msgId << " length=" << data.size() << " " << PayloadText(data) << std::endl;
}

// Checks the input, connects, then runs frames until the wait is over, the user closes or the
// connection ends. The first two return normally; a disconnect throws the verdict.
void RunClient(const ClientOptions& o) {
    if (o.tcp.empty() == o.kcp.empty()) throw std::invalid_argument("give exactly one of --tcp and --kcp");
    // With --plain both key and IV must be absent, otherwise both must be present; a lone one is
    // refused either way.
    if (o.plain ? !(o.key.empty() && o.iv.empty()) : (o.key.empty() || o.iv.empty()))
        throw std::invalid_argument("give --key and --iv, or --plain");
    std::optional<CipherKeys> keys;
    if (!o.plain) {
        keys = CipherKeys::FromText(o.key, o.iv);
        NetSettings::SetKeys(o.key, o.iv);
    }
    std::vector<MessageSpec> pending;
    // Parsed before connecting, so a malformed message fails before anything reaches the server.
    // Lines of stdin are parsed only as they arrive.
    for (const std::string& m : o.messages) pending.push_back(ParseMessageSpec(m));
    const Endpoint endpoint = ParseEndpoint(o.tcp.empty() ? o.kcp : o.tcp);
    const std::string where = endpoint.host + ":" + std::to_string(endpoint.port);
    // Declared before the player and the connection so that it is destroyed after them and still
    // receives what they log while shutting down.
    ClientLog log(o.verbose);
    engine::SocketThreads::SetIdleSpin(std::chrono::microseconds(o.idleSpinUs));
    closeRequested = false;
    std::signal(SIGINT, OnCloseSignal);
    std::signal(SIGTERM, OnCloseSignal);

    engine::Player player;
    player.Start();
    engine::Node* host = engine::Node::Create("zorvan client");
    bool connected = false;
    bool disconnected = false;
    Channel channel;
    std::shared_ptr<TcpNet> tcp;
    std::shared_ptr<UDPNet> udp;
    // Points into keys, which must therefore stay unchanged while the channel is used; null with
    // --plain.
    const CipherKeys* key = keys ? &*keys : nullptr;
    if (!o.tcp.empty()) {
        TcpNet::Options options;
        // Fractions of a second survive: 2.5 becomes 2500 ms. This limit is applied to TCP only.
        options.ConnectTimeout = std::chrono::milliseconds(static_cast<int64_t>(o.connectTimeout * 1000));
        tcp = TcpNet::NewInstance(endpoint.host, endpoint.port, host, [&] { connected = true; }, options);
        tcp->needCode = !o.plain;
        tcp->SetUnregisteredHandler(PrintMessage);
        tcp->OnDisconnected([&] { disconnected = true; });
        channel = {[&](int32_t id, const Bytes& data) { tcp->SendDataToServer(FrameWriter::EncodeTcpFrame(id, data, key)); },
                   [&] { return tcp->DisconnectReason(); }, [&] { tcp->CloseAll(); }};
    } else {
        NetSettings::SetKcpWindows(o.sendWindow, o.receiveWindow);
        UDPNet::Options options;
        options.Conv = o.conv;
        udp = UDPNet::NewInstance(endpoint.host, endpoint.port, host, [&] { connected = true; }, options);
        udp->needCode = !o.plain;
        udp->SetUnregisteredHandler(PrintMessage);
        udp->OnDisconnected([&] { disconnected = true; });
        channel = {[&](int32_t id, const Bytes& data) {
                       const Bytes frame = FrameWriter::EncodeKcpFrame(id, data, key);
                       // Measured on the encoded frame, since that is what has to fit, not the
                       // bare payload. Too large a message throws out of RunClient and ends the
                       // session.
                       if (frame.size() > udp->MaxFrameSize())
                           throw std::invalid_argument("message " + std::to_string(id) + " makes a frame of " +
                                                       std::to_string(frame.size()) + " bytes; over KCP at most " +
                                                       std::to_string(udp->MaxFrameSize()));
                       udp->SendDataToServer(frame);
                   },
                   [&] { return udp->DisconnectReason(); }, [&] { udp->CloseAll(); }};
    }

    std::unique_ptr<StdinLines> input;
    // With messages on the command line input stays null, and the loop treats that like a stdin
    // that has already ended.
    if (o.messages.empty()) input = std::make_unique<StdinLines>();
    std::optional<Clock::time_point> doneAt;
    const auto wait = std::chrono::milliseconds(static_cast<int64_t>(o.wait * 1000));
    while (!disconnected && !closeRequested) {
        player.Frame();
        // disconnected is tested again because it may have changed since the loop condition was
        // read, and then nothing should be sent.
        if (connected && !disconnected) {
            log.SetLive(true);
            for (const MessageSpec& m : pending) channel.send(m.id, m.data);
            // Emptied so that later passes of the loop do not send the same messages again.
            pending.clear();
            std::string line;
            while (input && input->Next(line))
                if (!line.empty()) {
                    const MessageSpec m = ParseMessageSpec(line);
                    channel.send(m.id, m.data);
                }
            // Set once, when nothing is left to send. With --wait 1 the loop runs on for a second
            // to print replies; with 0 it ends in this same pass.
            if (!doneAt && (!input || input->Ended())) doneAt = Clock::now() + wait;
            if (doneAt && Clock::now() >= *doneAt) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Default handling returns before the close, so another Ctrl-C ends the process should closing
    // take long.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    log.SetLive(false);
    if (!disconnected) {
        channel.close();
        return;
    }
    // Reason and last error are both read before close is called, so that closing cannot alter
    // what is reported.
    const std::string reason = channel.reason();
    const std::string verdict = FaultText(reason, log.LastError(), where);
    std::cout << "disconnected: " << (reason.empty() ? "unknown" : reason) << std::endl;
    channel.close();
    throw std::runtime_error(verdict);
}

}  // namespace

void AddClientCommand(CLI::App& app) {
    // Shared with the callback, which runs during parsing, after this function has returned.
    auto o = std::make_shared<ClientOptions>();
    CLI::App* cmd = app.add_subcommand(
        "client", "Send messages to a game server over TCP or KCP and print every message that comes back");
    cmd->add_option("--tcp", o->tcp, "Server HOST:PORT over TCP");
    cmd->add_option("--kcp", o->kcp, "Server HOST:PORT over KCP (UDP)");
    cmd->add_option("--conv", o->conv, "KCP conversation id")->capture_default_str();
    cmd->add_option("--snd-wnd", o->sendWindow, "KCP send window in segments")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
    cmd->add_option("--rcv-wnd", o->receiveWindow, "KCP receive window in segments (below 128 counts as 128)")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
    cmd->add_option("--key", o->key, "DES key, 8 characters");
    cmd->add_option("--iv", o->iv, "DES IV, 8 characters");
    cmd->add_flag("--plain", o->plain, "Payloads are not encrypted");
    cmd->add_option("--wait", o->wait, "Seconds to keep listening after the last message")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--connect-timeout", o->connectTimeout, "Seconds a TCP connect may take")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    cmd->add_option("--idle-spin-us", o->idleSpinUs,
                    "Microseconds the socket thread polls after each completion before it sleeps")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cmd->add_flag("--verbose", o->verbose, "Mirror the client's log to stderr");
    cmd->add_option("MESSAGE", o->messages, "ID:TEXT, ID:hex:DIGITS or ID:@FILE; without any, lines of stdin");
    // CLI11 checks single values only; which options go together is checked in RunClient, whose
    // exceptions pass through here to the caller of parse.
    cmd->callback([o] { RunClient(*o); });
}

}  // namespace zorvan::tools
