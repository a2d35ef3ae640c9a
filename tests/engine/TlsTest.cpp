// The engine over TLS against a loopback TLS server: verification passing and failing, pins, a client
// certificate, and lines both ways byte for byte.
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestPki.h"
#include "tests/support/TlsServer.h"

#include <memory>
#include <thread>

using namespace morva;
using namespace morva::test;

namespace {

// The certificates of the whole suite, made once: our CA and what it signs, and a stranger's CA with its own.
struct Pki
{
    TestPki pki;
    Issued ca = pki.makeCa("ca", "MORVA Test CA");
    Issued server = pki.issue("server", "irc.test", "IP:127.0.0.1,DNS:localhost", ca);
    Issued otherName = pki.issue("other-name", "irc.other", "DNS:irc.other", ca);
    Issued strangerCa = pki.makeCa("stranger-ca", "Stranger CA");
    Issued stranger = pki.issue("stranger", "irc.test", "IP:127.0.0.1", strangerCa);
    Issued strangerNext = pki.issue("stranger-next", "irc.test", "IP:127.0.0.1", strangerCa);
    Issued client = pki.issue("client", "morva-user", "", ca);
};

class Tls : public EngineFixture
{
protected:
    static void SetUpTestSuite() { s_pki = new Pki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_pki->pki.ok()) << "the openssl program could not make the certificates"; }

    // A TLS server with the certificate of pem; the engine set to reach it over TLS, trusting our CA.
    TlsServer& serve(const Issued& cert)
    {
        tlsServer = std::make_unique<TlsServer>(cert.pem);
        EXPECT_TRUE(tlsServer->ok());
        irc.Port = tlsServer->port();
        irc.UseTls = true;
        irc.TlsCaFile = s_pki->ca.cert;
        irc.OnTlsRefused = [this](TIdTCPClient*, const TIdTlsRefusal& r) { refusals.push_back(r); };
        return *tlsServer;
    }

    FakeServer::Pump pump()
    {
        return [this](int ms) { host.runFor(ms); };
    }

    static Pki* s_pki;
    std::unique_ptr<TlsServer> tlsServer;
    std::vector<TIdTlsRefusal> refusals;
};
Pki* Tls::s_pki = nullptr;

} // namespace

TEST_F(Tls, VerifiedConnectCarriesLinesBothWaysByteForByte)
{
    TlsServer& srv = serve(s_pki->server);
    // A read buffer smaller than a record: what one receive brings is taken out over many reads, and the last of it
    // must not wait for the socket, which has nothing more to say.
    irc.RecvBufferSize = 256;
    irc.Connect(10);
    ASSERT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
    EXPECT_EQ(srv.received(), "CAP LS 302\r\nNICK me\r\nUSER ident 127.0.0.1 127.0.0.1 :Real Name\r\n");
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(irc.TlsPeer().fingerprint, s_pki->server.fingerprint);
    EXPECT_EQ(irc.TlsPeer().problem, tls::Problem::None);
    EXPECT_EQ(srv.clientSubject(), "") << "no client certificate was set";

    // Windows-1251 bytes, then a burst of small records (one per line) and one long one.
    const std::string cyr = "\xcf\xf0\xe8\xe2\xe5\xf2";
    srv.send(":srv 001 me :" + cyr + "\r\n");
    ASSERT_TRUE(waitEvent("OnReceive\t:srv 001 me :Привет")) << dump();
    // Each small record exactly one read's worth: whole records wait behind a full buffer.
    for (int i = 100; i < 300; ++i)
        srv.send(":srv NOTICE me :" + std::to_string(i) + std::string(256 - 16 - 3 - 2, 'x') + "\r\n");
    ASSERT_TRUE(waitEvent("OnReceive\t:srv NOTICE me :299" + std::string(235, 'x'))) << dump();
    std::string burst;
    for (int i = 300; i < 400; ++i)
        burst += ":srv NOTICE me :" + std::to_string(i) + std::string(400, 'x') + "\r\n";
    srv.send(burst);
    ASSERT_TRUE(waitEvent("OnReceive\t:srv NOTICE me :399" + std::string(400, 'x'))) << dump();
    EXPECT_EQ(only("OnReceive\t:srv NOTICE").size(), 300u);

    irc.SendRaw("PRIVMSG #a :" + cyr + " \x01" + "ACTION x\x01");
    ASSERT_TRUE(srv.waitFor("\x01\r\n", pump()));
    EXPECT_NE(srv.received().find("\r\nPRIVMSG #a :" + cyr + " \x01" + "ACTION x\x01\r\n"), std::string::npos);
}

// The reader decrypts while the UI thread encrypts and sends: the two share one TLS session.
TEST_F(Tls, LinesBothWaysAtOnce)
{
    TlsServer& srv = serve(s_pki->server);
    irc.Connect(10);
    ASSERT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
    std::thread sender([&srv] {
        for (int i = 0; i < 300; ++i)
            srv.send(":srv NOTICE me :in " + std::to_string(i) + "\r\n");
    });
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        irc.SendRaw("PRIVMSG #a :out " + std::to_string(i));
        expected += "PRIVMSG #a :out " + std::to_string(i) + "\r\n";
        if (i % 30 == 0)
            host.runFor(1);
    }
    sender.join();
    EXPECT_TRUE(waitEvent("OnReceive\t:srv NOTICE me :in 299")) << dump();
    EXPECT_EQ(only("OnReceive\t:srv NOTICE").size(), 300u);
    ASSERT_TRUE(srv.waitFor("out 299\r\n", pump()));
    EXPECT_NE(srv.received().find(expected), std::string::npos);
}

TEST_F(Tls, ByHostNameTheNameIsVerifiedToo)
{
    TlsServer& srv = serve(s_pki->server);
    irc.Host = "localhost";
    irc.Connect(10);
    EXPECT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
    EXPECT_TRUE(refusals.empty());
}

// A refused certificate: the connect fails, nothing of the registration leaves, and the host hears all of it.
struct RefusalCase
{
    const char* name;
    Issued Pki::*cert;
    bool trustOurCa;
    tls::Problem problem;
    const char* issuer; // part of the issuer's name
    const char* names;  // the names the certificate is for, joined by blanks
};

class TlsRefusal : public Tls, public ::testing::WithParamInterface<RefusalCase>
{};

// clang-format off
const RefusalCase kRefusals[] = {
    {"WrongName",        &Pki::otherName, true,  tls::Problem::NameMismatch,  "CN = MORVA Test CA", "irc.other"},
    {"UnknownCa",        &Pki::stranger,  true,  tls::Problem::UnknownIssuer, "CN = Stranger CA",   "127.0.0.1"},
    {"NoExtraCaTrusted", &Pki::server,    false, tls::Problem::UnknownIssuer, "CN = MORVA Test CA", "127.0.0.1 localhost"},
};
// clang-format on

TEST_P(TlsRefusal, StopsTheConnectAndTellsWhoIssuedItForWhatAndWhy)
{
    const RefusalCase& c = GetParam();
    const Issued& cert = s_pki->*c.cert;
    TlsServer& srv = serve(cert);
    if (!c.trustOurCa)
        irc.TlsCaFile.clear();
    EXPECT_THROW(irc.Connect(10), EIdTlsRefused);
    EXPECT_FALSE(irc.Connected());
    ASSERT_EQ(refusals.size(), 1u);
    const TIdTlsRefusal& r = refusals[0];
    EXPECT_EQ(r.Host, "127.0.0.1");
    EXPECT_EQ(r.Port, srv.port());
    EXPECT_EQ(r.Certificate.problem, c.problem) << r.Certificate.detail;
    EXPECT_FALSE(r.Certificate.detail.empty());
    EXPECT_NE(r.Certificate.issuer.find(c.issuer), std::string::npos) << r.Certificate.issuer;
    std::string names;
    for (const auto& n : r.Certificate.names)
        names += (names.empty() ? "" : " ") + n;
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(r.Certificate.fingerprint, cert.fingerprint);
    // The server never gets a line: the registration is not sent over a link we did not accept.
    host.runFor(100);
    EXPECT_EQ(srv.received(), "");
    EXPECT_TRUE(only("OnSend").empty()) << dump();
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tls, PinnedCertificateIsAcceptedAndAChangedOneRefusedAgain)
{
    TlsServer& srv = serve(s_pki->stranger);
    // As a user may have copied it: lower case, without colons.
    std::string pin;
    for (char ch : s_pki->stranger.fingerprint)
        if (ch != ':')
            pin += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    irc.TlsPinnedFingerprints = {pin};
    irc.Connect(10);
    ASSERT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(irc.TlsPeer().problem, tls::Problem::UnknownIssuer) << "accepted by the pin, not by the chain";
    irc.Disconnect(true);

    srv.setCertificate(s_pki->strangerNext.pem);
    EXPECT_THROW(irc.Connect(10), EIdTlsRefused);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].Certificate.fingerprint, s_pki->strangerNext.fingerprint);
    EXPECT_FALSE(irc.Connected());
}

TEST_F(Tls, ClientCertificateIsOffered)
{
    TlsServer& srv = serve(s_pki->server);
    irc.TlsClientCertFile = s_pki->client.pem;
    irc.Connect(10);
    ASSERT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
    EXPECT_EQ(srv.clientSubject(), "/CN=morva-user");
}

// The certificate is judged within the handshake: a server that fails it never sees the client's certificate,
// whatever the certificate's fault; one that is pinned does.
TEST_F(Tls, ClientCertificateIsNeverShownToARefusedServer)
{
    struct Case
    {
        const char* name;
        Issued Pki::*cert;
        bool pinned;
    };
    const Case cases[] = {
        {"unknown issuer", &Pki::stranger, false},
        {"other name", &Pki::otherName, false},
        {"unknown issuer, pinned", &Pki::stranger, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refusals.clear();
        TlsServer& srv = serve(s_pki->*c.cert);
        irc.TlsClientCertFile = s_pki->client.pem;
        irc.TlsPinnedFingerprints.clear();
        if (c.pinned)
            irc.TlsPinnedFingerprints.insert((s_pki->*c.cert).fingerprint);
        if (c.pinned) {
            irc.Connect(10);
            ASSERT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
            EXPECT_EQ(srv.clientCertificatesSeen(), 1);
            irc.Disconnect(true);
            continue;
        }
        EXPECT_THROW(irc.Connect(10), EIdTlsRefused);
        EXPECT_TRUE(srv.waitFailedHandshake(pump()));
        EXPECT_EQ(srv.handshakes(), 0);
        EXPECT_EQ(srv.clientCertificatesSeen(), 0);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].Certificate.fingerprint, (s_pki->*c.cert).fingerprint);
    }
}

// A connect begun early does its handshake at once; the connect proper takes the session over, or reports the
// refusal as its own.
TEST_F(Tls, APreconnectHandshakesAtOnceAndTheConnectTakesItOver)
{
    TlsServer& srv = serve(s_pki->server);
    irc.TlsClientCertFile = s_pki->client.pem;
    irc.Preconnect();
    ASSERT_TRUE(srv.waitHandshake(pump()));
    EXPECT_FALSE(irc.Connected());
    irc.Connect(10);
    ASSERT_TRUE(srv.waitFor(" :Real Name\r\n", pump()));
    EXPECT_EQ(srv.clientSubject(), "/CN=morva-user");
    EXPECT_EQ(irc.TlsPeer().fingerprint, s_pki->server.fingerprint);
}

TEST_F(Tls, ARefusedPreconnectIsRefusedByTheConnect)
{
    serve(s_pki->stranger);
    irc.Preconnect();
    EXPECT_THROW(irc.Connect(10), EIdTlsRefused);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].Certificate.fingerprint, s_pki->stranger.fingerprint);
    EXPECT_FALSE(irc.Connected());
}

TEST_F(Tls, ClientCertificateThatDoesNotLoadFailsTheConnectWithItsName)
{
    serve(s_pki->server);
    irc.TlsClientCertFile = s_pki->pki.dir() + "/missing.pem";
    try {
        irc.Connect(10);
        FAIL() << "connected without the client certificate";
    } catch (const EIdTlsRefused&) {
        FAIL() << "not a refusal of the server";
    } catch (const EIdTlsError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.pem"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(refusals.empty());
}

TEST_F(Tls, PlainServerThatHangsUpFailsTheHandshake)
{
    serve(s_pki->server);
    irc.Port = server.port(); // the plain loopback server: it takes the hello and closes
    std::thread closer([this] {
        for (int i = 0; i < 300 && server.connections() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.closeClient();
    });
    EXPECT_THROW(irc.Connect(10), EIdTlsError);
    closer.join();
    EXPECT_TRUE(refusals.empty());
    EXPECT_FALSE(irc.Connected());
}

TEST_F(Tls, ServerClosingEndsTheLinkWithANote)
{
    serve(s_pki->server);
    irc.Connect(10);
    ASSERT_TRUE(tlsServer->waitFor(" :Real Name\r\n", pump()));
    tlsServer.reset();
    EXPECT_TRUE(host.runUntil([&] { return !only("OnNote\tLinkLost").empty(); })) << dump();
}
