// Engines over TLS on a real inspircd (its GnuTLS module) with anope linked to it: the server's certificate comes
// from a throw-away CA made here, so that verification is exercised both ways; a client certificate is known to
// the server by its fingerprint and logs in to an account with SASL EXTERNAL.
#include "engine/IdExceptions.h"
#include "engine/TIdAntiFreeze.h"
#include "tests/engine/LiveClient.h"
#include "tests/support/Inspircd.h"
#include "tests/support/TestPki.h"

#include <cctype>
#include <memory>

#include <gtest/gtest.h>

using namespace morva;
using namespace morva::test;

namespace {

// The certificates of the suite: our CA, the server's certificate it signs (for the server's name and its
// address, not for "localhost"), a stranger's CA, and two client certificates.
struct Pki
{
    TestPki pki;
    Issued ca = pki.makeCa("ca", "MORVA Test CA");
    Issued server = pki.issue("server", Inspircd::kName, std::string("DNS:") + Inspircd::kName + ",IP:127.0.0.1", ca);
    Issued strangerCa = pki.makeCa("stranger-ca", "Stranger CA");
    Issued client = pki.issue("client", "morva-user", "", ca);
    Issued otherClient = pki.issue("other-client", "someone-else", "", strangerCa);
};

// A fingerprint as inspircd writes it: lower-case hex without colons.
std::string serverForm(const std::string& fingerprint)
{
    std::string out;
    for (char ch : fingerprint)
        if (ch != ':')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

class InspircdTls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pki = std::make_unique<Pki>();
        if (s_pki->pki.ok())
            s_server = std::make_unique<Inspircd>(true, Inspircd::Tls{s_pki->server.cert, s_pki->server.key});
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_pki.reset();
    }

    void SetUp() override
    {
        if (!Inspircd::available() || !Inspircd::servicesAvailable())
            GTEST_SKIP() << "inspircd or anope is not installed";
        ASSERT_TRUE(s_pki->pki.ok()) << "the openssl program could not make the certificates";
        ASSERT_TRUE(s_server && s_server->ok()) << "inspircd with anope did not start\n"
                                                << (s_server ? s_server->logs() : "");
    }

    bool until(const std::function<bool()>& pred, int ms = 5000) { return host.runUntil(pred, ms); }

    // An engine set to reach the TLS listener, trusting our CA, with the refusals it hears of.
    std::unique_ptr<LiveClient> tlsClient(const std::string& nick)
    {
        auto c = std::make_unique<LiveClient>(host, s_server->tlsPort(), nick);
        c->irc.UseTls = true;
        c->irc.TlsCaFile = s_pki->ca.cert;
        c->irc.OnTlsRefused = [this](TIdTCPClient*, const TIdTlsRefusal& r) { refusals.push_back(r); };
        return c;
    }

    bool registered(LiveClient& c)
    {
        return until([&] { return c.irc.State() == TIdIRCState::Registered; });
    }

    LoopHost host;
    TIdAntiFreeze antiFreeze{host};
    std::vector<TIdTlsRefusal> refusals;
    static std::unique_ptr<Pki> s_pki;
    static std::unique_ptr<Inspircd> s_server;
};

std::unique_ptr<Pki> InspircdTls::s_pki;
std::unique_ptr<Inspircd> InspircdTls::s_server;

} // namespace

// The chain verifies against our CA and the address against the certificate's; two engines register and talk to
// each other through the server, one in Windows-1251 and one in UTF-8.
TEST_F(InspircdTls, VerifiedLinksCarryMessagesBothWays)
{
    auto a = tlsClient("tlsalice");
    auto b = tlsClient("tlsbob");
    a->irc.Connect(10);
    b->irc.Connect(10);
    ASSERT_TRUE(registered(*a)) << a->dump();
    ASSERT_TRUE(registered(*b)) << b->dump();
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(a->irc.TlsPeer().problem, tls::Problem::None) << a->irc.TlsPeer().detail;
    EXPECT_EQ(a->irc.TlsPeer().fingerprint, s_pki->server.fingerprint);

    a->irc.Encoding = text::WireEncoding::Cp1251;
    a->irc.SendPrivmsg("tlsbob", "hello over TLS Привет");
    ASSERT_TRUE(until([&] { return !b->texts.empty(); })) << b->dump();
    EXPECT_EQ(b->texts.front(), "hello over TLS Привет");
    b->irc.SendPrivmsg("tlsalice", "and back 😀");
    ASSERT_TRUE(until([&] { return !a->texts.empty(); })) << a->dump();
    EXPECT_EQ(a->texts.front(), "and back рџ\xC2\x98Ђ") << "UTF-8 read as Windows-1251, as that setting says";
    EXPECT_TRUE(a->hasPrefix("OnMessage\ttlsbob!")) << a->dump();
}

// A certificate the engine does not accept: the connect fails with the refusal, which names the certificate, and
// no line of the registration reaches the server.
struct InspircdRefusalCase
{
    const char* name;
    const char* host;
    Issued Pki::*ca; // the extra trusted root; nullptr: none
    tls::Problem problem;
};

class InspircdTlsRefusal : public InspircdTls, public ::testing::WithParamInterface<InspircdRefusalCase>
{};

const InspircdRefusalCase kRefusals[] = {
    {"WrongHostName", "localhost", &Pki::ca, tls::Problem::NameMismatch},
    {"UnknownCa", "127.0.0.1", &Pki::strangerCa, tls::Problem::UnknownIssuer},
    {"NoExtraCa", "127.0.0.1", nullptr, tls::Problem::UnknownIssuer},
};

TEST_P(InspircdTlsRefusal, RefusesTheServersCertificate)
{
    const InspircdRefusalCase& c = GetParam();
    auto a = tlsClient("refused");
    a->irc.Host = c.host;
    a->irc.TlsCaFile = c.ca ? (s_pki.get()->*c.ca).cert : std::string();
    EXPECT_THROW(a->irc.Connect(10), EIdTlsRefused);
    EXPECT_FALSE(a->irc.Connected());
    ASSERT_EQ(refusals.size(), 1u);
    const TIdTlsRefusal& r = refusals[0];
    EXPECT_EQ(r.Host, c.host);
    EXPECT_EQ(r.Port, s_server->tlsPort());
    EXPECT_EQ(r.Certificate.problem, c.problem) << r.Certificate.detail;
    EXPECT_FALSE(r.Certificate.detail.empty());
    EXPECT_EQ(r.Certificate.fingerprint, s_pki->server.fingerprint);
    EXPECT_NE(r.Certificate.issuer.find("MORVA Test CA"), std::string::npos) << r.Certificate.issuer;
    EXPECT_TRUE(a->sent().empty()) << a->dump();
}

INSTANTIATE_TEST_SUITE_P(Certificates, InspircdTlsRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The user's pin lets a certificate through that the chain does not: the registration completes.
TEST_F(InspircdTls, PinnedCertificateIsAccepted)
{
    auto a = tlsClient("pinned");
    a->irc.TlsCaFile = s_pki->strangerCa.cert;
    a->irc.TlsPinnedFingerprints = {serverForm(s_pki->server.fingerprint)};
    a->irc.Connect(10);
    ASSERT_TRUE(registered(*a)) << a->dump();
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(a->irc.TlsPeer().problem, tls::Problem::UnknownIssuer) << "accepted by the pin, not by the chain";
}

// The client certificate reaches the server: its WHOIS of the engine's own nick names the certificate's
// fingerprint (276, which the engine passes on as a raw line), and without a certificate there is none.
TEST_F(InspircdTls, ClientCertificateShowsAsTheCertificateFingerprint)
{
    auto withCert = tlsClient("withcert");
    withCert->irc.TlsClientCertFile = s_pki->client.pem;
    auto without = tlsClient("nocert");
    withCert->irc.Connect(10);
    without->irc.Connect(10);
    for (LiveClient* c : {withCert.get(), without.get()}) {
        ASSERT_TRUE(registered(*c)) << c->dump();
        c->irc.SendRaw("WHOIS " + c->irc.Nick());
        ASSERT_TRUE(until([&] { return c->hasPrefix("OnSystem\t!" + std::string(Inspircd::kName) + "\t318\t"); }))
            << c->dump();
    }
    const std::string certFp = "OnRaw\t!" + std::string(Inspircd::kName) + "\t276\t";
    EXPECT_TRUE(withCert->hasPrefix(certFp)) << withCert->dump();
    const std::string fp = serverForm(s_pki->client.fingerprint);
    EXPECT_TRUE(
        std::any_of(withCert->log.begin(), withCert->log.end(),
                    [&](const std::string& l) { return l.rfind(certFp, 0) == 0 && l.find(fp) != std::string::npos; }))
        << fp << "\n"
        << withCert->dump();
    EXPECT_FALSE(without->hasPrefix(certFp)) << without->dump();
}

// SASL EXTERNAL against the services: an account with the client certificate on its list is logged in to by the
// certificate alone, before the welcome; a certificate on no list is refused and the registration goes on.
TEST_F(InspircdTls, SaslExternalLogsInByTheCertificate)
{
    const std::string account = "certuser";
    {
        auto r = tlsClient(account);
        r->irc.TlsClientCertFile = s_pki->client.pem;
        r->irc.Connect(10);
        ASSERT_TRUE(registered(*r)) << r->dump();
        r->irc.SendPrivmsg("NickServ", "REGISTER cert-Pass-1");
        ASSERT_TRUE(until([&] { return r->irc.MyUser() && r->irc.MyUser()->Account() == account; })) << r->dump();
        const std::string fp = serverForm(s_pki->client.fingerprint);
        r->irc.SendPrivmsg("NickServ", "CERT ADD " + fp);
        // NickServ confirms by naming the fingerprint.
        ASSERT_TRUE(until([&] {
            return std::any_of(r->log.begin(), r->log.end(), [&](const std::string& l) {
                return l.rfind("OnNotice\tNickServ!", 0) == 0 && l.find(fp) != std::string::npos;
            });
        })) << r->dump();
        r->irc.SendRaw("QUIT");
        ASSERT_TRUE(until([&] { return !r->irc.ReaderRunning(); }));
    }

    struct Case
    {
        const char* name;
        Issued Pki::*cert;
        const char* note;
        const char* account;
    };
    const Case cases[] = {
        {"certificate on the account's list", &Pki::client, "OnNote\tSaslDone\t", "certuser"},
        {"certificate on no list", &Pki::otherClient, "OnNote\tSaslFailed\t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = tlsClient("external");
        a->irc.SaslExternal = true;
        a->irc.TlsClientCertFile = (s_pki.get()->*c.cert).pem;
        a->irc.Connect(10);
        ASSERT_TRUE(until([&] { return a->hasPrefix("OnNote\tSasl"); })) << a->dump();
        EXPECT_TRUE(a->hasPrefix(c.note)) << a->dump();
        EXPECT_TRUE(a->has("OnSend\tAUTHENTICATE EXTERNAL")) << a->dump();
        ASSERT_TRUE(registered(*a)) << a->dump();
        ASSERT_NE(a->irc.MyUser(), nullptr);
        EXPECT_EQ(a->irc.MyUser()->Account(), c.account) << a->dump();
        a->irc.SendRaw("QUIT");
        EXPECT_TRUE(until([&] { return !a->irc.ReaderRunning(); })) << a->dump();
    }
}
