// The engine over the system's TLS under Windows, against a TLS server that the runner started outside the test
// (openssl s_server in its line-reversing mode; tools/wine-test.sh starts it). Without that server the tests
// are skipped.
#include "tests/engine/EngineFixture.h"

#include <cstdlib>

using namespace morva;
using namespace morva::test;

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

class Schannel : public EngineFixture
{
protected:
    void SetUp() override
    {
        port = std::atoi(env("MORVA_TLS_PORT").c_str());
        fingerprint = env("MORVA_TLS_FINGERPRINT");
        caFile = env("MORVA_TLS_CA");
        if (port <= 0 || fingerprint.empty())
            GTEST_SKIP() << "no TLS server given (MORVA_TLS_PORT, MORVA_TLS_FINGERPRINT)";
        irc.Port = port;
        irc.UseTls = true;
        irc.OnTlsRefused = [this](TIdTCPClient*, const TIdTlsRefusal& r) { refusals.push_back(r); };
    }

    // The server sends every line back reversed: the registration's first line comes back as this.
    bool waitEcho() { return waitEvent("OnReceive\tem KCIN", 5000); }

    int port = 0;
    std::string fingerprint;
    std::string caFile;
    std::vector<TIdTlsRefusal> refusals;
};

} // namespace

TEST_F(Schannel, UnknownIssuerIsRefusedWithTheFingerprint)
{
    EXPECT_THROW(irc.Connect(10), EIdTlsRefused);
    ASSERT_EQ(refusals.size(), 1u);
    const tls::PeerCertificate& c = refusals[0].Certificate;
    EXPECT_EQ(c.problem, tls::Problem::UnknownIssuer) << c.detail;
    EXPECT_EQ(c.fingerprint, fingerprint);
    EXPECT_NE(c.issuer.find("MORVA Wine CA"), std::string::npos) << c.issuer;
    EXPECT_FALSE(c.names.empty());
    EXPECT_FALSE(irc.Connected());
}

TEST_F(Schannel, PinnedCertificateCarriesLinesBothWays)
{
    irc.TlsPinnedFingerprints = {fingerprint};
    irc.Connect(10);
    ASSERT_TRUE(waitEcho()) << dump();
    EXPECT_TRUE(waitEvent("OnReceive\temaN laeR: 1.0.0.721 1.0.0.721 tnedi RESU")) << dump();
    // Windows-1251 bytes out and back.
    irc.SendRaw("PRIVMSG #a :\xcf\xf0\xe8\xe2\xe5\xf2");
    EXPECT_TRUE(waitEvent("OnReceive\t\xf2\xe5\xe2\xe8\xf0\xcf: a# GSMVIRP")) << dump();
    EXPECT_TRUE(refusals.empty());
}

// The extra root makes the chain trusted; the name is still checked, by host name and by address.
TEST_F(Schannel, ExtraRootVerifiesTheChainAndTheName)
{
    if (caFile.empty())
        GTEST_SKIP() << "no CA file given (MORVA_TLS_CA)";
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        refusals.clear();
        events.clear();
        irc.Host = host;
        irc.TlsCaFile = caFile;
        irc.Connect(10);
        EXPECT_TRUE(refusals.empty()) << (refusals.empty() ? "" : refusals[0].Certificate.detail);
        EXPECT_TRUE(waitEcho()) << dump();
        irc.Disconnect(true);
    }
}
