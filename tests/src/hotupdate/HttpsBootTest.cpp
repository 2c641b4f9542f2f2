// The boot against nginx over TLS: a full update and the cache route when the server's
// certificate checks out, and each certificate fault ending in the retry dialog with its cause
// while nothing is stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/web/WebTls.h"
#include "tests/src/hotupdate/BootScenario.h"
#include "tests/support/http/NginxServer.h"
#include "tools/updateserver/LocalCertificates.h"

namespace zorvan::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const std::string Base = "download/vrkp/1.0.0";

class HttpsBoot : public BootScenario {
protected:
    // The TLS settings are global to the web layer, so they are reset or later tests would keep
    // this certificate authority and pin.
    void TearDown() override {
        BootScenario::TearDown();
        engine::WebTls::Reset();
    }
    static NginxServer::Options Tls(const tools::ServerCertificate& c) { return {c.certFile, c.keyFile, {}}; }
    // The pin is checked on top of the authority: the good certificate is accepted with its own
    // pin and refused with another key's.
    void Trust(std::string pin = {}) { engine::WebTls::Set({certs.CaFile(), std::move(pin), false}); }

    TempDir certDir;
    // Declared after certDir on purpose. Members are initialised in declaration order, and the
    // certificates are written into that directory.
    tools::LocalCertificates certs{certDir.Path()};
};

TEST_F(HttpsBoot, FullUpdateThenTheCacheRoute) {
    NginxServer nginx(Tls(certs.Good()));
    const auto r1 = SampleContent();
    WritePackaged(r1, 1);
    // All four bundles change, so the cache must hold all four after the update.
    Publish(Changed(r1, {"a_p", "b_p", "c_p", "d_p"}), 2, nginx.WwwRoot());
    Trust(certs.Good().publicKeyPin);
    // Makes sure that the run really goes over TLS; over plain HTTP the rest could pass without
    // testing any certificate.
    ASSERT_EQ(nginx.Url().rfind("https://", 0), 0u);
    RunOutcome run = Run(nginx.Url(Base));
    ASSERT_TRUE(run.completed) << ::testing::PrintToString(run.errors);
    EXPECT_EQ(RunTrace(1).back(), "启动完成 source=remote-update");
    EXPECT_THAT(CachedBundles(), UnorderedElementsAre("a_p", "b_p", "c_p", "d_p"));

    NewStart();
    run = Run(nginx.Url(Base));
    ASSERT_TRUE(run.completed) << ::testing::PrintToString(run.errors);
    EXPECT_EQ(RunTrace(1).back(), "启动完成 source=hash-cache");
}

// The first three rows serve a bad certificate. The last serves the good one but pins the key of
// another, so only the pin can refuse it.
TEST_F(HttpsBoot, CertificateFaultsEndInTheDialogWithTheirCauseAndStoreNothing) {
    struct Case {
        const tools::ServerCertificate& served;
        std::string pin;
        std::string cause;
    } cases[] = {
        {certs.Expired(), "", "Server certificate expired"},
        {certs.WrongName(), "", "Server certificate does not match the host name"},
        {certs.UnknownIssuer(), "", "Server certificate issued by an unknown authority"},
        {certs.Good(), certs.Expired().publicKeyPin, "Server public key does not match the pinned key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        NginxServer nginx(Tls(c.served));
        const auto r1 = SampleContent();
        WritePackaged(r1, 1);
        // Release 2 is really there to fetch, so an empty cache and manifest show that the
        // connection was refused, not that there was nothing to do.
        Publish(Changed(r1, {"a_p"}), 2, nginx.WwwRoot());
        Trust(c.pin);
        NewStart();
        // Refuse the retry: the run waits in the dialog, which is what the user sees.
        const RunOutcome run = Run(nginx.Url(Base), [] { return false; }, 1);
        EXPECT_FALSE(run.completed);
        ASSERT_FALSE(run.errors.empty());
        EXPECT_THAT(run.errors.front(), HasSubstr(c.cause));
        EXPECT_THAT(CachedBundles(), IsEmpty());
        EXPECT_EQ(StoredManifest(), "");
    }
}

}  // namespace
}  // namespace zorvan::test
