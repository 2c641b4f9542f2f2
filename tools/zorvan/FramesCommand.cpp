// zorvan frames decode|encode: a byte stream of game-server frames on stdin to one line per
// frame on stdout, and back.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "src/net/FrameReader.h"
#include "src/net/FrameWriter.h"
#include "src/net/PayloadCipher.h"
#include "tools/zorvan/NetMessageText.h"

namespace zorvan::tools {

namespace {

// Filled by the command line for both subcommands; gzip stays false for decode, which has no such
// option.
struct FramesOptions {
    std::string key;
    std::string iv;
    bool plain = false;
    bool gzip = false;
};

// Keys from --key/--iv, or none with --plain; anything else is a usage error.
std::optional<CipherKeys> KeysOf(const FramesOptions& o) {
    // A key beside --plain is refused rather than ignored, so a contradictory command line never
    // runs with a guess at what was meant.
    if (o.plain) {
        if (!o.key.empty() || !o.iv.empty()) throw std::invalid_argument("--plain takes no --key or --iv");
        return std::nullopt;
    }
    if (o.key.empty() || o.iv.empty()) throw std::invalid_argument("give --key and --iv, or --plain");
    return CipherKeys::FromText(o.key, o.iv);
}

// Prints one line per frame from two calls: OnFrame keeps the frame's header details and Deliver
// joins them to the record. The line is right only if OnFrame comes before Deliver for the same
// frame, since current holds just the latest one.
class PrintingSink final : public FrameSink {
public:
    size_t base = 0;  // stream offset of the buffer start

    void OnFrame(const FrameInfo& info) override { current = info; }
    void Deliver(ReceiveData* record) override {
        // raw wins over the number, and a negative flag prints as "-". EncodeLine reads these same
        // three forms back, so a change here needs one there.
        const std::string flag = current.raw ? "raw" : current.flag < 0 ? "-" : std::to_string(current.flag);
        std::cout << "id=" << record->MsgId << " length=" << current.length << " flag=" << flag << " "
                  << PayloadText(record->data) << "\n";
        // Given back last, because the line above still reads the record's id and data.
        record->Return();
    }

private:
    FrameInfo current;
};

// Reads stdin in chunks into one fixed buffer and lets ReadBuffer report the complete frames to
// the sink. A frame cut off by the end of a chunk stays as held bytes, and the next read is
// appended behind them. This counts on ReadBuffer leaving those bytes at the start of the buffer.
void Decode(const FramesOptions& o) {
    const std::optional<CipherKeys> keys = KeysOf(o);
    PayloadOptions payload;
    payload.needCode = keys.has_value();
    // Points into the local optional, so keys has to live as long as the loop uses payload.
    payload.keys = keys ? &*keys : nullptr;
    Bytes buffer(NetFrame::ReceiveBufferSize);
    PrintingSink sink;
    size_t held = 0;
    for (;;) {
        const size_t n = std::fread(buffer.data() + held, 1, buffer.size() - held, stdin);
        if (n == 0) break;
        FrameScan scan = ReadBuffer(buffer, static_cast<int64_t>(held + n), payload, sink);
        if (!scan.ok) {
            // Frames printed before the bad one reach stdout before the error is raised.
            std::cout.flush();
            // The scan counts from the start of the buffer; adding base turns that into a position
            // in the whole stream. With base 96 and a scan offset of 10, the error names byte 106.
            scan.offset += sink.base;
            throw std::runtime_error(scan.Describe());
        }
        // Moves base past the bytes that were consumed. With 10 held, 90 read and 4 remaining,
        // base grows by 96 and held becomes 4.
        sink.base += held + n - static_cast<size_t>(scan.remain);
        held = static_cast<size_t>(scan.remain);
    }
    std::cout.flush();
    if (!std::cout) throw std::runtime_error("cannot write stdout");
    // fread returns 0 at the end of input and on an error alike. This test comes before the one on
    // held, so a failed read is not reported as a stream that ends inside a frame.
    if (std::ferror(stdin)) throw std::runtime_error("cannot read stdin");
    if (held > 0)
        throw std::runtime_error("stream ends inside a frame at byte " + std::to_string(sink.base) + " (" +
                                 std::to_string(held) + " bytes of it present)");
}

// One frame from a decode line ("id=7 length=13 flag=0 text:hello") or from "ID:TEXT".
Bytes EncodeLine(const std::string& line, const CipherKeys* keys, bool gzip) {
    // The ID:TEXT form has no place for a flag, so --gzip alone decides about compression here.
    if (line.rfind("id=", 0) != 0) {
        const MessageSpec message = ParseMessageSpec(line);
        return FrameWriter::EncodeTcpFrame(
            message.id, message.data, keys,
            gzip ? FrameWriter::BodyCompression::Always : FrameWriter::BodyCompression::Never);
    }
    // text: is looked for first, so "id=7 text:a hex:b" keeps "a hex:b" as its text. A hex payload
    // holds no " text:" of its own, so trying hex: second is enough.
    size_t payloadAt = line.find(" text:");
    if (payloadAt == std::string::npos) payloadAt = line.find(" hex:");
    if (payloadAt == std::string::npos) throw std::invalid_argument("no text: or hex: payload");
    const Bytes data = ParsePayloadText(line.substr(payloadAt + 1));
    std::istringstream fields(line.substr(0, payloadAt));
    std::optional<int32_t> id;
    std::string flag;
    for (std::string field; fields >> field;) {
        // length= is accepted but its value is not used, so a decoded line can have its payload
        // edited without correcting the length.
        if (field.rfind("id=", 0) == 0) id = ParseMessageId(field.substr(3));
        else if (field.rfind("flag=", 0) == 0) flag = field.substr(5);
        else if (field.rfind("length=", 0) != 0) throw std::invalid_argument("unknown field \"" + field + "\"");
    }
    if (!id) throw std::invalid_argument("no id=");
    // "-" stands for a frame with an empty body, built directly and without the cipher even when
    // keys are given.
    if (flag == "-") {
        if (!data.empty()) throw std::invalid_argument("flag=- is for empty payloads");
        return NetFrame::BuildFrame(*id, {});
    }
    if (flag.empty() || flag == "0" || flag == "1") {
        // A flag in the line overrides --gzip: flag=0 stays uncompressed with the option set, and
        // only a line without a flag follows it.
        const bool compress = flag.empty() ? gzip : flag == "1";
        return FrameWriter::EncodeTcpFrame(
            *id, data, keys, compress ? FrameWriter::BodyCompression::Always : FrameWriter::BodyCompression::Never);
    }
    // Any other flag, or raw (a flag-1 body that is not gzip): the payload is the whole body,
    // flag byte included, as decode shows it.
    return NetFrame::BuildFrame(*id, keys ? PayloadCipher::Encrypt(data, *keys) : data);
}

void Encode(const FramesOptions& o) {
    const std::optional<CipherKeys> keys = KeysOf(o);
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        // Skipped lines still advance number, so errors name the line as an editor counts it.
        if (line.empty() || line[0] == '#') continue;
        Bytes frame;
        try {
            frame = EncodeLine(line, keys ? &*keys : nullptr, o.gzip);
        } catch (const std::exception& e) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
        }
        // A short write only leaves the loop; the ferror test below turns it into the error
        // message.
        if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size()) break;
    }
    // Flushing brings out write errors that buffering had put off until now.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw std::runtime_error("cannot write stdout");
    // bad() is set by a real read failure, not by the ordinary end of input that stops getline.
    if (std::cin.bad()) throw std::runtime_error("cannot read stdin");
}

void AddKeyOptions(CLI::App* cmd, FramesOptions& o) {
    cmd->add_option("--key", o.key, "DES key, 8 characters");
    cmd->add_option("--iv", o.iv, "DES IV, 8 characters");
    cmd->add_flag("--plain", o.plain, "Payloads are not encrypted");
}

}  // namespace

// The parser writes into the options and runs the callbacks during app.parse, after this function
// has returned. The callbacks share ownership of the options to keep them alive until then.
void AddFramesCommand(CLI::App& app) {
    auto o = std::make_shared<FramesOptions>();
    CLI::App* frames = app.add_subcommand("frames", "Game-server frames: byte stream to lines and back");
    frames->require_subcommand(1);
    CLI::App* decode = frames->add_subcommand(
        "decode", "Frames on stdin to lines \"id=N length=L flag=F text:...|hex:...\" on stdout; flag=raw is a "
                  "flag-1 body that is not gzip, shown whole as the client delivers it");
    AddKeyOptions(decode, *o);
    decode->callback([o] { Decode(*o); });
    CLI::App* encode = frames->add_subcommand(
        "encode", "Lines (as decode prints them, or ID:TEXT, ID:hex:DIGITS, ID:@FILE) on stdin to frames on stdout");
    AddKeyOptions(encode, *o);
    encode->add_flag("--gzip", o->gzip, "Compress bodies of lines that give no flag");
    encode->callback([o] { Encode(*o); });
}

}  // namespace zorvan::tools
