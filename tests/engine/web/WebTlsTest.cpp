// Requests over TLS against nginx with throw-away certificates: what is trusted, what each
// certificate fault says, public-key pinning and redirects that would leave TLS.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/web/WebTls.h"
#include "tests/engine/web/WebPump.h"
#include "tests/support/http/NginxServer.h"
#include "tools/updateserver/LocalCertificates.h"

using namespace zorvan::engine;
using zorvan::test::Finish;
using zorvan::test::NginxServer;
using zorvan::test::TempDir;
using zorvan::tools::LocalCertificates;
using zorvan::tools::ServerCertificate;

namespace {

// WebTls is set through static calls that the requests then work under, so a test sets trust first
// and fetches afterwards.
class WebTlsTest : public zorvan::test::WebTest {
protected:
    // What a test passed to WebTls::Set is not tied to the fixture object; without the reset the
    // next test would start with this one's CA and pin.
    void TearDown() override {
        WebTest::TearDown();
        WebTls::Reset();
    }
    static NginxServer::Options Tls(const ServerCertificate& c, std::string directives = {}) {
        return {c.certFile, c.keyFile, std::move(directives)};
    }
    // Starts from default settings on each call, so a pin or a redirect permission from an earlier
    // call is not carried along.
    static void TrustTestCa(const LocalCertificates& certs, std::string pin = {}) {
        WebTls::Settings s;
        s.CaFile = certs.CaFile();
        s.PinnedPublicKey = std::move(pin);
        WebTls::Set(s);
    }
    // Folds the outcome into one string. The "ok:" prefix keeps a body apart from an error text,
    // so a test can check either with one comparison. Each call sends a new request.
    static std::string Fetch(const NginxServer& server, const std::string& path = "m.txt") {
        WebRequest r = WebRequest::Get(server.Url(path));
        Finish(r);
        return r.Result() == WebResult::Success ? "ok:" + r.Text() : r.Error();
    }

    // Must stay above `certs`: members are built in the order of declaration, and `certs` is given
    // this directory's path.
    TempDir certDir;
    LocalCertificates certs{certDir.Path()};
};

TEST_F(WebTlsTest, TrustedServerServesSmallAndLargeBodies) {
    NginxServer nginx(Tls(certs.Good()));
    nginx.Write("m.txt", "{\"Version\":3}");
    // 8 MiB is at least 512 TLS records, since one record carries at most 16 KiB, while the small
    // body fits in one.
    std::string big(8 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    nginx.Write("AssetBundles/big_p", big);
    TrustTestCa(certs);
    EXPECT_EQ(Fetch(nginx), "ok:{\"Version\":3}");
    TempDir out;
    WebRequest file = WebRequest::GetToFile(nginx.Url("AssetBundles/big_p"), out / "big_p");
    Finish(file);
    ASSERT_EQ(file.Result(), WebResult::Success) << file.Error();
    EXPECT_TRUE(out.Read("big_p") == big);
}

TEST_F(WebTlsTest, AnInterruptedDownloadContinuesOverTls) {
    NginxServer nginx(Tls(certs.Good()));
    std::string body(3 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 11);
    nginx.Write("AssetBundles/ui_p", body);
    TrustTestCa(certs);
    TempDir out;
    // 1572864 + 123 = 1572987 bytes are on disk and 1572741 are missing. The odd offset keeps the
    // join away from any even block boundary.
    const size_t kept = body.size() / 2 + 123;
    out.Write("ui_p.part", body.substr(0, kept));  // what an interrupted transfer left
    WebRequest r = WebRequest::GetResuming(nginx.Url("AssetBundles/ui_p"), out / "ui_p.part");
    Finish(r);
    ASSERT_EQ(r.Result(), WebResult::Success) << r.Error();
    EXPECT_EQ(r.ResponseCode(), 206);
    EXPECT_EQ(r.ResumedFrom(), kept);
    EXPECT_EQ(r.DownloadedBytes(), body.size() - kept) << "only the missing bytes cross the network";
    EXPECT_TRUE(out.Read("ui_p.part") == body);
}

TEST_F(WebTlsTest, EachCertificateFaultSaysWhichCheckFailed) {
    // The first and last rows expect the same text for different reasons: a good certificate whose
    // CA was not named, and a certificate that the named CA did not issue.
    struct Case {
        const ServerCertificate& cert;
        bool trustTestCa;
        std::string error;
    } cases[] = {
        {certs.Good(), false, "Server certificate issued by an unknown authority"},
        {certs.Expired(), true, "Server certificate expired"},
        {certs.WrongName(), true, "Server certificate does not match the host name"},
        {certs.UnknownIssuer(), true, "Server certificate issued by an unknown authority"},
    };
    for (const Case& c : cases) {
        // The certificate is part of the server's options, so each row needs its own server.
        NginxServer nginx(Tls(c.cert));
        nginx.Write("m.txt", "secret");
        if (c.trustTestCa)
            TrustTestCa(certs);
        else
            WebTls::Reset();
        const std::string got = Fetch(nginx);
        EXPECT_TRUE(got.starts_with(c.error)) << c.cert.certFile << " -> " << got;
        // Fetch returns the body on success, so this also catches a request that went through in
        // spite of the fault.
        EXPECT_EQ(got.find("secret"), std::string::npos);
    }
}

TEST_F(WebTlsTest, PinnedKeyMustMatchTheServers) {
    NginxServer nginx(Tls(certs.Good()));
    nginx.Write("m.txt", "pinned");
    TrustTestCa(certs, certs.Good().publicKeyPin);
    EXPECT_EQ(Fetch(nginx), "ok:pinned");
    // Two pins joined by a semicolon, neither of them the server's. The CA is still trusted here,
    // so the refusal comes from the pin alone.
    TrustTestCa(certs, certs.Expired().publicKeyPin + ";" + certs.UnknownIssuer().publicKeyPin);
    // The Fetch after << runs only when the check fails; it sends another request to show the
    // text.
    EXPECT_TRUE(Fetch(nginx).starts_with("Server public key does not match the pinned key")) << Fetch(nginx);
}

TEST_F(WebTlsTest, RedirectOutOfTlsIsRefusedUnlessAllowed) {
    // Has to exist before the TLS server, whose redirect directive contains this server's URL.
    NginxServer plain;
    plain.Write("m.txt", "in the clear");
    NginxServer tls(Tls(certs.Good(), "location = /down { return 302 " + plain.Url("m.txt") + "; }"));
    tls.Write("m.txt", "over tls");
    TrustTestCa(certs);
    EXPECT_TRUE(Fetch(tls, "down").starts_with("Redirect from https:// to http:// refused")) << Fetch(tls, "down");
    WebTls::Settings allow;
    // `allow` starts from defaults, so the CA is named again; without it the TLS hop would fail
    // before any redirect was seen.
    allow.CaFile = certs.CaFile();
    allow.AllowHttpsToHttpRedirect = true;
    WebTls::Set(allow);
    EXPECT_EQ(Fetch(tls, "down"), "ok:in the clear");
}

TEST_F(WebTlsTest, SettingsNamingMissingFilesAreRefusedAtOnce) {
    WebTls::Settings s;
    s.CaFile = "/nonexistent/ca.pem";
    EXPECT_THROW(WebTls::Set(s), std::invalid_argument);
    // Clears the bad CaFile; otherwise the next throw could still come from that and prove nothing
    // about the pin.
    s = {};
    s.PinnedPublicKey = "/nonexistent/key.pem";
    EXPECT_THROW(WebTls::Set(s), std::invalid_argument);
    s.PinnedPublicKey = certs.Good().publicKeyPin;  // a hash needs no file
    EXPECT_NO_THROW(WebTls::Set(s));
}

}  // namespace
