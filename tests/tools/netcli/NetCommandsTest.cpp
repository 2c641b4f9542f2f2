// `zorvan client` and `zorvan frames` as a user runs them: the real binary, stdin and stdout
// through files, the demo game server in this process.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "demo/server/GameServer.h"
#include "src/net/FrameWriter.h"
#include "tests/support/TempDir.h"

namespace zorvan {
namespace {

// Eight characters, the length the tool demands of a DES key; the "short key" case below expects
// three to be refused.
constexpr const char* Key = "k3y-8chr";
constexpr const char* Iv = "iv-8char";

struct CliRun {
    // Stays -1 for a run without a normal exit, so it cannot pass for success.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line tool through the shell with its streams tied to files in a temporary
// folder. Each run overwrites the files of the one before, so results are copied into a CliRun.
class NetCommands : public ::testing::Test {
protected:
    // Runs `PREFIX zorvan ARGS < stdin` and collects its exit status and output; `out` names
    // where standard output goes instead of a file.
    CliRun Zorvan(const std::string& args, const std::string& input = "", const std::string& out = "",
                  const std::string& prefix = "") {
        // Written even when input is empty: the tool then meets end of file at once instead of
        // waiting on the terminal of the test run.
        dir.Write("stdin", input);
        // The shell splits args into words, so one string can hold several options, while a
        // message containing a space would need its own quotes.
        const std::string command = prefix + std::string(ZORVAN_CLI) + " " + args + " < " + (dir / "stdin").string() +
                                    " > " + (out.empty() ? (dir / "stdout").string() : out) + " 2> " +
                                    (dir / "stderr").string();
        const int raw = std::system(command.c_str());
        CliRun run;
        // The exit code is meaningful only after a normal exit; a death by signal, or a failure of
        // system itself, becomes -1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // With a caller's own target the file may be missing or left from an earlier run, so
        // run.out stays empty.
        if (out.empty()) run.out = dir.Read("stdout");
        run.err = dir.Read("stderr");
        return run;
    }

    // Starts with a space so it can be appended straight to a command.
    static std::string Keys() { return std::string(" --key ") + Key + " --iv " + Iv; }

    test::TempDir dir;
};

std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\n";
    return out;
}

// Runs the same lines encrypted and plain, decodes the result, then encodes the decoded text
// again. The last step shows that the printed form loses nothing the frame bytes depend on.
TEST_F(NetCommands, FramesEncodeAndDecodeRoundTrip) {
    const std::string input = Lines({
        "7:hello world",
        "8:hex:00ff10",
        "id=10 flag=- text:",
        "id=3 flag=1 text:packed packed packed packed",
        "id=4 flag=7 hex:07aabb",
        "id=6 flag=raw hex:01aabb",
        "# comments and blank lines are skipped",
        "",
        "-5:",
    });
    for (const std::string& keys : {Keys(), std::string(" --plain")}) {
        SCOPED_TRACE(keys);
        const CliRun encoded = Zorvan("frames encode" + keys, input);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        const CliRun decoded = Zorvan("frames decode" + keys, encoded.out);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        std::istringstream lines(decoded.out);
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        // Nine input lines less the comment and the blank one.
        ASSERT_EQ(got.size(), 7u) << decoded.out;
        EXPECT_EQ(got[0].substr(0, 5), "id=7 ");
        EXPECT_NE(got[0].find("flag=0 text:hello world"), std::string::npos) << got[0];
        EXPECT_NE(got[1].find("flag=0 hex:00ff10"), std::string::npos) << got[1];
        // Compared whole, since 4, the smallest length a frame may have, is expected with and
        // without keys. The checks on the other lines leave the length out.
        EXPECT_EQ(got[2], "id=10 length=4 flag=- text:");
        EXPECT_NE(got[3].find("flag=1 text:packed packed packed packed"), std::string::npos) << got[3];
        EXPECT_NE(got[4].find("flag=7 hex:07aabb"), std::string::npos) << got[4];
        // A flag-1 body that is not gzip is a message of its own, shown whole.
        EXPECT_NE(got[5].find("flag=raw hex:01aabb"), std::string::npos) << got[5];
        EXPECT_EQ(got[6].substr(0, 6), "id=-5 ");
        // Decode's own lines encode back to the same bytes.
        const CliRun again = Zorvan("frames encode" + keys, decoded.out);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, encoded.out);
    }
}

// A good frame precedes each broken one, so the reported offset has to be the start of the faulty
// frame and not simply 0.
TEST_F(NetCommands, FramesDecodeNamesTheFaultAndItsOffset) {
    const CipherKeys keys = CipherKeys::FromText(Key, Iv);
    const Bytes good = FrameWriter::EncodeTcpFrame(1, Bytes{'o', 'k'}, &keys);
    const std::string head(good.begin(), good.end());
    Bytes tampered = FrameWriter::EncodeTcpFrame(2, Bytes{'x', 'y', 'z'}, &keys);
    // Changing the last byte garbles the final cipher block while the length stays right, so the
    // frame is read in full and fails only at decryption.
    tampered.back() ^= 0x21;
    const std::string at = std::to_string(good.size());
    // Lengths are little-endian 32-bit numbers: 03 00 00 00 is 3, ff ff ff ff is -1, and 10 00 00
    // 00 announces 16 bytes of which 2 follow. The explicit sizes keep the zero bytes, at which a
    // plain C string would end.
    struct Case {
        const char* name;
        std::string stream;
        std::string args;
        std::string error;
    } cases[] = {
        {"length 3", head + std::string("\x03\0\0\0\x01\0\0\0", 8), Keys(),
         "frame at byte " + at + ": length 3 is outside 4..3145724"},
        {"negative length", head + std::string("\xff\xff\xff\xff", 4), Keys(),
         "frame at byte " + at + ": length -1 is outside 4..3145724"},
        {"truncated", head + std::string("\x10\0\0\0\x01\0", 6), Keys(),
         "stream ends inside a frame at byte " + at + " (6 bytes of it present)"},
        {"bad padding", head + std::string(tampered.begin(), tampered.end()), Keys(),
         "frame at byte " + at + ": payload did not decrypt"},
        {"no keys", head, "", "give --key and --iv, or --plain"},
        {"short key", head, " --key abc --iv " + std::string(Iv), "DES key must be 8 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Zorvan("frames decode" + c.args, c.stream);
        EXPECT_NE(run.status, 0);
        // The exit status alone would accept any failure; the text ties it to the intended cause.
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    const CliRun garbage = Zorvan("frames encode" + Keys(), "not a frame line\n");
    EXPECT_NE(garbage.status, 0);
    EXPECT_NE(garbage.err.find("line 1:"), std::string::npos) << garbage.err;
    // Output that cannot be written is a failure, not a quiet success.
    for (const char* command : {"frames encode", "frames decode"}) {
        SCOPED_TRACE(command);
        // Linux fails writes to /dev/full with "no space left". Each command gets input it
        // accepts, so the output is the one thing that can go wrong.
        const CliRun full = Zorvan(std::string(command) + Keys(),
                                   std::string(command) == "frames encode" ? "1:hello\n" : head, "/dev/full");
        EXPECT_NE(full.status, 0);
        EXPECT_NE(full.err.find("cannot write stdout"), std::string::npos) << full.err;
    }
}

// Adds a demo server in the test process, using the same key and IV as the command line, so that
// messages decrypt on both sides.
class ClientCommand : public NetCommands {
protected:
    void SetUp() override {
        demo::GameServerOptions options;
        options.Key = Key;
        options.Iv = Iv;
        server = std::make_unique<demo::GameServer>(options);
        server->Start();
    }

    // Asks the running server for its port, so it can be used only after SetUp.
    std::string Tcp() const { return " --tcp 127.0.0.1:" + std::to_string(server->TcpPort()); }
    std::string Kcp() const { return " --kcp 127.0.0.1:" + std::to_string(server->UdpPort()) + " --conv 1"; }

    std::unique_ptr<demo::GameServer> server;
};

TEST_F(ClientCommand, SendsArgumentsAndStdinLinesAndPrintsReplies) {
    // The zero byte in the middle shows that file payloads are taken by length; the explicit 4
    // keeps it in the string.
    const std::string file = dir.Write("payload.bin", std::string("\x01\x02\x00\x03", 4)).string();
    for (const std::string& channel : {Tcp(), Kcp()}) {
        SCOPED_TRACE(channel);
        const CliRun args = Zorvan("client" + channel + Keys() + " --wait 2 1:hello 2:to-all 1:@" + file);
        ASSERT_EQ(args.status, 0) << args.err;
        EXPECT_EQ(args.err, "") << "a clean run has nothing to report";
        EXPECT_NE(args.out.find("id=1 length=5 text:hello\n"), std::string::npos) << args.out;
        EXPECT_NE(args.out.find("id=2 length=6 text:to-all\n"), std::string::npos) << args.out;
        EXPECT_NE(args.out.find("id=1 length=4 hex:01020003\n"), std::string::npos) << args.out;

        // The socket thread sleeping at once instead of polling changes nothing but latency.
        const CliRun lines =
            Zorvan("client" + channel + Keys() + " --wait 2 --idle-spin-us 0", "1:from stdin\n\n1:hex:cafe\n");
        ASSERT_EQ(lines.status, 0) << lines.err;
        EXPECT_NE(lines.out.find("id=1 length=10 text:from stdin\n"), std::string::npos) << lines.out;
        // The length counts decoded bytes: cafe is four digits but 2 bytes. The blank line before
        // it in the input sends nothing and does no harm.
        EXPECT_NE(lines.out.find("id=1 length=2 hex:cafe\n"), std::string::npos) << lines.out;
    }
}

// A session the server ends is a fault: the exit status says so, and the text says what
// happened.
TEST_F(ClientCommand, ServerThatHangsUpEndsTheRunWithAFault) {
    // Dropped once the message is in and its echo on the way, however slowly the client started.
    std::thread dropper([&] {
        // Polls for up to 30 seconds (3000 times 10 ms), then goes on regardless, so the thread
        // always ends and can be joined.
        for (int i = 0; i < 3000 && server->Stats().MessagesReceived == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Gives the echo time to reach the client, whose output is checked for it below.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        server->DropTcpClients();
    });
    // The wait is far longer than the drop takes, so the hang-up and not the end of the wait
    // should finish the run.
    const CliRun run = Zorvan("client" + Tcp() + Keys() + " --wait 30 1:before");
    // Must come before the test returns: destroying a thread that is still joinable terminates the
    // process.
    dropper.join();
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("id=1 length=6 text:before\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("disconnected: remote closed"), std::string::npos) << run.out;
    // Equality, not a search: the fault is the only thing allowed on standard error.
    EXPECT_EQ(run.err, "zorvan: connection to 127.0.0.1:" + std::to_string(server->TcpPort()) +
                           " lost: remote closed\n");
}

// Accepts one connection and writes bytes that are no frame at once.
class GarbageServer {
public:
    // Leaves the port at 0 so the system picks a free one, and getsockname reads it back.
    // Listening starts before the thread does, so a client can connect even if accept has not been
    // reached yet.
    GarbageServer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen");
        port = ntohs(address.sin_port);
        thread = std::thread([this] {
            const int peer = ::accept(listener, nullptr, nullptr);
            if (peer < 0) return;
            // Read as a little-endian length, the letters HTTP give 1347703880, far beyond the
            // 3145724 that frames decode accepts. The write leaves out the terminating zero.
            const char garbage[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
            (void)!::write(peer, garbage, sizeof garbage - 1);
            char sink[256];
            // Reads on until the client closes. Closing first could look like a hang-up, and the
            // client has to end the session because of the bytes it got.
            while (::read(peer, sink, sizeof sink) > 0) {
            }
            ::close(peer);
        });
    }
    // The shutdown wakes an accept still waiting for a client, which then returns an error and
    // ends the thread. The descriptor is closed after the join, so the thread cannot use a number
    // that has been handed out again.
    ~GarbageServer() {
        ::shutdown(listener, SHUT_RDWR);
        thread.join();
        ::close(listener);
    }
    int port = 0;

private:
    int listener = -1;
    std::thread thread;
};

TEST_F(ClientCommand, FaultsSayWhatHappened) {
    GarbageServer garbage;
    const CliRun noFrames = Zorvan("client --tcp 127.0.0.1:" + std::to_string(garbage.port) + Keys() + " --wait 3 1:x");
    EXPECT_NE(noFrames.status, 0);
    EXPECT_NE(noFrames.out.find("disconnected: invalid frame or decrypt failed"), std::string::npos) << noFrames.out;
    EXPECT_NE(noFrames.err.find("zorvan: connection to 127.0.0.1:" + std::to_string(garbage.port) +
                                " lost: invalid frame or decrypt failed\n"),
              std::string::npos)
        << noFrames.err;
    // The connection did succeed, so the fault must not read as a failure to connect.
    EXPECT_EQ(noFrames.err.find("cannot connect"), std::string::npos) << noFrames.err;

    // A KCP payload that does not decrypt arrives empty, and the error says why.
    std::thread spoiler([&] {
        // Waits up to 5 seconds for a first message, so that the server has heard from a KCP
        // client it can send to.
        for (int i = 0; i < 500 && server->Stats().MessagesReceived == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Five bytes cannot be DES ciphertext, which comes in blocks of 8.
        server->SendRawToKcpClients(NetFrame::BuildFrame(7, Bytes{1, 2, 3, 4, 5}));
    });
    const CliRun undecryptable = Zorvan("client" + Kcp() + Keys() + " --wait 3 1:x");
    spoiler.join();
    // Unlike the bad bytes over TCP above, this does not end the session: the message is printed
    // with length 0, the error is logged and the run succeeds.
    EXPECT_EQ(undecryptable.status, 0) << undecryptable.err;
    EXPECT_NE(undecryptable.out.find("id=7 length=0 text:\n"), std::string::npos) << undecryptable.out;
    EXPECT_EQ(undecryptable.err,
              "[error] decrypt failed: DES ciphertext must be a non-empty multiple of 8 bytes, got 5\n");

    // Saved while the server runs; after Stop nothing listens there, and the same port serves as
    // the refused address.
    const std::string tcpPort = std::to_string(server->TcpPort());
    server->Stop();
    // The cause stands alone: no time-out text for a refusal, no log lines of the close.
    struct Case {
        // The reason makes up the whole of standard output and the error the whole of standard
        // error, apart from fixed prefixes.
        std::string args;
        std::string reason;
        std::string error;
    } cases[] = {
        {"--tcp 127.0.0.1:" + tcpPort, "connect failed", "cannot connect: connection refused: 127.0.0.1:" + tcpPort},
        {"--tcp 127.0.0.1:70000", "connect setup failed", "cannot connect: port out of range: 127.0.0.1:70000"},
        {"--tcp no..such.host:4000", "connect setup failed", "cannot connect: host not found: no..such.host:4000"},
        {"--kcp 127.0.0.1:70000 --conv 1", "connect setup failed", "cannot connect: port out of range: 70000"},
        {"--kcp no..such.host:4000 --conv 1", "connect setup failed",
         "cannot connect: host not found: no..such.host:4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = Zorvan("client " + c.args + Keys() + " 1:x");
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "disconnected: " + c.reason + "\n");
        EXPECT_EQ(run.err, "zorvan: " + c.error + "\n");
    }
    // --verbose shows the client's own log as well.
    const CliRun verbose = Zorvan("client --tcp 127.0.0.1:" + tcpPort + Keys() + " --verbose 1:x");
    // The log speaks of a time-out even though the port refused. The exact comparisons above show
    // that such lines stay out of a run without --verbose.
    EXPECT_NE(verbose.err.find("连接超时，服务器没有响应！"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("[warning] network disconnected: connect failed"), std::string::npos) << verbose.err;
}

// One run with unusual but valid windows must still deliver its echo; then values just outside the
// range and a non-number are refused.
TEST_F(ClientCommand, KcpWindowsAreSettableWithinRange) {
    const CliRun narrow = Zorvan("client" + Kcp() + Keys() + " --snd-wnd 4 --rcv-wnd 256 --wait 0.5 1:windows");
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_NE(narrow.out.find("id=1 length=7 text:windows\n"), std::string::npos) << narrow.out;
    // 65536 is one more than 16 bits can hold, and 0 would leave no room for a single segment.
    for (const char* bad : {" --snd-wnd 0", " --snd-wnd 65536", " --rcv-wnd 0", " --rcv-wnd x"}) {
        const CliRun refused = Zorvan("client" + Kcp() + Keys() + bad + " 1:x");
        EXPECT_NE(refused.status, 0) << bad;
        EXPECT_NE(refused.err.find("wnd"), std::string::npos) << bad << ": " << refused.err;
    }
}

TEST_F(ClientCommand, UsageErrorsExitNonZero) {
    const CliRun usage = Zorvan("client --tcp 127.0.0.1" + Keys() + " 1:x");
    EXPECT_NE(usage.status, 0);
    EXPECT_NE(usage.err.find("is not HOST:PORT"), std::string::npos) << usage.err;
    // A negative spin time is refused, while 0 is valid and used in the stdin test above.
    EXPECT_NE(Zorvan("client" + Tcp() + Keys() + " --idle-spin-us -5 1:x").status, 0);
    // Larger than one KCP message: refused by name, not a broken channel.
    const std::string big = dir.Write("big.bin", std::string(200000, 'x')).string();
    // The 200000 bytes become 200008 in 8-byte cipher blocks, and the length and id fields add 4
    // bytes each, which makes 200016.
    const CliRun oversize = Zorvan("client" + Kcp() + Keys() + " 1:@" + big);
    EXPECT_NE(oversize.status, 0);
    EXPECT_NE(oversize.err.find("makes a frame of 200016 bytes; over KCP at most 174752"), std::string::npos)
        << oversize.err;
}

// Interrupting the client is the user closing it: a clean end. The interrupt is sent once the
// echo is on its output, so a slow start on a loaded machine cannot meet the default handler.
TEST_F(ClientCommand, InterruptIsAnOrderlyClose) {
    for (const std::string& channel : {Tcp(), Kcp()}) {
        SCOPED_TRACE(channel);
        // Creates the file before the polling below reads it, and clears the echo of the previous
        // channel, which would otherwise end the wait at once.
        dir.Write("stdout", "");
        // With exec the shell is replaced by the client, so the pid from fork is the client's own
        // and the signal goes to it, not to a shell in between.
        const std::string command = "exec " + std::string(ZORVAN_CLI) + " client" + channel + Keys() +
                                    " --wait 60 1:hello < /dev/null > " + (dir / "stdout").string() + " 2> " +
                                    (dir / "stderr").string();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The server's threads do not exist in the child, so it does nothing but exec, with a
        // command built before the fork. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string echo = "id=1 length=5 text:hello\n";
        // Half of the client's 60 second wait, so the client should still be running when the
        // signal is sent. If the echo never comes, the signal goes out anyway and the output check
        // below fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (dir.Read("stdout").find(echo) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, SIGINT);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        // WIFEXITED is the point here: the default action for SIGINT would end the process by
        // signal, without an exit code.
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "status " << raw << ": " << dir.Read("stderr");
        EXPECT_NE(dir.Read("stdout").find(echo), std::string::npos) << dir.Read("stdout");
        EXPECT_EQ(dir.Read("stderr"), "");
    }
}

}  // namespace
}  // namespace zorvan
