// The tabs follow the server: joins however they are written, a nick spelled like the system window, renames onto
// an open tab, kicks in any case, leaving, refused joins, and windows removed while events run.
#include "TrafficFixture.h"
#include "ui/dialogs/Prompts.h"

#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace morva::test {
namespace {

using Strings = std::vector<std::string>;

// In #chan with @op and bob, and a private window of carol; #CHAN in view.
class Tabs : public TrafficFixture
{
protected:
    void SetUp() override
    {
        TrafficFixture::SetUp();
        if (HasFatalFailure())
            return;
        joinWithNames("#chan", "me @op bob");
        // The engine asks for the modes of the channel it joined; that query is not what the tests look for.
        ASSERT_TRUE(server.waitFor("MODE #chan \r\n", pump()));
        in(":carol!c@carol.host PRIVMSG me :hi");
        activate("#CHAN");
        form->sPageControl1Change();
    }

    // Every line of the system window is the echo of a sent line: no one's message reached it.
    void expectSystemWindowOwnLinesOnly() const
    {
        for (const std::string& l : shown(kSystem))
            EXPECT_EQ(l.rfind("<ts> -> ", 0), 0u) << l;
    }

    // Everything the server received after from, up to a ping's answer sent now.
    std::string receivedSince(std::size_t from)
    {
        form->IdIRC1.SendRaw("PING :marker");
        EXPECT_TRUE(server.waitFor("PING :marker\r\n", pump()));
        std::string all = server.received().substr(from);
        return all.substr(0, all.rfind("PING :marker\r\n"));
    }

    void submit(const char* utf8)
    {
        form->sEdit1->setText(QString::fromUtf8(utf8));
        int key = Qt::Key_Return;
        form->sEdit1KeyDown(key, Qt::NoModifier);
    }
};

struct TabCase
{
    const char* name;
    Strings lines;
    Strings tabs;        // the captions afterwards
    Strings chanEntries; // the nick list of #CHAN afterwards
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.name;
}

class TabTable : public Tabs, public ::testing::WithParamInterface<TabCase>
{};

const Strings kStart = {"Система", "#CHAN", "carol"};
const Strings kMembers = {"me", "@op", "bob"};

// clang-format off
const TabCase kTabCases[] = {
    {"JoinWithoutColon",     {":dave!d@h JOIN #chan"},                    kStart, {"me", "@op", "bob", "dave"}},
    {"JoinWithoutColonCase", {":dave!d@h JOIN #Chan"},                    kStart, {"me", "@op", "bob", "dave"}},
    {"ExtendedJoin",         {":dave!d@h JOIN #chan dave :Dave D"},       kStart, {"me", "@op", "bob", "dave"}},
    {"JoinWithColon",        {":dave!d@h JOIN :#chan"},                   kStart, {"me", "@op", "bob", "dave"}},
    // A user who takes the system window's name gets a private window of their own.
    {"SystemNickMessage",    {":Система!s@h PRIVMSG me :привет"},         {"Система", "#CHAN", "carol", "Система"}, kMembers},
    {"SystemNickOtherCase",  {":СИСТЕМА!s@h PRIVMSG me :^AACTION машет^A"}, {"Система", "#CHAN", "carol", "СИСТЕМА"}, kMembers},
    {"SystemNickQuery",      {":система!s@h PRIVMSG me :^AVERSION^A"},    {"Система", "#CHAN", "carol", "система"}, kMembers},
    {"SystemNickRenames",    {":Система!s@h PRIVMSG me :hi", ":Система!s@h NICK :dave"}, {"Система", "#CHAN", "carol", "DAVE"}, kMembers},
    {"SystemNickNoWindow",   {":Система!s@h NICK :dave"},                 kStart, kMembers},
    {"RenamedToSystemNick",  {":carol!c@carol.host NICK :система"},       {"Система", "#CHAN", "СИСТЕМА"}, kMembers},
    // Two tabs never share a name: the conversation goes on in the tab already open, and the renamer's tab keeps
    // its history.
    {"RenamedOntoOpenTab",   {":dave!d@h PRIVMSG me :yo", ":carol!c@carol.host NICK :Dave"}, {"Система", "#CHAN", "carol", "dave"}, kMembers},
    {"KickOtherCase",        {":op!o@h KICK #Chan bob :bye"},             kStart, {"me", "@op"}},
};
// clang-format on

TEST_P(TabTable, TabsAndListsFollowTheServer)
{
    const TabCase& c = GetParam();
    for (const std::string& line : c.lines)
        in(line);
    EXPECT_EQ(tabs(), c.tabs);
    EXPECT_EQ(entries("#CHAN"), c.chanEntries);
    expectSystemWindowOwnLinesOnly();
}

INSTANTIATE_TEST_SUITE_P(Lines, TabTable, ::testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Our own join written without the colon: the channel's tab, and its nick list from the names reply.
TEST_F(Tabs, OwnJoinWithoutColonOpensTheChannelWithItsList)
{
    in(":me!ident@127.0.0.1 JOIN #new");
    in(":srv 353 me = #new :me @zed");
    in(":srv 366 me #new :End of /NAMES list.");
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "carol", "#NEW"}));
    EXPECT_EQ(entries("#NEW"), (Strings{"me", "@zed"}));
    ASSERT_EQ(shown("#NEW").size(), 1u);
    EXPECT_EQ(shown("#NEW").front(), "<ts> me [ident@127.0.0.1] зашел на #new");
}

TEST_F(Tabs, KickInAnotherCaseIsShownInTheChannel)
{
    in(":op!o@h KICK #Chan bob :bye");
    ASSERT_FALSE(shown("#CHAN").empty());
    EXPECT_EQ(shown("#CHAN").back(), "<ts> op кикнул bob [] по причине: bye") << dump("#CHAN");
}

// The private window of "Система" talks to that user, and its renames never touch the system window.
TEST_F(Tabs, TheSystemNicksWindowIsAConversation)
{
    in(":Система!s@h PRIVMSG me :привет");
    activate("~Система");
    EXPECT_FALSE(form->systemWindowInView());
    const std::size_t from = server.received().size();
    submit("здравствуй");
    EXPECT_EQ(std::string(receivedSince(from)), "PRIVMSG Система :здравствуй\r\n");
    EXPECT_EQ(shown("~Система").size(), 2u);
    expectSystemWindowOwnLinesOnly();
    // Leaving it closes it alone.
    form->ToolButton4->click();
    EXPECT_EQ(tabs(), kStart);
    EXPECT_NE(view(kSystem), nullptr);
}

// Leaving sends PART and closes the tab; what the server sent before it took the PART does not open it again, and
// its echo of our PART is taken quietly. Joining again opens it afresh.
TEST_F(Tabs, LeavingClosesTheTabForGood)
{
    const std::size_t from = server.received().size();
    form->ToolButton4->click();
    EXPECT_EQ(receivedSince(from), "PART #CHAN\r\n");
    EXPECT_EQ(tabs(), (Strings{"Система", "carol"}));
    in(":bob!b@h PRIVMSG #chan :late");
    in(":op!o@h MODE #chan +v bob");
    in(":srv 332 me #chan :topic");
    in(":me!ident@127.0.0.1 PART #chan");
    EXPECT_EQ(tabs(), (Strings{"Система", "carol"}));
    in(":me!ident@127.0.0.1 JOIN :#chan");
    EXPECT_EQ(tabs(), (Strings{"Система", "carol", "#CHAN"}));
    EXPECT_EQ(shown("#CHAN").size(), 1u) << dump("#CHAN");
}

// A join the server refuses closes the empty tab it opened and says why; the key goes out as typed.
TEST_F(Tabs, JoinKeepsTheKeyAndARefusalClosesTheEmptyTab)
{
    const char* answer = "full SeCret";
    ScopedPromptHooks hooks({[&](const std::string&, const std::string&, const std::string&) {
                                 return std::optional<std::string>(text::fromUtf8(answer));
                             },
                             {}});
    const std::size_t from = server.received().size();
    form->ToolButton3->click();
    EXPECT_EQ(receivedSince(from), "JOIN #full SeCret\r\n");
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "carol", "#full"}));
    in(":srv 475 me #FULL :Cannot join channel (+k)");
    EXPECT_EQ(tabs(), kStart);
    EXPECT_EQ(shown("#CHAN").back(), "<ts> #FULL Cannot join channel (+k)");
    // A window that holds lines is not the empty tab of a join: it stays.
    in(":srv 471 me #chan :Cannot join channel (+l)");
    EXPECT_EQ(tabs(), kStart);
}

// Events queued while a window is being removed wait for the removal (it lets no other work run), then reach the
// windows still there, never a neighbour's nick list.
TEST_F(Tabs, EventsDuringARemovalReachTheRightLists)
{
    joinWithNames("#two", "me bob dave");
    int ran = 0;
    QTimer::singleShot(0, form.get(), [&] {
        ++ran;
        in(":bob!b@h QUIT :gone");
        in(":dave!d@h NICK :david");
        in(":op!o@h MODE #two +o david");
    });
    EXPECT_TRUE(form->DeleteTabs("#CHAN"));
    EXPECT_EQ(ran, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ran, 1, 2000);
    EXPECT_EQ(tabs(), (Strings{"Система", "carol", "#TWO"}));
    EXPECT_EQ(entries("#TWO"), (Strings{"me", "@david"}));
    EXPECT_EQ(entries("carol"), Strings{});
    EXPECT_TRUE(shown("carol").size() == 1u) << dump("carol");
}

} // namespace
} // namespace morva::test
