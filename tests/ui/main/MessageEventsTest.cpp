// Incoming messages, actions, queries, notices, topics, joins, parts and quits as the main window shows them,
// with the popups they raise and the nick lists they change.
#include "TrafficFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QTest>

namespace morva::test {
namespace {

using Strings = std::vector<std::string>;

class MessageEvents : public TrafficFixture
{
protected:
    // The windows of the message tables: the system window (first, in view), two channels and a window named
    // like our own nick.
    void openWindows()
    {
        for (const char* name : {"#CHAN", "#КАНАЛ", "ME"})
            form->FindMemo(text::fromUtf8(name));
    }
};

// --- PRIVMSG ---------------------------------------------------------------------------------------------------

struct MessageCase
{
    const char* name;
    const char* active; // the window in view
    const char* line;
    const char* window; // where the line goes
    const char* shows;  // the coded line it shows there
    const char* popupTitle = nullptr;
    const char* popupText = nullptr;
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageTable : public MessageEvents, public ::testing::WithParamInterface<MessageCase>
{};

// clang-format off
const MessageCase kMessages[] = {
    {"ChannelInView",        "#CHAN",   ":bob!b@h PRIVMSG #chan :hi",             "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 hi"},
    {"ChannelOtherCase",     "#CHAN",   ":bob!b@h PRIVMSG #Chan :hi",             "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 hi"},
    {"ChannelCyrillicCase",  "#КАНАЛ",  ":bob!b@h PRIVMSG #Канал :привет",       "#КАНАЛ", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 привет"},
    {"ChannelNotInView",     "Система", ":bob!b@h PRIVMSG #chan :hi there",       "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 hi there", "#chan", "bob: hi there"},
    {"ChannelCodesInPopup",  "ME",      ":bob!b@h PRIVMSG #chan :^C4red^C ^Bbold", "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 ^C4red^C ^Bbold", "#chan", "bob: red bold"},
    {"ChannelQueryIsMessage","#CHAN",   ":bob!b@h PRIVMSG #chan :^APING 1^A",     "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 ^APING 1^A"},
    {"ChannelActionInView",  "#CHAN",   ":bob!b@h PRIVMSG #chan :^AACTION waves^A", "#CHAN", "^C04<ts>^C ^C13bob waves"},
    {"ChannelActionElsewhere","Система",":bob!b@h PRIVMSG #chan :^AACTION waves^A", "#CHAN", "^C04<ts>^C ^C13bob waves", "#chan", "bob: waves"},
    {"EmptyAction",          "#CHAN",   ":bob!b@h PRIVMSG #chan :^AACTION^A",     "#CHAN", "^C04<ts>^C ^C13bob "},
    // A private message raises a popup as a channel message does, titled with the sender's nick.
    {"PrivateMessage",       "#CHAN",   ":bob!b@h PRIVMSG me :hello",             "bob",   "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 hello", "bob", "bob: hello"},
    {"PrivateEmptyText",     "#CHAN",   ":bob!b@h PRIVMSG me :",                  "bob",   "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 ", "bob", "bob: "},
    {"PrivateWithoutTarget", "#CHAN",   ":bob!b@h PRIVMSG :hello",                "bob",   "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 hello", "bob", "bob: hello"},
    // A one-word text without its ':', as modern servers write it, is the whole word and only it.
    {"PrivateWithoutColon",  "#CHAN",   ":bob!b@h PRIVMSG me hello",              "bob",   "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 hello", "bob", "bob: hello"},
    {"ChannelWordWithColon", "#CHAN",   ":bob!b@h PRIVMSG #chan ok:)",            "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 ok:)"},
    {"ChannelUrlBare",       "#CHAN",   ":bob!b@h PRIVMSG #chan http://x.ru/a:b", "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 http://x.ru/a:b"},
    {"PrivateAction",        "#CHAN",   ":bob!b@h PRIVMSG me :^AACTION smiles^A", "bob",   "^C04<ts>^C ^C13bob smiles", "bob", "bob: smiles"},
    // A window named like our own nick is not the sender's window.
    {"PrivateActionOwnTab",  "ME",      ":bob!b@h PRIVMSG me :^AACTION smiles^A", "bob",   "^C04<ts>^C ^C13bob smiles", "bob", "bob: smiles"},
    {"LowerCaseAction",      "#CHAN",   ":bob!b@h PRIVMSG #chan :^Aaction x^A",   "#CHAN", "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 ^Aaction x^A"},
};
// clang-format on

TEST_P(MessageTable, ShowsTheLineAndRaisesItsPopup)
{
    const MessageCase& c = GetParam();
    openWindows();
    activate(c.active);
    in(c.line);
    expectWindow(c.window, {c.shows});
    std::vector<Popup> want;
    if (c.popupTitle)
        want.push_back({c.popupTitle, std::string(coded(c.popupText))});
    EXPECT_EQ(popups(), want);
    // Nothing else was shown anywhere.
    EXPECT_EQ(form->sPageControl1->count(), std::string(c.window) == "bob" ? 5 : 4) << testing::PrintToString(tabs());
    // The system window holds only echoes of sent lines (the registration, an automatic reply).
    for (const std::string& l : shown(kSystem))
        EXPECT_EQ(l.rfind("<ts> -> ", 0), 0u) << l;
}

INSTANTIATE_TEST_SUITE_P(Privmsg, MessageTable, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// A left click on a popup brings the main window forward with the popup's window in view, and opens no address.
TEST_F(MessageEvents, PopupClickShowsItsWindow)
{
    openWindows();
    activate("Система");
    in(":bob!b@h PRIVMSG #chan :^C04red^C text");
    in(":carol!c@h PRIVMSG me :привет");
    ASSERT_EQ(popups(), (std::vector<Popup>{{"#chan", "bob: red text"}, {"carol", "carol: привет"}}));
    const std::vector<TfrmMSNPopUp*> open = form->popup()->openPopups();
    ASSERT_EQ(open.size(), 2u);
    QTest::mouseClick(open[1]->imgGradient(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(form->activeWindowName(), "carol");
    QTest::mouseClick(open[0]->lblText(), Qt::LeftButton, {}, open[0]->lblText()->rect().center());
    EXPECT_EQ(form->activeWindowName(), "#CHAN");
    EXPECT_TRUE(form->popup()->openPopups().empty());
}

TEST_F(MessageEvents, ChannelMessageColours)
{
    openWindows();
    activate("#CHAN");
    in(":bob!b@h PRIVMSG #chan :hi");
    const TIRCMemo* v = view("#CHAN");
    ASSERT_EQ(v->lineCount(), 1);
    const std::string t = std::string(v->lineText(0));
    ASSERT_EQ(t.substr(8), " <bob> hi");
    EXPECT_EQ(v->formatAt(0, 0).foreground, 4);  // the time stamp, red
    EXPECT_EQ(v->formatAt(0, 9).foreground, 14); // "<", grey
    EXPECT_TRUE(v->formatAt(0, 9).bold);
    EXPECT_EQ(v->formatAt(0, 10).foreground, 9); // the nick, light green
    EXPECT_EQ(v->formatAt(0, 13).foreground, 14);
    EXPECT_EQ(v->formatAt(0, 15).foreground, 1); // the text, black, not bold
    EXPECT_FALSE(v->formatAt(0, 15).bold);
}

TEST_F(MessageEvents, IgnoredSenderShowsNothingButNotices)
{
    openWindows();
    activate("#CHAN");
    form->ignoreList().push_back("BOB!*@*");
    for (const char* line : {":bob!b@h PRIVMSG #chan :hi", ":bob!b@h PRIVMSG #other :hi", ":bob!b@h PRIVMSG me :hi",
                             ":bob!b@h PRIVMSG me :^AACTION waves^A", ":bob!b@h PRIVMSG #other :^AACTION waves^A",
                             ":bob!b@h PRIVMSG me :^AVERSION^A"})
        in(line);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "#КАНАЛ", "ME"}));
    EXPECT_TRUE(shown("#CHAN").empty()) << dump("#CHAN");
    in(":bob!b@h NOTICE me :still here");
    expectWindow("#CHAN", {"^C04<ts>^C ^C4*bob* still here"});
    // Another sender is not caught by the mask.
    in(":bobby!b@h PRIVMSG #chan :hi");
    EXPECT_EQ(shown("#CHAN").size(), 2u);
}

TEST_F(MessageEvents, PrivateQueryGoesToTheSystemWindowWithTheReplyEcho)
{
    in(":bob!b@h PRIVMSG me :^AVERSION^A");
    ASSERT_TRUE(server.waitFor("NOTICE bob :\x01VERSION ", pump()));
    expectWindow(kSystem,
                 {"^C04<ts>^C ^C12-> CAP LS 302", "^C04<ts>^C ^C12-> NICK me",
                  "^C04<ts>^C ^C12-> USER ident 127.0.0.1 127.0.0.1 :Real Name", "^C04<ts> ^C4bob^C9 :: ^C4^AVERSION^A",
                  "^C04<ts>^C ^C12-> NOTICE bob :^AVERSION MORVA v3.7^A"});
    EXPECT_EQ(tabs(), Strings{"Система"});
    EXPECT_TRUE(popups().empty());
}

TEST_F(MessageEvents, SecondPopupCascades)
{
    openWindows();
    in(":bob!b@h PRIVMSG #chan :one");
    in(":ann!a@h PRIVMSG #КАНАЛ :two");
    EXPECT_EQ(popups(), (std::vector<Popup>{{"#chan", "bob: one"}, {"#КАНАЛ", "ann: two"}}));
    EXPECT_EQ(form->popup()->PopupCount(), 2);
}

// --- NOTICE ----------------------------------------------------------------------------------------------------

// A notice to us or from the server goes to the window in view; a notice to a channel goes to that channel's
// window, or names the channel where it is shown when there is none.
TEST_F(MessageEvents, NoticesGoToTheWindowInViewAndChannelNoticesToTheirChannel)
{
    openWindows();
    in(":srv NOTICE * :*** Looking up your hostname");
    activate("#КАНАЛ");
    in(":bob!b@h NOTICE #chan :to the channel");
    in(":bob!b@h NOTICE #Chan :other case");
    in(":bob!b@h NOTICE #elsewhere :not joined");
    in(":bob!b@h NOTICE me :");
    expectWindow(kSystem, {"^C04<ts>^C ^C12-> CAP LS 302", "^C04<ts>^C ^C12-> NICK me",
                           "^C04<ts>^C ^C12-> USER ident 127.0.0.1 127.0.0.1 :Real Name",
                           "^C04<ts>^C ^C4*** Looking up your hostname"});
    expectWindow("#CHAN", {"^C04<ts>^C ^C4*bob* to the channel", "^C04<ts>^C ^C4*bob* other case"});
    expectWindow("#КАНАЛ", {"^C04<ts>^C ^C4*bob:#elsewhere* not joined", "^C04<ts>^C ^C4*bob* "});
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "#КАНАЛ", "ME"}));
    EXPECT_TRUE(popups().empty());
}

TEST_F(MessageEvents, NoticeBeforeAnyTabGoesToANewSystemWindow)
{
    form->DeleteTabs(sys());
    ASSERT_EQ(form->sPageControl1->count(), 0);
    in(":srv NOTICE AUTH :*** Checking ident");
    EXPECT_EQ(tabs(), Strings{"Система"});
    expectWindow(kSystem, {"^C04<ts>^C ^C4*** Checking ident"});
}

// --- topics ----------------------------------------------------------------------------------------------------

struct FakeChannelSettings : ChannelSettingsLink
{
    bool showing = true;
    Strings topics;
    bool isShowing() const override { return showing; }
    bool topicLoaded(const std::string&, const std::string& topic) override
    {
        topics.push_back(std::string(topic));
        return true;
    }
};

TEST_F(MessageEvents, TopicReplyAndTopicChange)
{
    in(":srv 332 me #Новый :Добро пожаловать: сюда");
    in(":bob!b@h TOPIC #Новый :Новая тема");
    in(":bob!b@h TOPIC #новый :");
    EXPECT_EQ(tabs(), (Strings{"Система", "#НОВЫЙ"}));
    expectWindow("#НОВЫЙ", {"^C04<ts>^C ^C3Тема канала: Добро пожаловать: сюда^C",
                            "^C04<ts>^C3 bob[b@h] изменил тему на \"Новая тема^C3\"",
                            "^C04<ts>^C3 bob[b@h] изменил тему на \"^C3\""});
}

TEST_F(MessageEvents, TopicReplyGoesToTheShowingDialogOnly)
{
    FakeChannelSettings dialog;
    form->setChannelSettings(&dialog);
    in(":srv 332 me #chan :the topic");
    EXPECT_EQ(dialog.topics, Strings{"the topic"});
    EXPECT_EQ(tabs(), Strings{"Система"});
    dialog.showing = false;
    in(":srv 332 me #chan :the topic");
    EXPECT_EQ(dialog.topics, Strings{"the topic"});
    expectWindow("#CHAN", {"^C04<ts>^C ^C3Тема канала: the topic^C"});
    form->setChannelSettings(nullptr);
}

TEST_F(MessageEvents, TopicReplyWithoutColonIsItsOneWordAndOpensNoNamelessWindow)
{
    in(":srv 332 me");
    in(":srv 332 me :topic");
    EXPECT_EQ(tabs(), Strings{"Система"});
    in(":srv 332 me #chan topic");
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN"}));
    expectWindow("#CHAN", {"^C04<ts>^C ^C3Тема канала: topic^C"});
}

// --- joins, parts and quits ------------------------------------------------------------------------------------

TEST_F(MessageEvents, JoinsAndPartsKeepTheNickLists)
{
    joinWithNames("#a", "me @op bob");
    joinWithNames("#b", "me bob carol");
    activate("#A");
    ASSERT_EQ(entries("#A"), (Strings{"me", "@op", "bob"}));

    in(":dave!d@h.example JOIN :#a");
    in(":op!o@h JOIN :#A");            // already listed as an operator: shown, not listed twice
    in(":bob!b@h PART #a");            // no reason
    in(":carol!c@h PART #b :see you"); // the reason, shown in brackets
    in(":zed!z@h PART #a :x");         // not listed: the line only
    // Our own PART the server made (or one typed as a raw command): the window stays with its history and lists
    // no one.
    in(":me!ident@127.0.0.1 PART #b :bye");

    EXPECT_EQ(entries("#A"), (Strings{"me", "@op", "dave"}));
    EXPECT_EQ(entries("#B"), Strings{});
    EXPECT_EQ(box(), (Strings{"@op", "dave", "me"}));
    expectWindow("#A", {"^C04<ts>^C ^C14me [ident@127.0.0.1] зашел на #a^C",
                        "^C04<ts>^C ^C14dave [d@h.example] зашел на #a^C", "^C04<ts>^C ^C14op [o@h] зашел на #A^C",
                        "^C04<ts>^C ^C14bob [b@h] покинул #a^C", "^C04<ts>^C ^C14zed [z@h] покинул #a (x)^C"});
    expectWindow("#B", {"^C04<ts>^C ^C14me [ident@127.0.0.1] зашел на #b^C",
                        "^C04<ts>^C ^C14carol [c@h] покинул #b (see you)^C",
                        "^C04<ts>^C ^C14me [ident@127.0.0.1] покинул #b (bye)^C"});
    EXPECT_EQ(tabs(), (Strings{"Система", "#A", "#B"}));
}

TEST_F(MessageEvents, JoinOfAChannelWithoutWindowOpensIt)
{
    in(":bob!b@h JOIN :#Dawnhall");
    EXPECT_EQ(tabs(), (Strings{"Система", "#DAWNHALL"}));
    EXPECT_EQ(entries("#DAWNHALL"), Strings{"bob"});
    in(":bob!b@h JOIN :#Dawnhall");
    EXPECT_EQ(entries("#DAWNHALL"), Strings{"bob"});
    EXPECT_EQ(shown("#DAWNHALL").size(), 2u);
    EXPECT_EQ(form->activeWindowName(), sys()) << "a new window does not take the focus";
}

TEST_F(MessageEvents, QuitLeavesEveryChannelOnce)
{
    joinWithNames("#a", "me @op bob");
    joinWithNames("#b", "me @op");
    in(":op!o@h PRIVMSG me :psst"); // a private window, whose nick list is empty
    activate("#B");
    in(":op!o@h QUIT :Quit: gone");
    in(":ghost!g@h QUIT :nobody knows");
    EXPECT_EQ(entries("#A"), (Strings{"me", "bob"}));
    EXPECT_EQ(entries("#B"), Strings{"me"});
    EXPECT_EQ(box(), Strings{"me"});
    const std::string quit = "^C04<ts>^C ^C14op [o@h] вышел из IRC (Quit: gone)^C";
    expectWindow("#A", {"^C04<ts>^C ^C14me [ident@127.0.0.1] зашел на #a^C", quit});
    expectWindow("#B", {"^C04<ts>^C ^C14me [ident@127.0.0.1] зашел на #b^C", quit});
    // The private window of the one who quit says so too.
    expectWindow("op", {"^C04<ts> ^C14^B<^C9op^C14>^B^C1 psst", quit});
    EXPECT_EQ(shown(kSystem).size(), 5u) << dump(kSystem); // registration (with CAP LS) and the two mode queries
}

// Modern servers write a one-word last parameter without its ':': it is read whole, and a reason shows without
// the raw colon either way.
struct BareCase
{
    const char* name;
    const char* line;
    const char* shows; // in #A
};

void PrintTo(const BareCase& c, std::ostream* os)
{
    *os << c.name;
}

class BareLastParameter : public MessageEvents, public ::testing::WithParamInterface<BareCase>
{};

// clang-format off
const BareCase kBare[] = {
    {"Part",         ":bob!b@h PART #a bye",          "^C04<ts>^C ^C14bob [b@h] покинул #a (bye)^C"},
    {"PartColon",    ":bob!b@h PART #a :скоро вернусь", "^C04<ts>^C ^C14bob [b@h] покинул #a (скоро вернусь)^C"},
    {"Quit",         ":bob!b@h QUIT gone",            "^C04<ts>^C ^C14bob [b@h] вышел из IRC (gone)^C"},
    {"QuitNone",     ":bob!b@h QUIT :",               "^C04<ts>^C ^C14bob [b@h] вышел из IRC^C"},
    {"Topic",        ":bob!b@h TOPIC #a news:)",      "^C04<ts>^C3 bob[b@h] изменил тему на \"news:)^C3\""},
    {"TopicReply",   ":srv 332 me #a today",          "^C04<ts>^C ^C3Тема канала: today^C"},
    {"Privmsg",      ":bob!b@h PRIVMSG #a ok:)",      "^C04<ts> ^C14^B<^C9bob^C14>^B^C1 ok:)"},
    {"Notice",       ":bob!b@h NOTICE #a ok:)",       "^C04<ts>^C ^C4*bob* ok:)"},
};
// clang-format on

TEST_P(BareLastParameter, IsReadWhole)
{
    joinWithNames("#a", "me bob");
    activate("#A");
    in(GetParam().line);
    expectWindow("#A", {"^C04<ts>^C ^C14me [ident@127.0.0.1] зашел на #a^C", GetParam().shows});
}

INSTANTIATE_TEST_SUITE_P(Lines, BareLastParameter, ::testing::ValuesIn(kBare),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageEvents, UnknownCommandsAndBrokenLinesShowNothing)
{
    for (const char* line :
         {":srv 372 me :- motd", ":srv 251 me :There are 2 users", ":srv 433 me bob :in use", ":bob!b@h INVITE me #x",
          "PING :srv", ":bob!b@h privmsg #chan :lower case word", ":srv PRIVMSG me :server says", ":bob!b@h JOIN",
          ":bob!b@h PART", ":bob!b@h QUIT", ":bob!b@h TOPIC"})
        in(line);
    EXPECT_EQ(tabs(), Strings{"Система"}) << "no window for a sender without a nick or a channel without a name";
    EXPECT_TRUE(popups().empty());
}

// A line that carries the time it was said shows that time (a date too when not today), and a bouncer's playing
// its buffer again after a reconnect shows nothing twice.
TEST_F(MessageEvents, ServerTimeStampsTheLineAndAPlaybackIsNotShownTwice)
{
    in(":me!ident@127.0.0.1 JOIN :#chan");
    auto tag = [](const QDateTime& local) {
        return "@time=" + local.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ")).toStdString() + " ";
    };
    const QDateTime today(QDate::currentDate(), QTime(1, 2, 3));
    const QDateTime earlier(QDate(2025, 3, 4), QTime(5, 6, 7));
    in(tag(earlier) + ":bob!b@h PRIVMSG #chan :back then");
    in(tag(today) + ":bob!b@h PRIVMSG #chan :this morning");
    in(tag(today) + ":bob!b@h PRIVMSG #chan :this morning"); // played back again
    in(tag(today) + ":bob!b@h PRIVMSG #chan :same time, other words");
    in(":bob!b@h PRIVMSG #chan :no tag");
    in(":bob!b@h PRIVMSG #chan :no tag");
    const Strings lines = shown("#CHAN");
    ASSERT_EQ(lines.size(), 6u) << dump("#CHAN");
    EXPECT_EQ(lines[1], "04.03.2025 05:06:07 <bob> back then");
    EXPECT_EQ(lines[2], "<ts> <bob> this morning");
    EXPECT_EQ(lines[3], "<ts> <bob> same time, other words");
    EXPECT_EQ(view("#CHAN")->lineText(2).substr(0, 8), "01:02:03");
    EXPECT_EQ(view("#CHAN")->lineText(3).substr(0, 8), "01:02:03");
    EXPECT_EQ(lines[4], "<ts> <bob> no tag");
    EXPECT_EQ(lines[5], "<ts> <bob> no tag"); // without a time, a repeated line is just said twice
}

// A line's server time is its own: what the user types after a playback is said now, and the same short answer
// typed twice is shown twice (only lines that came with a time are taken for a replay).
TEST_F(MessageEvents, AServerTimeEndsWithItsLine)
{
    in(":me!ident@127.0.0.1 JOIN :#chan");
    activate("#CHAN");
    const auto tag = [](const QTime& at) {
        return "@time=" +
               QDateTime(QDate(2025, 3, 4), at)
                   .toUTC()
                   .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ"))
                   .toStdString() +
               " ";
    };
    in(tag(QTime(5, 6, 7)) + ":bob!b@h PRIVMSG #chan :back then");
    in(tag(QTime(5, 6, 8)) + ":me!ident@127.0.0.1 PRIVMSG #chan :ok");
    for (const char* typed : {"ok", "ok", "+", "+"}) {
        form->sEdit1->setText(QString::fromLatin1(typed));
        QTest::keyClick(form->sEdit1, Qt::Key_Return);
    }
    EXPECT_FALSE(form->IdIRC1.LineTime().has_value());
    const Strings lines = shown("#CHAN");
    ASSERT_EQ(lines.size(), 7u) << dump("#CHAN");
    EXPECT_EQ(lines[1], "04.03.2025 05:06:07 <bob> back then");
    EXPECT_EQ(lines[2], "04.03.2025 05:06:08 <me> ok");
    EXPECT_EQ(lines[3], "<ts> <me> ok");
    EXPECT_EQ(lines[4], "<ts> <me> ok");
    EXPECT_EQ(lines[5], "<ts> <me> +");
    EXPECT_EQ(lines[6], "<ts> <me> +");
}

// The window's own notes are said now even when a line with a server time is being handled as the link goes
// (a write of its answer fails): they carry the local time and are never taken for a replay.
TEST_F(MessageEvents, LinkNotesCarryTheTimeOfNow)
{
    TIdIRC& irc = form->IdIRC1;
    const auto raw = irc.OnRaw;
    irc.OnRaw = [&](TIdIRC* s, TIdIRCUser* u, const std::string& command, const std::string& content, bool& suppress) {
        raw(s, u, command, content, suppress);
        if (command == "PRIVMSG")
            form->session(0).IdIRC1Note(&irc, TIdIRCNote::LinkLost, "gone");
    };
    for (int i = 0; i < 2; ++i)
        in("@time=2025-03-04T05:06:07.000Z :bob!b@h PRIVMSG me :last words");
    irc.OnRaw = raw;
    const Strings lines = shown(kSystem);
    const std::string lost = "<ts> Соединение с сервером потеряно: gone";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lost), 2) << dump(kSystem);
}

// The note of a reconnect is the window's own and said now: a bouncer answers every registration with the same
// replayed welcome (the same server time), and the note still comes once per reconnect, with the local time.
TEST_F(MessageEvents, ReconnectNoteIsNotTakenForAPlayback)
{
    TForm1::ConnectionSettings c;
    c.host = "127.0.0.1";
    c.port = server.port();
    c.nick = "me";
    form->setConnectionSettings(c);
    form->reconnectFirstDelay = 1;
    form->reconnectMaxDelay = 1;
    in(":me!ident@127.0.0.1 JOIN :#chan");
    for (int i = 0; i < 2; ++i) {
        const int before = server.connections();
        server.closeClient();
        for (int waited = 0; waited < 5000 && server.connections() == before; waited += 20)
            QTest::qWait(20);
        ASSERT_GT(server.connections(), before);
        ASSERT_TRUE(server.waitFor(" :MORVA USER\r\n", pump()));
        in("@time=2025-03-04T05:06:07.000Z :srv 255 me :I have 1 clients and 0 servers");
    }
    const std::string note = "Переподключено, снова вход на канал";
    const Strings lines = shown("#CHAN");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<ts> " + note), 2) << dump("#CHAN");
}

// A link the server closed says so in the user's words, not in the engine's English.
TEST_F(MessageEvents, LostLinkSaysWhyInRussian)
{
    TForm1::ConnectionSettings c;
    c.reconnect = false;
    form->setConnectionSettings(c);
    server.closeClient();
    const std::string lost = "<ts> Соединение с сервером потеряно: ";
    const auto said = [&] {
        const Strings lines = shown(kSystem);
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(lost, 0) == 0; }) !=
               lines.end();
    };
    for (int waited = 0; waited < 3000 && !said(); waited += 20)
        QTest::qWait(20);
    ASSERT_TRUE(said()) << dump(kSystem);
    // With reconnecting off, the window then says that no reconnect follows.
    const Strings lines = shown(kSystem);
    ASSERT_GE(lines.size(), 2u) << dump(kSystem);
    EXPECT_EQ(lines[lines.size() - 2], lost + "Сервер закрыл соединение") << dump(kSystem);
    EXPECT_EQ(lines.back().rfind("<ts> Переподключения не будет: ", 0), 0u) << dump(kSystem);
}

// The login's credentials never reach the screen (nor so the log); the server's refusal of CAP itself is no
// error of the user's.
TEST_F(MessageEvents, LoginLinesAreMaskedAndCapRefusalIsQuiet)
{
    form->IdIRC1.SendRaw("AUTHENTICATE PLAIN");
    form->IdIRC1.SendRaw("AUTHENTICATE YWNjdABhY2N0AHNlY3JldA==");
    form->IdIRC1.SendRaw("AUTHENTICATE +");
    in(":srv 421 me CAP :Unknown command");
    const Strings lines = shown(kSystem);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "<ts> -> AUTHENTICATE PLAIN");
    EXPECT_EQ(lines[lines.size() - 2], "<ts> -> AUTHENTICATE ******");
    EXPECT_EQ(lines[lines.size() - 1], "<ts> -> AUTHENTICATE +");
}

// The keys that tell a playback are bounded: a window keeps those of its latest 512 lines with a time, and a window
// that closes takes its own along, so that it shows a playback again when it opens anew.
TEST_F(MessageEvents, PlaybackKeysAreBoundedAndGoWithTheirWindow)
{
    const auto tagged = [](int second, const std::string& line) {
        const QDateTime at(QDate::currentDate(), QTime(1, second / 60, second % 60));
        return "@time=" + at.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ")).toStdString() + " " + line;
    };
    const std::string hello = tagged(0, ":bob!b@h PRIVMSG me :hello");
    in(hello);
    ASSERT_EQ(shown("bob").size(), 1u);
    form->DeleteTabs("bob");
    in(hello);
    EXPECT_EQ(shown("bob").size(), 1u) << "the window opened again shows what the bouncer plays back";

    in(":me!ident@127.0.0.1 JOIN :#chan");
    for (int i = 0; i <= 512; ++i)
        in(tagged(i, ":bob!b@h PRIVMSG #chan :line " + std::to_string(i)));
    ASSERT_EQ(shown("#CHAN").size(), 514u);
    in(tagged(512, ":bob!b@h PRIVMSG #chan :line 512")); // still known: not shown twice
    EXPECT_EQ(shown("#CHAN").size(), 514u);
    in(tagged(0, ":bob!b@h PRIVMSG #chan :line 0")); // the oldest key went to make room
    EXPECT_EQ(shown("#CHAN").size(), 515u);
}

} // namespace
} // namespace morva::test
