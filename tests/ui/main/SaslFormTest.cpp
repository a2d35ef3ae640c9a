// The main window with "Require SASL" on: a link that cannot log in ends before registering, and the system window
// says why in words the user reads.
#include "FormFixture.h"
#include "tests/support/FakeServer.h"
#include "ui/dialogs/SettingEncodings.h"
#include "view/TIRCMemo.h"

#include <QTest>

namespace morva::test {
namespace {

class SaslFormTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        setStored("Server", QStringLiteral("-1"));
        setStored("Host", QStringLiteral("127.0.0.1"));
        setStored("Port", QString::number(server.port()));
        setStored("Nick", QStringLiteral("me"));
        setStored("SaslAccount", QStringLiteral("acct"));
        setStored("SaslRequire", QStringLiteral("-1"));
    }
    static FakeServer::Pump pump()
    {
        return [](int ms) { QTest::qWait(ms); };
    }
    std::string systemText() const
    {
        std::string out;
        const WindowRegistry& r = form->registry();
        const TIRCMemo* v = r.viewAt(r.IndexOf(std::string("Система"), WindowRegistry::Kind::View));
        for (int i = 0; v && i < v->lineCount(); ++i)
            out += std::string(v->lineText(i)) + "\n";
        return out;
    }
    FakeServer server;
};

TEST_F(SaslFormTest, ALoginThatCannotHappenEndsTheLinkWithTheReason)
{
    struct Case
    {
        const char* name;
        const char* password; // the stored account password
        const char* offer;    // the server's capability list, or null for a server without CAP
        const char* why;
    };
    const Case cases[] = {
        {"no password, no certificate", "", nullptr, "для входа не указан ни пароль учётной записи, ни сертификат"},
        {"server without CAP", "pw", nullptr, "сервер не поддерживает CAP и вход в учётную запись (SASL)"},
        {"no sasl offered", "pw", "multi-prefix", "сервер не предлагает вход в учётную запись (SASL)"},
        {"only EXTERNAL", "pw", "sasl=EXTERNAL",
         "сервер принимает вход только способами, для которых нет данных: EXTERNAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStored("SaslPass", QString());
        if (*c.password)
            setStored("SaslPass", encodeStoredPassword(c.password));
        create().ToolButton1Click();
        if (*c.password) {
            ASSERT_TRUE(server.waitFor("CAP LS 302\r\n", pump()));
            server.send(c.offer ? std::string(":srv CAP * LS :") + c.offer + "\r\n"
                                : std::string(":srv 421 * CAP :Unknown command\r\n"));
            ASSERT_TRUE(server.waitPeerClosed(pump()));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return systemText().find(c.why) != std::string::npos; }, 3000))
            << systemText();
        EXPECT_NE(
            systemText().find(std::string("Соединение закрыто без регистрации: включено «Требовать SASL», а ") + c.why),
            std::string::npos)
            << systemText();
        EXPECT_FALSE(form->IdIRC1.Connected());
        EXPECT_EQ(server.received().find("NICK"), std::string::npos) << server.received();
        form->close();
        form.reset();
    }
}

} // namespace
} // namespace morva::test
