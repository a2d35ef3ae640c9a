// Several networks in one window: a session per stored network, their tabs grouped and marked, the keys that move
// through every tab, lines that stay in their own network's windows, and the commands that name a network.
#include "FormFixture.h"
#include "popup/TMSNPopUp.h"
#include "popup/TMouseLabel.h"
#include "popup/TfrmMSNPopUp.h"
#include "text/Cp1251.h"
#include "ui/dialogs/NetworkStore.h"
#include "ui/main/ChatLog.h"
#include "view/TIRCMemo.h"

#include <string>
#include <vector>

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace morva::test {
namespace {

const std::string kSystem = text::fromUtf8("Система");

class Sessions : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        std::vector<NetworkConfig> networks(2);
        networks[0].id = QStringLiteral("1");
        networks[0].name = "Dawnhall";
        networks[0].servers = {{"127.0.0.1", 6667, false}};
        networks[1].id = QStringLiteral("2");
        networks[1].name = "Libera";
        networks[1].servers = {{"127.0.0.2", 6667, false}};
        QSettings s = store();
        saveNetworks(s, networks);
        create();
    }

    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < form->sPageControl1->count(); ++i)
            out.push_back(form->sPageControl1->tabText(i).toStdString());
        return out;
    }
    // The lines of a network's window, empty when it has none.
    std::vector<std::string> shown(int network, const std::string& window) const
    {
        const Session& net = form->session(network);
        const TIRCMemo* v = net.memoAt(net.registry().IndexOf(window, WindowRegistry::Kind::View));
        std::vector<std::string> out;
        for (int i = 0; v && i < v->lineCount(); ++i)
            out.push_back(std::string(v->lineText(i)));
        return out;
    }
};

TEST_F(Sessions, EachNetworkHasItsSessionAndItsTabsStandTogether)
{
    ASSERT_EQ(form->sessionCount(), 2);
    EXPECT_EQ(form->session(0).name(), "Dawnhall");
    EXPECT_EQ(form->session(1).name(), "Libera");
    // Made in a mixed order, shown by network: each server window first, the same channel name twice.
    form->session(1).FindMemo(kSystem);
    form->session(1).FindMemo("#X");
    form->session(0).FindMemo(kSystem);
    form->session(0).FindMemo("#X");
    form->session(1).FindMemo("BOB");
    EXPECT_EQ(captions(), (std::vector<std::string>{"Dawnhall", "#X", "Libera", "#X", "BOB"}));
    for (int page = 0; page < form->sPageControl1->count(); ++page)
        EXPECT_FALSE(form->sPageControl1->tabIcon(page).isNull()) << page;
    // The network's colour on every tab of it (the edge of the square), the server window's square filled.
    const auto pixel = [&](int page, int x) {
        return form->sPageControl1->tabIcon(page).pixmap(12, 12).toImage().pixelColor(x, x);
    };
    EXPECT_EQ(pixel(0, 1), pixel(1, 1));
    EXPECT_EQ(pixel(2, 1), pixel(4, 1));
    EXPECT_NE(pixel(0, 1), pixel(2, 1));
    EXPECT_EQ(pixel(0, 6), pixel(0, 1));
    EXPECT_NE(pixel(1, 6), pixel(1, 1));
    EXPECT_EQ(form->sessionOfPage(1), &form->session(0));
    EXPECT_EQ(form->sessionOfPage(3), &form->session(1));
}

TEST_F(Sessions, LinesStayInTheirNetworksWindowsAndTheNoteNamesTheNetwork)
{
    form->session(0).FindMemo(kSystem);
    form->session(0).FindMemo("#X");
    form->session(1).FindMemo(kSystem);
    form->session(1).FindMemo("#X");
    form->sPageControl1->setCurrentIndex(0);
    form->session(1).IdIRC1.InjectLine(":bob!b@h PRIVMSG #X :only on libera");
    ASSERT_EQ(shown(1, "#X").size(), 1u);
    EXPECT_NE(shown(1, "#X").front().find("only on libera"), std::string::npos);
    EXPECT_TRUE(shown(0, "#X").empty());
    // The popup and the title say which network the line came from.
    ASSERT_NE(form->popup(), nullptr);
    ASSERT_FALSE(form->popup()->openPopups().empty());
    EXPECT_TRUE(form->popup()->openPopups().back()->lblTitle()->text().startsWith(QStringLiteral("[Libera]")));
    form->session(1).IdIRC1.InjectLine(":bob!b@h PRIVMSG NewUser :psst");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("MORVA (Libera 1)"));
}

TEST_F(Sessions, KeysMoveThroughEveryTabOfEveryNetwork)
{
    form->session(0).FindMemo(kSystem);
    form->session(0).FindMemo("#X");
    form->session(1).FindMemo(kSystem);
    form->session(1).FindMemo("#X");
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->sPageControl1->setCurrentIndex(0);
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int page;
    };
    const Step steps[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_4, Qt::AltModifier, 3},
        {Qt::Key_PageDown, Qt::ControlModifier, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 3},
        {Qt::Key_1, Qt::AltModifier, 0},
        {Qt::Key_9, Qt::AltModifier, 0},
    };
    for (const Step& s : steps) {
        QTest::keyClick(form->sEdit1, s.key, s.mods);
        EXPECT_EQ(form->sPageControl1->currentIndex(), s.page) << s.key;
    }
}

TEST_F(Sessions, CommandsNameTheirNetwork)
{
    form->session(1).FindMemo(kSystem);
    form->sPageControl1->setCurrentIndex(0);
    ASSERT_EQ(&form->sessionInView(), &form->session(1));
    form->sEdit1->setText(QStringLiteral("/disconnect Nowhere"));
    QTest::keyClick(form->sEdit1, Qt::Key_Return);
    ASSERT_FALSE(shown(1, kSystem).empty());
    EXPECT_NE(shown(1, kSystem).back().find(text::fromUtf8("Нет такой сети: Nowhere")), std::string::npos);
    form->sEdit1->setText(QStringLiteral("/connect"));
    QTest::keyClick(form->sEdit1, Qt::Key_Return);
    EXPECT_NE(shown(1, kSystem).back().find(text::fromUtf8("/connect сеть")), std::string::npos);
    // "/server" moves the network in view to another server.
    form->sEdit1->setText(QStringLiteral("/server 127.0.0.1 1 +"));
    QTest::keyClick(form->sEdit1, Qt::Key_Return);
    EXPECT_EQ(form->session(1).connection().host, "127.0.0.1");
    EXPECT_EQ(form->session(1).connection().port, 1);
    EXPECT_TRUE(form->session(1).connection().tls);
    EXPECT_EQ(form->session(0).connection().port, 6667);
}

// A link names a server: its network is used, or a new one is made (and kept) from the first network's identity.
TEST_F(Sessions, ALinkUsesItsServersNetworkOrMakesOne)
{
    ASSERT_TRUE(form->openIrcUrl("irc://127.0.0.2:6667/#x"));
    EXPECT_EQ(form->sessionCount(), 2);
    EXPECT_FALSE(form->openIrcUrl("http://example.test/"));
    // Nothing listens on port 1: the try fails at once, and the network stays.
    ASSERT_TRUE(form->openIrcUrl("ircs://127.0.0.1:1/#y"));
    ASSERT_EQ(form->sessionCount(), 3);
    EXPECT_EQ(form->session(2).connection().host, "127.0.0.1");
    EXPECT_EQ(form->session(2).connection().port, 1);
    EXPECT_TRUE(form->session(2).connection().tls);
    EXPECT_EQ(form->session(2).connection().nick, form->session(0).connection().nick);
    QSettings s = store();
    const std::vector<NetworkConfig> stored = loadNetworks(s);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].name, "127.0.0.1");
}

// A bouncer that lists its networks: each becomes a network of its own through the same server and identity, bound
// to the bouncer's network, connected at once and never stored; a network the bouncer drops goes.
TEST_F(FormFixture, ABouncersNetworksBecomeNetworksOfTheirOwn)
{
    create();
    // Nothing listens on port 1: every connect fails at once, on the loopback.
    TForm1::ConnectionSettings c;
    c.host = "127.0.0.1";
    c.port = 1;
    c.nick = "vasya";
    form->setConnectionSettings(c);
    form->IdIRC1.InjectLine(":bnc BOUNCER NETWORK 7 name=Libera;state=connected");
    form->IdIRC1.InjectLine(":bnc BOUNCER NETWORK 9 name=OFTC;state=connected");
    ASSERT_EQ(form->sessionCount(), 3);
    Session& libera = form->session(1);
    EXPECT_EQ(libera.name(), "Libera");
    EXPECT_EQ(libera.IdIRC1.BouncerNetId, "7");
    EXPECT_EQ(libera.network().bouncerParent, form->session(0).id());
    EXPECT_EQ(libera.connection().host, "127.0.0.1");
    EXPECT_EQ(libera.connection().nick, "vasya");
    // Its connect comes from the event loop, and fails here with a line in its own server window.
    for (int i = 0; i < 50 && libera.registry().Count() == 0; ++i)
        QTest::qWait(20);
    EXPECT_GT(libera.registry().Count(), 0);
    {
        QSettings s = store();
        EXPECT_EQ(loadNetworks(s).size(), 1u);
    }
    form->IdIRC1.InjectLine(":bnc BOUNCER NETWORK 7 *");
    for (int i = 0; i < 50 && form->sessionCount() > 2; ++i)
        QTest::qWait(20);
    ASSERT_EQ(form->sessionCount(), 2);
    EXPECT_EQ(form->session(1).name(), "OFTC");
}

// With several networks each keeps its logs in a folder of its own name; one network keeps the folder as it was.
TEST_F(FormFixture, LogsGoToTheNetworksOwnFolderWhenThereAreSeveral)
{
    setStored("Logs", QStringLiteral("-1"));
    create();
    ASSERT_NE(form->chatLog(), nullptr);
    EXPECT_EQ(form->chatLog()->folder(), QDir(dataDir).filePath(QStringLiteral("Logs")));
    form->close();
    form.reset();
    std::vector<NetworkConfig> networks(2);
    networks[0].id = QStringLiteral("1");
    networks[0].name = "Dawnhall";
    networks[1].id = QStringLiteral("2");
    networks[1].name = "Libera/Chat";
    {
        QSettings s = store();
        saveNetworks(s, networks);
    }
    create();
    ASSERT_EQ(form->sessionCount(), 2);
    ASSERT_NE(form->session(1).chatLog(), nullptr);
    EXPECT_EQ(form->chatLog()->folder(), QDir(dataDir).filePath(QStringLiteral("Logs/Dawnhall")));
    EXPECT_EQ(form->session(1).chatLog()->folder(), QDir(dataDir).filePath(QStringLiteral("Logs/Libera_Chat")));
}

// One network: the window as before, the server tab "Система" and no marks.
TEST_F(FormFixture, OneNetworkKeepsTheWindowAsItWas)
{
    create();
    ASSERT_EQ(form->sessionCount(), 1);
    form->FindMemo(kSystem);
    EXPECT_EQ(form->sPageControl1->tabText(0), QStringLiteral("Система"));
    EXPECT_TRUE(form->sPageControl1->tabIcon(0).isNull());
}

} // namespace
} // namespace morva::test
