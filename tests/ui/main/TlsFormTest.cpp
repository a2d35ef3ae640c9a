// The main window over TLS: a refused certificate's line in the system window, the question, the trusted
// certificate kept for its host and a changed one refused again.
#include "FormFixture.h"
#include "tests/support/TestPki.h"
#include "tests/support/TlsServer.h"
#include "text/Cp1251.h"
#include "view/TIRCMemo.h"

#include <QDateTime>
#include <QTest>

namespace morva::test {
namespace {

class TlsFormTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_TRUE(pki.ok());
        ca = pki.makeCa("ca", "Stranger CA");
        first = pki.issue("first", "irc.test", "IP:127.0.0.1", ca);
        second = pki.issue("second", "irc.test", "IP:127.0.0.1", ca);
        ASSERT_TRUE(pki.ok());
        server = std::make_unique<TlsServer>(first.pem);
        setStored("Server", QStringLiteral("-1"));
        setStored("Host", QStringLiteral("127.0.0.1"));
        setStored("Port", QString::number(server->port()));
        setStored("Nick", QStringLiteral("me"));
        setStored("TLS", QStringLiteral("-1"));
        confirmTrust = [this](const QString& text) {
            questions.push_back(text);
            return trust;
        };
    }

    static FakeServer::Pump pump()
    {
        return [](int ms) { QTest::qWait(ms); };
    }

    // The system window's lines (UTF-8).
    std::vector<std::string> systemLines() const
    {
        std::vector<std::string> out;
        const WindowRegistry& r = form->registry();
        const TIRCMemo* v = r.viewAt(r.IndexOf(std::string("Система"), WindowRegistry::Kind::View));
        for (int i = 0; v && i < v->lineCount(); ++i)
            out.push_back(std::string(v->lineText(i)));
        return out;
    }
    int refusalLines() const
    {
        int n = 0;
        for (const std::string& l : systemLines())
            n += l.find("Сертификат сервера не принят: ") != std::string::npos;
        return n;
    }

    TestPki pki;
    Issued ca, first, second;
    std::unique_ptr<TlsServer> server;
    std::vector<QString> questions;
    bool trust = false;
};

TEST_F(TlsFormTest, RefusedCertificateIsShownAndNotTrustedUnlessTheUserSaysSo)
{
    create().ToolButton1Click();
    EXPECT_FALSE(form->IdIRC1.Connected());
    const std::vector<std::string> lines = systemLines();
    ASSERT_EQ(refusalLines(), 1) << ::testing::PrintToString(lines);
    std::string line;
    for (const std::string& l : lines)
        if (l.find("Сертификат") != std::string::npos)
            line = l;
    EXPECT_NE(line.find("Сертификат сервера не принят: издатель не входит в число доверенных; сервер 127.0.0.1, "
                        "издатель: O = MORVA tests, CN = Stranger CA, выдан для: 127.0.0.1, SHA-256: " +
                        first.fingerprint),
              std::string::npos)
        << line;
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(first.fingerprint)));
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Доверять этому сертификату для 127.0.0.1?")));
    EXPECT_EQ(store().value(QStringLiteral("TlsPins/127.0.0.1")), QVariant());
    EXPECT_EQ(server->received(), "");
    // Declined, it is not asked about again by a timer.
    QTest::qWait(300);
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(TlsFormTest, TrustedCertificateIsKeptForTheHostAndAChangedOneRefusedAgain)
{
    trust = true;
    create().ToolButton1Click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(store().value(QStringLiteral("TlsPins/127.0.0.1")).toString(), QString::fromStdString(first.fingerprint));
    // Tried again at once, and this time the registration goes over the link.
    ASSERT_TRUE(server->waitFor("NICK me\r\n", pump()));
    EXPECT_TRUE(form->IdIRC1.Connected());

    form->IdIRC1.Disconnect(true);
    server->setCertificate(second.pem);
    trust = false;
    form->ToolButton1Click();
    EXPECT_FALSE(form->IdIRC1.Connected());
    EXPECT_EQ(refusalLines(), 2);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[1].contains(QString::fromStdString(second.fingerprint)));
    EXPECT_EQ(store().value(QStringLiteral("TlsPins/127.0.0.1")).toString(), QString::fromStdString(first.fingerprint));
}

// A plain server that offers "sts" sends the client to its secure port at once; over TLS the policy's duration is
// kept for the host, and later connects go straight to TLS.
TEST_F(TlsFormTest, AStsPolicyMovesTheClientToTlsAndIsRemembered)
{
    FakeServer plain;
    setStored("Port", QString::number(plain.port()));
    setStored("TLS", QStringLiteral("0"));
    // The test's own CA is not the system's, and under the policy nobody is asked: the certificate is pinned.
    setStored("TlsPins/127.0.0.1", QString::fromStdString(first.fingerprint));
    create().ToolButton1Click();
    ASSERT_TRUE(plain.waitFor("CAP LS 302\r\n", pump()));
    plain.send(":srv CAP * LS :multi-prefix sts=port=" + std::to_string(server->port()) + ",duration=999\r\n");
    ASSERT_TRUE(server->waitFor("CAP LS 302\r\nNICK me\r\n", pump(), 5000))
        << server->received() << ::testing::PrintToString(systemLines()) << questions.size();
    EXPECT_TRUE(plain.waitPeerClosed(pump()));
    EXPECT_TRUE(form->IdIRC1.UseTls);
    bool said = false;
    for (const std::string& l : systemLines())
        said = said || l.find("Сервер требует защищённое соединение: подключение по TLS на порт " +
                              std::to_string(server->port())) != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(systemLines());
    // A plain offer's duration is not kept; the secure one's is.
    EXPECT_EQ(store().value(QStringLiteral("Sts/127.0.0.1")), QVariant());
    server->send(":srv CAP * LS :sts=duration=300\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().value(QStringLiteral("Sts/127.0.0.1")).isValid(); }, 3000));
    const QStringList policy = store().value(QStringLiteral("Sts/127.0.0.1")).toString().split(QLatin1Char(' '));
    ASSERT_EQ(policy.size(), 2);
    EXPECT_EQ(policy[0].toInt(), server->port());
    EXPECT_NEAR(policy[1].toLongLong(), QDateTime::currentSecsSinceEpoch() + 300, 10);

    // The next connect, with the settings still saying plain: straight to TLS.
    form->IdIRC1.Disconnect(true);
    const int plainBefore = plain.connections();
    const int handshakes = server->handshakes();
    form->ToolButton1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->handshakes() > handshakes; }, 3000));
    EXPECT_EQ(plain.connections(), plainBefore);
    EXPECT_TRUE(questions.empty());
}

// Where the server asked for TLS, its certificate must pass: a refused one is final, nobody is asked to trust it,
// and the line says why. Both the move to the secure port and a kept policy.
TEST_F(TlsFormTest, UnderAnStsPolicyARefusedCertificateIsFinal)
{
    trust = true; // were the user asked, the answer would be yes
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "a kept policy" : "the move to the secure port");
        questions.clear();
        FakeServer plain;
        setStored("Port", QString::number(plain.port()));
        setStored("TLS", QStringLiteral("0"));
        if (kept) {
            setStored("Sts/127.0.0.1",
                      QStringLiteral("%1 %2").arg(server->port()).arg(QDateTime::currentSecsSinceEpoch() + 999));
            create().ToolButton1Click();
        } else {
            create().ToolButton1Click();
            ASSERT_TRUE(plain.waitFor("CAP LS 302\r\n", pump()));
            plain.send(":srv CAP * LS :sts=port=" + std::to_string(server->port()) + ",duration=999\r\n");
            ASSERT_TRUE(server->waitFailedHandshake(pump(), 5000));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return refusalLines() == 1; }, 3000))
            << ::testing::PrintToString(systemLines());
        QTest::qWait(100);
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(store().value(QStringLiteral("TlsPins/127.0.0.1")), QVariant());
        EXPECT_FALSE(form->IdIRC1.Connected());
        EXPECT_EQ(server->handshakes(), 0);
        bool said = false;
        for (const std::string& l : systemLines())
            said = said || l.find("Сервер требует защищённое соединение (STS), а его сертификат не прошёл проверку: "
                                  "подключение отменено") != std::string::npos;
        EXPECT_TRUE(said) << ::testing::PrintToString(systemLines());
        form->close();
        form.reset();
        store().remove(QStringLiteral("Sts/127.0.0.1"));
    }
}

} // namespace
} // namespace morva::test
