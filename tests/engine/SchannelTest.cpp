// The engine over the system's TLS under Windows, against a TLS server that the runner started outside the test
// (openssl s_server in its line-reversing mode; tools/wine-test.sh starts it, a second one that requires a client
// certificate and a third whose certificate names an address only as a host name). Without those servers the
// tests are skipped.
#include "tests/engine/EngineFixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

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
    // Windows-1251 bytes out and back (the server sends each line back reversed, which keeps one-byte letters whole).
    irc.Encoding = text::WireEncoding::Cp1251;
    irc.SendRaw("PRIVMSG #a :Привет");
    EXPECT_TRUE(waitEvent("OnReceive\tтевирП: a# GSMVIRP")) << dump();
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

// An address is matched against the certificate's address entries alone: a host name entry or a common name that
// reads like the address is no match (the third server's certificate has only those).
TEST_F(Schannel, AnAddressMatchesOnlyAnAddressEntry)
{
    const int dnsIpPort = std::atoi(env("MORVA_TLS_DNS_IP_PORT").c_str());
    if (caFile.empty() || dnsIpPort <= 0)
        GTEST_SKIP() << "no server with an address as its host name given (MORVA_TLS_DNS_IP_PORT, MORVA_TLS_CA)";
    irc.Port = dnsIpPort;
    irc.Host = "127.0.0.1";
    irc.TlsCaFile = caFile;
    EXPECT_THROW(irc.Connect(10), EIdTlsRefused);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].Certificate.problem, tls::Problem::NameMismatch) << refusals[0].Certificate.detail;
    EXPECT_EQ(refusals[0].Certificate.names, std::vector<std::string>{"127.0.0.1"});
    EXPECT_FALSE(irc.Connected());
}

namespace {

// The second server requires a client certificate of the test CA and logs the subject of each it gets; the
// client certificates are files in one folder (tools/wine-test.sh makes them).
class SchannelClientCert : public Schannel
{
protected:
    void SetUp() override
    {
        Schannel::SetUp();
        if (IsSkipped())
            return;
        clientPort = std::atoi(env("MORVA_TLS_CLIENT_PORT").c_str());
        dir = env("MORVA_TLS_CLIENT_DIR");
        serverLog = env("MORVA_TLS_CLIENT_LOG");
        if (clientPort <= 0 || dir.empty() || serverLog.empty() || caFile.empty())
            GTEST_SKIP() << "no server that requires a client certificate given (MORVA_TLS_CLIENT_PORT, "
                            "MORVA_TLS_CLIENT_DIR, MORVA_TLS_CLIENT_LOG, MORVA_TLS_CA)";
        irc.Port = clientPort;
        irc.Host = "localhost";
        irc.TlsCaFile = caFile;
    }

    // How many times the server logged our certificate's subject.
    int timesSeen() const
    {
        std::ifstream in(serverLog, std::ios::binary);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find("Peer certificate: CN = morva-wine-user") != std::string::npos;
        return n;
    }
    // The server may log a link's certificate a moment after that link (an earlier test's) has gone: the count is
    // read once it has stayed the same for a while (at most a second).
    int settledTimesSeen() const
    {
        int n = timesSeen();
        for (int same = 0, turns = 0; same < 4 && turns < 20; ++turns) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int now = timesSeen();
            same = now == n ? same + 1 : 0;
            n = now;
        }
        return n;
    }

    int clientPort = 0;
    std::string dir;
    std::string serverLog;
};

} // namespace

// The certificate and its RSA key are imported for the system's TLS from either form of the key; the server
// verifies the certificate against the CA, names its subject and carries lines both ways.
TEST_F(SchannelClientCert, OfferedWithTheKeyInEitherForm)
{
    for (const char* file : {"pkcs8.pem", "pkcs1.pem"}) {
        SCOPED_TRACE(file);
        events.clear();
        const int before = timesSeen();
        irc.TlsClientCertFile = dir + "/" + file;
        irc.Connect(10);
        EXPECT_TRUE(refusals.empty());
        EXPECT_TRUE(waitEcho()) << dump();
        EXPECT_EQ(timesSeen(), before + 1) << "the server did not log the client certificate";
        irc.Disconnect(true);
    }
}

// Without a certificate the server ends the link before a line comes back.
TEST_F(SchannelClientCert, WithoutOneTheServerEndsTheLink)
{
    const int before = settledTimesSeen();
    try {
        irc.Connect(10);
        EXPECT_TRUE(host.runUntil([&] { return !irc.Connected() || !only("OnNote\tLinkLost").empty(); }, 5000))
            << dump();
    } catch (const EIdTlsError&) {
        // Under TLS 1.2 the handshake itself fails.
    }
    EXPECT_TRUE(only("OnReceive\t").empty()) << dump();
    EXPECT_EQ(timesSeen(), before);
}

// A file that does not give a usable certificate and RSA key fails the connect with the file's name and the
// reason, before anything is sent.
TEST_F(SchannelClientCert, FilesThatDoNotLoadSayWhy)
{
    struct Case
    {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.pem", "cannot be read"},
        {"no-key.pem", "no private key"},
        {"ec.pem", "only RSA keys"},
        {"other-key.pem", "not the certificate's"},
        {"encrypted.pem", "the private key is encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        irc.TlsClientCertFile = dir + "/" + c.file;
        try {
            irc.Connect(10);
            ADD_FAILURE() << "connected";
            irc.Disconnect(true);
        } catch (const EIdTlsRefused& e) {
            ADD_FAILURE() << "refused the server instead: " << e.what();
        } catch (const EIdTlsError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.file), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
        EXPECT_FALSE(irc.Connected());
    }
    EXPECT_TRUE(only("OnSend").empty()) << dump();
}
