// `zorvan serve` over https with a certificate of its own, as a release would be served.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <regex>

#include "tests/support/TempDir.h"
#include "tests/tools/zorvan/CliProcess.h"
#include "tools/updateserver/LocalCertificates.h"

using ::testing::HasSubstr;
using zorvan::test::CliProcess;
using zorvan::test::TempDir;

namespace {

// Port 0 lets the system choose a free port, so the test takes the real one from the line that
// serve prints and connects to that.
TEST(ZorvanServeTls, ServesHttpsThatChecksOutAgainstItsAuthority) {
    TempDir dir, tls;
    zorvan::tools::LocalCertificates certs(tls.Path());
    dir.Write("Android/UpdateManifest.txt", "{\"Version\":1}");
    CliProcess serve({"serve", dir.Path().string(), "--port", "0", "--tls-cert", certs.Good().certFile.string(),
                      "--tls-key", certs.Good().keyFile.string()});
    auto line = serve.ReadLine();
    // The message is built only when the check fails, so the wait for the process does not hold up
    // a good run.
    ASSERT_TRUE(line.has_value()) << serve.Wait() << serve.Errors();
    std::smatch m;
    // The whole line has to match, and group 1 is the port. The match points into the line's own
    // text, so line must outlive m.
    ASSERT_TRUE(std::regex_match(*line, m, std::regex("Serving .* on https://127\\.0\\.0\\.1:([0-9]+)/"))) << *line;

    httplib::SSLClient client("127.0.0.1", std::stoi(m[1].str()));
    // The client needs the test authority's file for verification to succeed, as the certificate
    // is issued locally.
    client.set_ca_cert_path(certs.CaFile().c_str());
    client.enable_server_certificate_verification(true);
    auto manifest = client.Get("/Android/UpdateManifest.txt");
    ASSERT_TRUE(manifest) << httplib::to_string(manifest.error());
    EXPECT_EQ(manifest->body, "{\"Version\":1}");
    serve.Signal(SIGTERM);
    // Being stopped by SIGTERM has to count as a normal end, with exit code 0.
    EXPECT_EQ(serve.Wait(), 0);
}

TEST(ZorvanServeTls, RefusesHalfAPairOrAKeyOfAnotherCertificate) {
    TempDir dir, tls;
    zorvan::tools::LocalCertificates certs(tls.Path());
    std::string err;
    EXPECT_NE(CliProcess::Run({"serve", dir.Path().string(), "--tls-cert", certs.Good().certFile.string()}, nullptr, &err), 0);
    EXPECT_THAT(err, HasSubstr("--tls-key"));
    // Both options are given here, so only the pairing of certificate and key is wrong.
    EXPECT_NE(CliProcess::Run({"serve", dir.Path().string(), "--tls-cert", certs.Good().certFile.string(), "--tls-key",
                               certs.Expired().keyFile.string()},
                              nullptr, &err),
              0);
    EXPECT_THAT(err, HasSubstr("the key does not match the certificate"));
}

}  // namespace
