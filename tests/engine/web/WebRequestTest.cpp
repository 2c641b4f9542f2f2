// Requests that succeed: bodies in memory and in files, HEAD, forms, local files.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/web/WebPump.h"
#include "tests/support/http/EmbeddedServer.h"

using namespace zorvan::engine;
using zorvan::test::EmbeddedServer;
using zorvan::test::Finish;
using zorvan::test::TempDir;

namespace {

class WebRequests : public zorvan::test::WebTest {
protected:
    EmbeddedServer server;
};

TEST_F(WebRequests, GetToMemoryReportsBodyStatusHeadersAndProgress) {
    server.Write("Android/UpdateManifest.txt", "{\"Version\":5}");
    WebRequest r = WebRequest::Get(server.Url("Android/UpdateManifest.txt"));
    r.SetTimeout(45);
    // A request that has not been sent does not count as done.
    EXPECT_FALSE(r.IsDone());
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::Success);
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(r.ResponseCode(), 200);
    EXPECT_EQ(r.Text(), "{\"Version\":5}");
    EXPECT_EQ(r.DownloadedBytes(), 13u);
    EXPECT_EQ(r.ExpectedBytes(), 13u);
    EXPECT_FLOAT_EQ(r.DownloadProgress(), 1.0f);
    EXPECT_EQ(r.GetResponseHeader("CONTENT-LENGTH"), "13");
    EXPECT_EQ(r.GetResponseHeader("content-type"), "text/plain; charset=utf-8");
    // An absent header gives nullopt, which keeps it apart from a header with an empty value.
    EXPECT_EQ(r.GetResponseHeader("X-Missing"), std::nullopt);
}

TEST_F(WebRequests, GetToFileRenamesIntoPlaceAndKeepsNoBodyInMemory) {
    std::string data(3 << 20, 'x');
    // Marks one byte in every 4093 with the low byte of its offset: 0, 253, 250 and so on. The
    // spacing is not a power of two, so the marks drift against block boundaries and reveal blocks
    // that were swapped or lost.
    for (size_t i = 0; i < data.size(); i += 4093) data[i] = static_cast<char>(i);
    server.Write("AssetBundles/big_p", data);
    TempDir out;
    out.Write("big_p", "previous version");
    WebRequest r = WebRequest::GetToFile(server.Url("AssetBundles/big_p"), out / "big_p");
    Finish(r);
    ASSERT_EQ(r.Result(), WebResult::Success) << r.Error();
    EXPECT_EQ(r.DownloadedBytes(), data.size());
    EXPECT_TRUE(r.Text().empty());
    EXPECT_EQ(out.Read("big_p"), data);
    // Just the target is left, so the temporary file was renamed over the previous version and not
    // copied beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1);
}

TEST_F(WebRequests, HeadGivesTheLengthWithoutABody) {
    server.Write("AssetBundles/ui_p", std::string(12345, 'u'));
    WebRequest r = WebRequest::Head(server.Url("AssetBundles/ui_p"));
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::Success);
    EXPECT_EQ(r.GetResponseHeader("Content-Length"), "12345");
    EXPECT_TRUE(r.Text().empty());
    // Shows that a real HEAD went out, not a GET whose body was thrown away.
    EXPECT_EQ(server.Server().Requests().back(), "HEAD /AssetBundles/ui_p");
}

TEST_F(WebRequests, PostSendsTheFormEncoded) {
    // Filled by the handler and read only after Finish(), when the reply has come back and the
    // handler is therefore through.
    std::string seenBody, seenType;
    server.Server().SetPostHandler("/api/login",
                                   [&](const std::string&, const std::string& body, const std::string& type) {
                                       seenBody = body;
                                       seenType = type;
                                       return zorvan::tools::PostReply{200, "welcome"};
                                   });
    WebForm form;
    form.AddField("user", "张三 & co");
    form.AddField("level", 7);
    WebRequest r = WebRequest::Post(server.Url("api/login"), form);
    r.SetTimeout(10);
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::Success) << r.Error();
    EXPECT_EQ(r.Text(), "welcome");
    // Fields keep the order in which they were added. Each UTF-8 byte of the two Chinese
    // characters is escaped on its own, a space becomes %20 and not a plus sign, and the ampersand
    // inside the value becomes %26 so that it cannot be taken for the one between fields.
    EXPECT_EQ(seenBody, "user=%E5%BC%A0%E4%B8%89%20%26%20co&level=7");
    EXPECT_EQ(seenType, "application/x-www-form-urlencoded");
}

TEST_F(WebRequests, LocalFilesReadFromDiskByPathOrFileUrl) {
    TempDir dir;
    // The folder name contains a space on purpose: a plain path is used as it stands, whereas a
    // file URL has to be percent-decoded.
    const auto file = dir.Write("Streaming Assets/UpdateManifest.txt", "packaged");
    const struct {
        std::string url;
        WebResult result;
        std::string error;
    } cases[] = {
        {file.string(), WebResult::Success, ""},
        {"file://" + file.string().substr(0, file.string().find(' ')) + "%20Assets/UpdateManifest.txt",
         WebResult::Success, ""},
        {"FILE://" + (dir / "nothing.txt").string(), WebResult::ConnectionError, "Cannot read file: "},
        {(dir / "nothing.txt").string(), WebResult::ConnectionError, "Cannot read file: "},
        {"jar:file:///data/app/base.apk!/assets/UpdateManifest.txt", WebResult::ConnectionError,
         "Address inside the application package is not directly readable: jar:file:///data/app/base.apk!/assets/"
         "UpdateManifest.txt"},
        {"ftp://example.com/a", WebResult::ConnectionError, "Unsupported address scheme: ftp://example.com/a"},
        {"", WebResult::ConnectionError, "Empty address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        WebRequest r = WebRequest::Get(c.url);
        Finish(r);
        EXPECT_EQ(r.Result(), c.result);
        EXPECT_TRUE(r.Error().starts_with(c.error)) << r.Error();
        EXPECT_EQ(r.Text(), c.result == WebResult::Success ? "packaged" : "");
        // Stays 0 even on success, as no HTTP exchange takes place for these addresses. Callers
        // must judge local files by Result(), not by a status of 200.
        EXPECT_EQ(r.ResponseCode(), 0);
    }
}

TEST_F(WebRequests, FormsOnlyGoToHttpAddresses) {
    TempDir dir;
    // The file exists, so the refusal comes from posting a form to a local path and not from a
    // failed read.
    WebRequest r = WebRequest::Post(dir.Write("a.txt", "a").string(), WebForm{});
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::ConnectionError);
    EXPECT_TRUE(r.Error().starts_with("A form can only be posted to an http:// or https:// address")) << r.Error();
}

TEST_F(WebRequests, AFileTargetInAMissingFolderIsADataError) {
    server.Write("a.bin", "abc");
    TempDir dir;
    WebRequest r = WebRequest::GetToFile(server.Url("a.bin"), dir / "no/such/folder/a.bin");
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::DataError);
    // The partial file takes the target's full path plus a suffix, so it lies in the same folder
    // and can be renamed into place. Missing folders are not created, so opening it is the step
    // that fails.
    EXPECT_TRUE(r.Error().starts_with("Cannot create " + (dir / "no/such/folder/a.bin").string() + ".part-"))
        << r.Error();
}

TEST_F(WebRequests, SettingsAreCheckedAndFixedOnceSent) {
    WebRequest r = WebRequest::Get(server.Url("x"));
    // A line break in a header name or value would end the header early and let the rest pass as
    // another one, so both are rejected before anything is sent.
    EXPECT_THROW(r.SetRequestHeader("X-Bad\r\nInjected", "1"), std::invalid_argument);
    EXPECT_THROW(r.SetRequestHeader("X-Ok", "1\r\nInjected: 2"), std::invalid_argument);
    EXPECT_THROW(r.SetTimeout(-1), std::invalid_argument);
    r.Send();
    // 5 is a valid time-out, so this throw is about the request having been sent: bad values raise
    // invalid_argument, calls at the wrong time logic_error.
    EXPECT_THROW(r.SetTimeout(5), std::logic_error);
    EXPECT_THROW(r.Send(), std::logic_error);
    // A default-constructed request has no address to go to. It counts as done from the start, so
    // code waiting on it does not hang.
    WebRequest empty;
    EXPECT_TRUE(empty.IsDone());
    EXPECT_THROW(empty.Send(), std::logic_error);
}

TEST_F(WebRequests, RequestHeadersReachTheServer) {
    std::string data(1000, 'r');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('0' + i % 10);
    server.Write("r.bin", data);
    WebRequest r = WebRequest::Get(server.Url("r.bin"));
    // Both ends of a byte range are inclusive, so 100-199 asks for 100 bytes, and the server
    // answers with 206 for partial content instead of 200.
    r.SetRequestHeader("Range", "bytes=100-199");
    Finish(r);
    EXPECT_EQ(r.ResponseCode(), 206);
    EXPECT_EQ(r.Text(), data.substr(100, 100));
}

}  // namespace
