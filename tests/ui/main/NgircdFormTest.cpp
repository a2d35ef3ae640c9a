// The main window on a real ngircd, with a second engine as the other user: the auto-join, messages both ways, an
// action, a private message, a nick change, operator given and taken, a kick and a quit, each checked in the
// windows and the nick list.
#include "LiveFormFixture.h"
#include "tests/support/Ngircd.h"

#include <QLineEdit>

namespace morva::test {
namespace {

using Strings = std::vector<std::string>;

class NgircdForm : public LiveFormFixture
{
protected:
    void SetUp() override
    {
        if (!Ngircd::available())
            GTEST_SKIP() << "ngircd is not installed";
        FormFixture::SetUp();
        ASSERT_TRUE(server.ok()) << "ngircd did not start";
    }

    // Connects as alice with the stored-settings path the connect button takes, and waits for the auto-join.
    void connectAlice(text::WireEncoding encoding = text::WireEncoding::Cp1251)
    {
        form->reconnectFirstDelay = 1;
        form->reconnectMaxDelay = 2;
        TForm1::ConnectionSettings c;
        c.host = "127.0.0.1";
        c.port = server.port();
        c.nick = "alice";
        c.ident = "alice";
        c.realName = "Alice";
        c.encoding = encoding;
        form->setConnectionSettings(c);
        form->ToolButton1Click();
        ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice"}; })) << dump("Система");
    }

    Ngircd server;
};

TEST_F(NgircdForm, TwoUsersInTheWindows)
{
    create();
    TIdIRC& irc = form->IdIRC1;
    irc.Host = "127.0.0.1";
    irc.Port = server.port();
    irc.SetNick("alice");
    irc.Username = "alice";
    irc.RealName = "Alice";
    form->FindMemo(std::string("Система"));
    irc.Connect(10);
    // The user-count reply ends the registration and brings the join of the auto-join channel.
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice"}; })) << dump("Система");
    ASSERT_FALSE(shown("#DAWNHALL").empty());
    EXPECT_EQ(shown("#DAWNHALL")[0], "alice [~alice@127.0.0.1] зашел на #Dawnhall");
    EXPECT_TRUE(shows("Система", "-> JOIN #Dawnhall")) << dump("Система");

    TIdIRC bob(host);
    bob.Host = "127.0.0.1";
    bob.Port = server.port();
    bob.SetNick("bob");
    bob.Username = "bob";
    bob.RealName = "Bob";
    Strings bobHeard;
    bob.OnMessage = [&](TIdIRC*, TIdIRCUser* u, TIdIRCChannel*, const std::string& text) {
        bobHeard.push_back(u->Nick() + ": " + text);
    };
    bob.Connect(10);
    ASSERT_TRUE(until([&] { return bob.State() == TIdIRCState::Registered; }));
    bob.SendJoin("#Dawnhall");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "bob"}; })) << dump("#DAWNHALL");
    EXPECT_TRUE(shows("#DAWNHALL", "bob [~bob@127.0.0.1] зашел на #Dawnhall")) << dump("#DAWNHALL");

    // Messages both ways; the channel is not in view, so bob's raises a popup.
    bob.SendPrivmsg("#Dawnhall", std::string("привет, \x03"
                                             "4Алиса"));
    ASSERT_TRUE(until([&] { return shows("#DAWNHALL", "<bob> привет, Алиса"); })) << dump("#DAWNHALL");
    ASSERT_EQ(form->popup()->openPopups().size(), 1u);
    EXPECT_EQ(form->popup()->openPopups()[0]->lblTitle()->text(), QStringLiteral("#Dawnhall"));
    irc.SendPrivmsg("#Dawnhall", "hi bob");
    ASSERT_TRUE(until([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, Strings{"alice: hi bob"});
    EXPECT_TRUE(shows("Система", "-> PRIVMSG #Dawnhall :hi bob"));

    bob.SendAction("#Dawnhall", "waves");
    ASSERT_TRUE(until([&] { return shows("#DAWNHALL", "bob waves"); })) << dump("#DAWNHALL");
    bob.SendPrivmsg("alice", "psst");
    ASSERT_TRUE(until([&] { return shows("bob", "<bob> psst"); }));

    // A nick change reaches the channel and the private window, which takes the new name.
    bob.SetNick("Robert");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "Robert"}; })) << dump("#DAWNHALL");
    EXPECT_TRUE(shows("#DAWNHALL", "bob [~bob@127.0.0.1]  теперь известен как Robert"));
    EXPECT_TRUE(shows("ROBERT", "bob [~bob@127.0.0.1]  теперь известен как Robert")) << dump("ROBERT");

    irc.SendMode("#Dawnhall", "+o", "Robert");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "@Robert"}; })) << dump("#DAWNHALL");
    EXPECT_TRUE(shows("#DAWNHALL", "alice[~alice@127.0.0.1] включил режим +o Robert")) << dump("#DAWNHALL");
    irc.SendMode("#Dawnhall", "-o", "Robert");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "Robert"}; })) << dump("#DAWNHALL");

    irc.SendKick("#Dawnhall", "Robert", "enough");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice"}; })) << dump("#DAWNHALL");
    // Joined after the names reply, Robert has no lasting record in our engine, so no address is known.
    EXPECT_TRUE(shows("#DAWNHALL", "alice кикнул Robert [~bob@127.0.0.1] по причине: enough")) << dump("#DAWNHALL");

    bob.SendJoin("#Dawnhall");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "Robert"}; })) << dump("#DAWNHALL");
    bob.SendRaw("QUIT :see you");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice"}; })) << dump("#DAWNHALL");
    const Strings channel = shown("#DAWNHALL");
    // ngircd relays the reason in quotes; the window shows it in brackets.
    EXPECT_EQ(channel.back().rfind("Robert [~bob@127.0.0.1] вышел из IRC (\"see you\")", 0), 0u) << dump("#DAWNHALL");
    // The private window of the one who quit says so too.
    const Strings query = shown("ROBERT");
    ASSERT_EQ(query.size(), 3u) << dump("ROBERT");
    EXPECT_EQ(query.back().rfind("Robert [~bob@127.0.0.1] вышел из IRC (\"see you\")", 0), 0u) << dump("ROBERT");

    // The box shows the channel in view.
    form->sPageControl1->setCurrentIndex(1);
    ASSERT_EQ(form->sListBox1->count(), 1);
    EXPECT_EQ(form->sListBox1->item(0)->text(), QStringLiteral("@alice"));
}

// A user whose client speaks UTF-8 and one whose client speaks Windows-1251 (and, as every client of today, reads
// UTF-8 too): the window on the automatic choice shows both right, in the channel and in the nick list, and what it
// says reaches both right.
TEST_F(NgircdForm, TheAutomaticChoiceReadsUtf8AndWindows1251UsersAndBothReadIt)
{
    create();
    connectAlice(text::WireEncoding::Auto);
    struct Other
    {
        std::unique_ptr<TIdIRC> irc;
        Strings heard;
    };
    auto join = [&](const std::string& nick, text::WireEncoding e) {
        Other o{std::make_unique<TIdIRC>(host), {}};
        o.irc->Host = "127.0.0.1";
        o.irc->Port = server.port();
        o.irc->SetNick(nick);
        o.irc->Username = nick;
        o.irc->Encoding = e;
        o.irc->Connect(10);
        return o;
    };
    Other utf = join("utf", text::WireEncoding::Utf8);
    Other win = join("win", text::WireEncoding::Auto);
    for (Other* o : {&utf, &win}) {
        o->irc->OnMessage = [o](TIdIRC*, TIdIRCUser* u, TIdIRCChannel*, const std::string& t) {
            o->heard.push_back(u->Nick() + ": " + t);
        };
        ASSERT_TRUE(until([&] { return o->irc->State() == TIdIRCState::Registered; }));
        o->irc->SendJoin("#Dawnhall");
    }
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "utf", "win"}; })) << dump("#DAWNHALL");

    utf.irc->SendPrivmsg("#Dawnhall", "Привет 😀 Қазақстан");
    ASSERT_TRUE(until([&] { return shows("#DAWNHALL", "<utf> Привет 😀 Қазақстан"); })) << dump("#DAWNHALL");
    // Windows-1251 on the wire: the client writes it so.
    win.irc->Encoding = text::WireEncoding::Cp1251;
    win.irc->SendPrivmsg("#Dawnhall", "Здравствуй, Ёжик");
    win.irc->Encoding = text::WireEncoding::Auto;
    ASSERT_TRUE(until([&] { return shows("#DAWNHALL", "<win> Здравствуй, Ёжик"); })) << dump("#DAWNHALL");

    // alice answers from the input line, as UTF-8: both read it right, and each reads the other.
    form->sEdit1->setText(QStringLiteral("Ответ всем 👋"));
    const int tab = form->registry().IndexOf("#DAWNHALL_Tabs", WindowRegistry::Kind::Tab);
    ASSERT_GE(tab, 0);
    form->sPageControl1->setCurrentWidget(form->tabAt(tab));
    int key = Qt::Key_Return;
    form->sEdit1KeyDown(key, Qt::NoModifier);
    ASSERT_TRUE(until([&] { return utf.heard.size() >= 2 && win.heard.size() >= 2; }));
    EXPECT_EQ(utf.heard, (Strings{"win: Здравствуй, Ёжик", "alice: Ответ всем 👋"}));
    EXPECT_EQ(win.heard, (Strings{"utf: Привет 😀 Қазақстан", "alice: Ответ всем 👋"}));
    EXPECT_TRUE(shows("#DAWNHALL", "<alice> Ответ всем 👋")) << dump("#DAWNHALL");
}

// The server goes away: the user is told at once, the nick lists empty, the client tries again with a growing wait,
// and once the server is back the open channels are joined again, the keyed one with its key, in the same tabs.
TEST_F(NgircdForm, ALostLinkIsSaidAndHealedByAReconnectThatRejoins)
{
    create();
    connectAlice();
    form->FindMemo(std::string("#OTHER"));
    form->IdIRC1.SendJoin("#other");
    ASSERT_TRUE(until([&] { return entries("#OTHER") == Strings{"@alice"}; })) << dump("#OTHER");
    form->IdIRC1.SendMode("#other", "+k", "sekrit");
    ASSERT_TRUE(until([&] {
        const TIdIRCChannel* c = form->IdIRC1.Channels().Get("#other");
        return c && c->Key() == "sekrit";
    }));

    server.stop();
    ASSERT_TRUE(until([&] { return showsStart("Система", "Соединение с сервером потеряно: "); })) << dump("Система");
    EXPECT_TRUE(entries("#OTHER").empty());
    EXPECT_TRUE(entries("#DAWNHALL").empty());
    EXPECT_TRUE(shows("Система", "Переподключение через 1 с...")) << dump("Система");
    // The first try finds nobody and the wait doubles.
    ASSERT_TRUE(until([&] { return shows("Система", "Переподключение через 2 с..."); }, 8000)) << dump("Система");

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(until([&] { return entries("#OTHER") == Strings{"@alice"}; }, 10000)) << dump("Система");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice"}; })) << dump("Система");
    EXPECT_TRUE(shows("Система", "-> JOIN #OTHER sekrit")) << dump("Система");
    EXPECT_EQ(count("Система", "-> JOIN #Dawnhall"), 2) << dump("Система");
    EXPECT_TRUE(shows("#OTHER", "Переподключено, снова вход на канал")) << dump("#OTHER");
    Strings tabs;
    for (int i = 0; i < form->sPageControl1->count(); ++i)
        tabs.push_back(form->sPageControl1->tabText(i).toStdString());
    EXPECT_EQ(tabs, (Strings{"Система", "#DAWNHALL", "#OTHER"}));
    EXPECT_FALSE(form->reconnectPending());
}

// Disconnect during the wait calls the reconnect off; Connect during it connects at once.
TEST_F(NgircdForm, TheUserCancelsTheWaitingReconnect)
{
    create();
    connectAlice();
    server.stop();
    ASSERT_TRUE(until([&] { return form->reconnectPending(); })) << dump("Система");
    form->ToolButton2Click();
    EXPECT_FALSE(form->reconnectPending());
    ASSERT_TRUE(server.start());
    QTest::qWait(1500);
    EXPECT_FALSE(form->IdIRC1.Connected()) << dump("Система");

    // Lost again with reconnecting on: Connect does not wait for the timer.
    form->ToolButton1Click();
    ASSERT_TRUE(until([&] { return form->IdIRC1.State() == TIdIRCState::Registered; })) << dump("Система");
    server.stop();
    ASSERT_TRUE(until([&] { return form->reconnectPending(); })) << dump("Система");
    ASSERT_TRUE(server.start());
    form->ToolButton1Click();
    EXPECT_FALSE(form->reconnectPending());
    ASSERT_TRUE(until([&] { return form->IdIRC1.State() == TIdIRCState::Registered; })) << dump("Система");
}

// Disconnect says QUIT first, so the others read its reason (a PART before it would show them the PART); the
// server closes at once, and the next connect joins the channel again in the same tab.
TEST_F(NgircdForm, TheOthersReadTheQuitReasonAndConnectRejoins)
{
    create();
    connectAlice();
    TIdIRC bob(host);
    bob.Host = "127.0.0.1";
    bob.Port = server.port();
    bob.SetNick("bob");
    bob.Username = "bob";
    Strings bobSaw;
    bob.OnQuit = [&](TIdIRC*, TIdIRCUser* u) { bobSaw.push_back("quit " + u->Nick() + ": " + u->Reason()); };
    bob.OnPart = [&](TIdIRC*, TIdIRCUser* u, TIdIRCChannel*) { bobSaw.push_back("part " + u->Nick()); };
    bob.Connect(10);
    ASSERT_TRUE(until([&] { return bob.State() == TIdIRCState::Registered; }));
    bob.SendJoin("#Dawnhall");
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL") == Strings{"@alice", "bob"}; })) << dump("#DAWNHALL");

    form->ToolButton2Click();
    EXPECT_FALSE(form->IdIRC1.Connected());
    ASSERT_TRUE(until([&] { return !bobSaw.empty(); }));
    // ngircd quotes a quit reason; no PART came before it.
    EXPECT_EQ(bobSaw, Strings{"quit alice: \"MORVA\""});
    EXPECT_TRUE(shows("#DAWNHALL", "Отключено от сервера")) << dump("#DAWNHALL");

    form->ToolButton1Click();
    ASSERT_TRUE(until([&] { return entries("#DAWNHALL").size() == 2; })) << dump("Система");
    EXPECT_EQ(count("Система", "-> JOIN #Dawnhall"), 2) << dump("Система");
    EXPECT_EQ(form->sPageControl1->count(), 2);
}

// With "Reconnect" off in the settings, a lost link is said and nothing more happens.
TEST_F(NgircdForm, NoReconnectWhenTurnedOff)
{
    setStored("Reconnect", QStringLiteral("0"));
    create();
    EXPECT_FALSE(form->connectionSettings().reconnect);
    connectAlice(); // its settings have reconnecting on: off again, as stored
    TForm1::ConnectionSettings c = form->connectionSettings();
    c.reconnect = false;
    form->setConnectionSettings(c);
    server.stop();
    ASSERT_TRUE(until([&] { return showsStart("Система", "Соединение с сервером потеряно: "); })) << dump("Система");
    EXPECT_FALSE(form->reconnectPending());
    EXPECT_FALSE(showsStart("Система", "Переподключение")) << dump("Система");
    EXPECT_TRUE(shows("Система", "Переподключения не будет: автоматическое переподключение выключено в настройках"))
        << dump("Система");
}

} // namespace
} // namespace morva::test
