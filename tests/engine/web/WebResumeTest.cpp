// Downloads into a partial file that a later request continues with a range request, and
// what happens when the server does not play along.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/web/RawReplyServer.h"
#include "tests/engine/web/WebPump.h"
#include "tests/support/http/EmbeddedServer.h"
#include "tests/support/http/NginxServer.h"

using namespace zorvan::engine;
using zorvan::test::EmbeddedServer;
using zorvan::test::Finish;
using zorvan::test::NginxServer;
using zorvan::test::RawReplyServer;
using zorvan::test::TempDir;

namespace {

// Every byte depends only on its index, so a prefix can be cut with substr and compared, and bytes
// written at a wrong offset show up as a mismatch. Byte 0 is 0, byte 1 is 2654435761 >> 11 cut to
// its low eight bits, 239.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // The low byte of the product alone would repeat every 256 bytes. Bits 11 to 18 repeat after
    // 2^19 = 524288 bytes, which is past the 300000 used here.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u) >> 11);
    return s;
}

class WebResume : public zorvan::test::WebTest {
protected:
    TempDir dir;
    const std::string body = Pattern(300000);
    std::filesystem::path Partial() const { return dir / "data.bin.part"; }
    // What the partial file holds; a failure that kept nothing removes it.
    std::string Kept() const { return std::filesystem::exists(Partial()) ? dir.Read("data.bin.part") : "<none>"; }
};

TEST_F(WebResume, AnInterruptedTransferIsContinuedWhereItStopped) {
    EmbeddedServer server;
    server.Write("data.bin", body);
    zorvan::tools::FaultRule drop;
    // Less than half of the 300000 bytes, so the connection breaks in the middle of the body.
    drop.dropAfterBytes = 120000;
    server.SetFaults({drop});
    WebRequest first = WebRequest::GetResuming(server.Url("data.bin"), Partial());
    Finish(first);
    ASSERT_EQ(first.Result(), WebResult::ConnectionError) << first.Error();
    // Read from the disk, not assumed to be 120000: the test makes no claim about how much of the
    // sent data reached the file before the drop.
    const uint64_t kept = std::filesystem::file_size(Partial());
    ASSERT_GT(kept, 0u) << "the received part is kept";
    EXPECT_EQ(dir.Read("data.bin.part"), body.substr(0, kept));

    // An empty rule list lifts the drop, so the second transfer can run to its end.
    server.SetFaults({});
    WebRequest second = WebRequest::GetResuming(server.Url("data.bin"), Partial());
    Finish(second);
    ASSERT_EQ(second.Result(), WebResult::Success) << second.Error();
    EXPECT_EQ(second.ResponseCode(), 206);
    EXPECT_EQ(second.ResumedFrom(), kept);
    // The count covers this request alone: with 120000 bytes kept it would be 180000.
    EXPECT_EQ(second.DownloadedBytes(), body.size() - kept) << "only the missing bytes are fetched";
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 300000-byte strings on a
    // mismatch.
    EXPECT_TRUE(dir.Read("data.bin.part") == body);
}

// nginx as content is served at scale, the embedded server as the demo and tests serve it (its
// 416 carries a malformed Content-Range, which still tells the full length, and it answers a
// range past the end with an empty 206).
TEST_F(WebResume, BothServersContinueACompleteAndRefuseAnOverlongPartialFile) {
    NginxServer nginx;
    nginx.Write("data.bin", body);
    EmbeddedServer embedded;
    embedded.Write("data.bin", body);
    struct Case {
        const char* name;
        std::string partial;
        WebResult result;
        uint64_t downloaded;
        std::string after;
    };
    // The partial file's length decides the first byte asked for: 1000 leaves 299000 to fetch,
    // 300000 leaves nothing, and body + "junk" asks from 300004, past the end.
    const Case cases[] = {
        {"a prefix is continued", body.substr(0, 1000), WebResult::Success, body.size() - 1000, body},
        {"a complete file needs nothing", body, WebResult::Success, 0, body},
        {"a file longer than the body starts over", body + "junk", WebResult::ProtocolError, 0, "<none>"},
        {"a file longer than the body gets an empty range", body + "junk", WebResult::DataError, 0, "<none>"},
        {"an empty file is fetched whole", "", WebResult::Success, body.size(), body},
    };
    for (const std::string& url : {nginx.Url("data.bin"), embedded.Url("data.bin")})
        for (const Case& c : cases) {
            // The two overlong rows share their input but belong to one server each: nginx takes
            // the ProtocolError row, the embedded server the DataError row. For nginx with
            // DataError the test is true != false, so the row is skipped. The filter goes by the
            // start of the row's name, so renaming those rows changes what runs.
            if (std::string_view(c.name).starts_with("a file longer") &&
                (url == nginx.Url("data.bin")) != (c.result == WebResult::ProtocolError))
                continue;
            SCOPED_TRACE(std::string(c.name) + " from " + url);
            // Written anew for each row, since the row before left either the whole body or no
            // file.
            dir.Write("data.bin.part", c.partial);
            WebRequest r = WebRequest::GetResuming(url, Partial());
            Finish(r);
            EXPECT_EQ(r.Result(), c.result) << r.Error();
            EXPECT_EQ(r.DownloadedBytes(), c.downloaded);
            EXPECT_TRUE(Kept() == c.after);
        }
}

TEST_F(WebResume, AServerThatIgnoresTheRangeReplacesThePartialFile) {
    RawReplyServer full("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world");
    // These 26 bytes are longer than the 11-byte reply, so writing over them without truncating
    // would leave 15 stale bytes at the end.
    dir.Write("data.bin.part", "stale bytes of another try");
    WebRequest r = WebRequest::GetResuming(full.Url(), Partial());
    Finish(r);
    ASSERT_EQ(r.Result(), WebResult::Success) << r.Error();
    // Nothing was resumed although the file had content when the request was made: a 200 carries
    // the body from byte 0.
    EXPECT_EQ(r.ResumedFrom(), 0u);
    EXPECT_EQ(dir.Read("data.bin.part"), "hello world");
}

TEST_F(WebResume, AWrongRangeOrAnErrorPageNeverLandsInThePartialFile) {
    // With "abc" on disk the request asks from byte 3, but this reply starts at byte 0. Appending
    // it would give "abchello", eight bytes of a five-byte resource.
    RawReplyServer wrongRange(
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4/5\r\nContent-Length: 5\r\nConnection: "
        "close\r\n\r\nhello");
    dir.Write("data.bin.part", "abc");
    WebRequest r = WebRequest::GetResuming(wrongRange.Url(), Partial());
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::DataError);
    EXPECT_EQ(r.Error(), "Server sent a range from byte 0, asked for byte 3 of " + Partial().string());
    EXPECT_EQ(Kept(), "<none>") << "the next try starts from byte 0";

    EmbeddedServer server;
    server.Write("data.bin", body);
    zorvan::tools::FaultRule unavailable;
    // A 503 says nothing about the bytes already on disk, so unlike after the wrong range they
    // stay, and the error page must not be appended to them.
    unavailable.status = 503;
    server.SetFaults({unavailable});
    dir.Write("data.bin.part", "abc");
    WebRequest failing = WebRequest::GetResuming(server.Url("data.bin"), Partial());
    Finish(failing);
    EXPECT_EQ(failing.Result(), WebResult::ProtocolError);
    EXPECT_EQ(Kept(), "abc");
    // Without this the last check would find the old "abc" and could not tell whether the failed
    // request created a file.
    std::filesystem::remove(Partial());
    WebRequest missing = WebRequest::GetResuming(server.Url("none.bin"), Partial());
    Finish(missing);
    EXPECT_EQ(missing.Result(), WebResult::ProtocolError);
    EXPECT_EQ(Kept(), "<none>") << "no empty file is left for a download that never started";
}

TEST_F(WebResume, OneRequestAtATimeWritesAPartialFile) {
    EmbeddedServer server;
    server.Write("data.bin", body);
    zorvan::tools::FaultRule slow;
    // At this rate 300000 bytes take about 0.3 s, which keeps the first transfer running while the
    // second is tried.
    slow.bytesPerSecond = 1000000;
    server.SetFaults({slow});
    WebRequest first = WebRequest::GetResuming(server.Url("data.bin"), Partial());
    first.Send();
    // Waits until bytes have arrived, so that the first request is known to be under way before
    // the second asks for the same path.
    ASSERT_TRUE(zorvan::test::PumpUntil([&] { return first.DownloadedBytes() > 0; }));
    WebRequest second = WebRequest::GetResuming(server.Url("data.bin"), Partial());
    Finish(second);
    EXPECT_EQ(second.Result(), WebResult::DataError);
    EXPECT_EQ(second.Error(), "Partial file " + Partial().string() + " is being written by another download");
    // The refused request must not have disturbed the running one: it still ends in success with
    // the exact body.
    Finish(first);
    EXPECT_EQ(first.Result(), WebResult::Success) << first.Error();
    EXPECT_TRUE(dir.Read("data.bin.part") == body);
}

}  // namespace
