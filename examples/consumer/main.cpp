// Uses a few libraries of an installed Zorvan the way game code does; exits non-zero when
// anything comes back other than expected.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/codec/Md5.h"
#include "src/hotupdate/AssetBundleUpdate.h"
#include "src/net/FrameReader.h"
#include "src/net/FrameWriter.h"
#include "src/tween/UIEase.h"

namespace {

// Counted instead of stopping at the first failure, so one run reports every check that went
// wrong.
int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

// Keeps the last message a frame read delivers.
struct LastMessage : zorvan::FrameSink {
    int32_t msgId = 0;
    std::string text;
    void Deliver(zorvan::ReceiveData* record) override {
        msgId = record->MsgId;
        // The bytes are copied out before Return hands the record back, so the text outlives the
        // read.
        text.assign(record->data.begin(), record->data.end());
        record->Return();
    }
};

}  // namespace

int main() {
    zorvan::UpdateManifestPtr manifest;
    std::string error;
    const bool read = zorvan::AssetBundleUpdate::TryDeserializeManifest(
        R"({"Version":3,"Items":{"ui_p":{"Name":"ui_p","Hash":"00112233445566778899aabbccddeeff","CRC":1,"Size":10}}})",
        manifest, error);
    // read is tested first: when parsing fails, && stops before manifest is dereferenced.
    Check(read && manifest->Version == 3 && manifest->ItemCount() == 1, "manifest read " + error);

    const auto keys = zorvan::CipherKeys::FromText("12345678", "abcdefgh");
    const std::string hello = "hello from the game";
    auto frame = zorvan::FrameWriter::EncodeTcpFrame(
        42, {reinterpret_cast<const uint8_t*>(hello.data()), hello.size()}, &keys);
    LastMessage sink;
    zorvan::PayloadOptions options;
    // Only the address is stored, so keys must outlive the read below.
    options.keys = &keys;
    const auto scan = zorvan::ReadBuffer(frame, static_cast<int64_t>(frame.size()), options, sink);
    Check(scan.ok && scan.frames == 1 && sink.msgId == 42 && sink.text == hello, "frame round trip " + scan.Describe());

    // OutQuad is 1 - (1 - t)^2, so t = 0.5 gives 1 - 0.25 = 0.75; the tolerance absorbs float
    // rounding.
    Check(std::fabs(zorvan::UIEaseUtility::Evaluate(zorvan::UIEase::OutQuad, 0.5f) - 0.75f) < 1e-6f, "ease OutQuad(0.5)");
    // A fixed known digest, because a round trip could pass with both sides wrong alike.
    Check(zorvan::engine::codec::Md5::HexDigest(zorvan::engine::codec::AsBytes("abc")) == "900150983cd24fb0d6963f7d28e17f72",
          "md5(abc)");
    // The count is reduced to 1, since POSIX keeps eight bits of an exit status and 256 failures
    // would read as 0.
    return failures == 0 ? 0 : 1;
}
