// The same requests against nginx, the server that carries content past one machine.
#include <gtest/gtest.h>

#include "tests/engine/web/WebPump.h"
#include "tests/support/http/NginxServer.h"

using namespace zorvan::engine;
using zorvan::test::Finish;
using zorvan::test::NginxServer;
using zorvan::test::TempDir;

namespace {

class WebNginx : public zorvan::test::WebTest {
protected:
    NginxServer nginx;
};

TEST_F(WebNginx, GetAndHeadOfAManifest) {
    nginx.Write("download/vrkp/1.0/Android/UpdateManifest.txt", "{\"Version\":3}");
    WebRequest get = WebRequest::Get(nginx.Url("download/vrkp/1.0/Android/UpdateManifest.txt"));
    WebRequest head = WebRequest::Head(nginx.Url("download/vrkp/1.0/Android/UpdateManifest.txt"));
    WebRequest missing = WebRequest::Get(nginx.Url("download/vrkp/1.0/Android/none"));
    get.Send();
    head.Send();
    // Finish() sends this request itself, then pumps while the other two are also in flight. For
    // those it skips Send(), which would throw on a request already sent, and it returns at once
    // if they are done by then.
    Finish(missing);
    Finish(get);
    Finish(head);
    EXPECT_EQ(get.Result(), WebResult::Success) << get.Error();
    EXPECT_EQ(get.Text(), "{\"Version\":3}");
    EXPECT_EQ(get.GetResponseHeader("content-type"), "text/plain");
    EXPECT_EQ(head.Result(), WebResult::Success) << head.Error();
    // The manifest is 13 characters long. HEAD reports that length with an empty body, and header
    // lookup ignores case.
    EXPECT_EQ(head.GetResponseHeader("CONTENT-LENGTH"), "13");
    EXPECT_TRUE(head.Text().empty());
    EXPECT_EQ(missing.Result(), WebResult::ProtocolError);
    EXPECT_EQ(missing.Error(), "HTTP 404 Not Found");
}

TEST_F(WebNginx, ALargeFileStreamsToDisk) {
    std::string data(24 << 20, '\0');
    // The byte comes from bits 13 to 20 of the product, which depend on the low 21 bits of i. The
    // data thus repeat only every 2 MiB, and a block written at a wrong offset within that span is
    // noticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    nginx.Write("AssetBundles/big_p", data);
    TempDir out;
    WebRequest r = WebRequest::GetToFile(nginx.Url("AssetBundles/big_p"), out / "big_p");
    Finish(r);
    ASSERT_EQ(r.Result(), WebResult::Success) << r.Error();
    EXPECT_EQ(r.DownloadedBytes(), data.size());
    EXPECT_EQ(r.ExpectedBytes(), data.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 24 MiB each.
    EXPECT_TRUE(out.Read("big_p") == data);
}

}  // namespace
