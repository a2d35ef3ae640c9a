// User and channel records: references, lookups, member flags and the update notifications.
#include "engine/TIdIRC.h"
#include "tests/support/LoopHost.h"
#include "tools/EventPrinter.h"

#include <gtest/gtest.h>

using namespace morva;

namespace {

class Records : public ::testing::Test
{
protected:
    Records()
    {
        irc.OnChannelUpdate = [this](TIdIRCChannel* c, TIdIRCChannelUpdateType t, TIdIRCUser* u, int info) {
            log.push_back(c->Name() + " " + updateTypeName(t) + " " + probe::userText(u) + " " + std::to_string(info));
        };
    }

    std::string members(const TIdIRCChannel* c) const
    {
        std::string s;
        for (int i = 0; i < c->NamesCount(); ++i)
            s += (i ? " " : "") + c->NameAt(i) + ":" + std::to_string(c->FlagsAt(i));
        return s;
    }

    test::LoopHost host;
    TIdIRC irc{host};
    std::vector<std::string> log;
};

} // namespace

TEST_F(Records, UserReferencesAndRelease)
{
    TIdIRCUsers& users = irc.Users();
    TIdIRCUser* a = users.Add("abc", "u@h");
    EXPECT_EQ(users.Add("ABC", ""), a); // found without regard to case, empty address keeps the old one
    EXPECT_EQ(a->Address(), "u@h");
    EXPECT_EQ(users.Add("Abc", "v@h"), a);
    EXPECT_EQ(a->Address(), "v@h");
    EXPECT_EQ(a->RefCount(), 3);
    EXPECT_EQ(users.FindUser("aBC"), a);
    EXPECT_EQ(users.Find("ABC"), 0);
    EXPECT_EQ(users.FindUser("nobody"), nullptr);
    EXPECT_EQ(users.Find("nobody"), -1);
    users.Release(a);
    users.Release(a);
    EXPECT_EQ(users.Count(), 1);
    users.Release(a);
    EXPECT_EQ(users.Count(), 0);
}

TEST_F(Records, CyrillicNicksAreFoundWithoutRegardToCase)
{
    TIdIRCUser* u = irc.Users().Add("Вася", "");
    EXPECT_EQ(irc.Users().FindUser("вАСЯ"), u);
    TIdIRCUser* y = irc.Users().Add("Ёжик", "");
    EXPECT_EQ(irc.Users().FindUser("ёЖИК"), y);
    EXPECT_EQ(irc.Users().FindUser("Ежик"), nullptr);
    TIdIRCUser* k = irc.Users().Add("Қайрат", ""); // a letter the old code page lacks
    EXPECT_EQ(irc.Users().FindUser("қАЙРАТ"), k);
}

TEST_F(Records, ANickChangeOntoAStaleRecordReplacesIt)
{
    TIdIRCUsers& users = irc.Users();
    users.Add("a", "old@stale.host");
    TIdIRCUser* b = users.Add("b", "b@new.host");
    users.Rename(b, "A"); // a NICK onto a nick that a record of somebody gone still has
    EXPECT_EQ(users.FindUser("a"), b);
    EXPECT_EQ(users.FindUser("a")->Address(), "b@new.host");
    EXPECT_EQ(users.Count(), 1);
    users.Release(b);
    EXPECT_EQ(users.Count(), 0);
}

TEST_F(Records, NamesWordsAndTheirFlags)
{
    struct Case
    {
        const char* word;
        const char* stored;
    };
    // Without a 005 the five prefixes ~&@%+ apply; several in a row are multi-prefix; none stays in the nick.
    const Case cases[] = {{"@a", "a:1"},   {"+b", "b:2"}, {"c", "c:0"},          {"@+x", "x:3"},
                          {"@y+", "y:3"},  {"%z", "z:4"}, {"~q", "q:16"},        {"&p", "p:8"},
                          {"~@v", "v:17"}, {"@", ""},     {"~&@%+all", "all:31"}};
    for (const Case& c : cases) {
        TIdIRCChannel* ch = irc.Channels().Add("#t");
        ch->AddMember(c.word, "");
        EXPECT_EQ(members(ch), c.stored) << c.word;
    }
    EXPECT_TRUE(log.empty()); // names words notify nothing by themselves
}

TEST_F(Records, ASecondNamesReplyAddsOnlyNewNicksAndTakesTheServersFlags)
{
    TIdIRCChannel* ch = irc.Channels().Add("#c");
    ch->AddMember("@a", "");
    ch->AddMember("b", "");
    ch->AddMember("A", "");
    ch->AddMember("+b", "");
    ch->AddMember("c", "");
    EXPECT_EQ(members(ch), "a:0 b:2 c:0");
    EXPECT_EQ(irc.Users().Count(), 3);
    EXPECT_EQ(irc.Users().FindUser("a")->RefCount(), 1);
}

// A member is found at its place in the list whoever joined or left before it, and one who left is not found.
TEST_F(Records, MembersAreFoundAtTheirPlaceAfterOthersLeave)
{
    TIdIRCChannel* ch = irc.Channels().Add("#c");
    for (int i = 0; i < 20; ++i)
        ch->AddMember("n" + std::to_string(i), "");
    const auto leave = [&](const char* nick) { ch->Parted(irc.Users().FindUser(nick)); };
    leave("n0");
    leave("n7");
    leave("n19");
    ch->Joined(irc.Users().Add("late", "l@h"));
    leave("n8");
    ASSERT_EQ(ch->NamesCount(), 17);
    for (int i = 0; i < ch->NamesCount(); ++i)
        EXPECT_EQ(ch->Find(ch->NameAt(i)), i) << ch->NameAt(i);
    for (const char* gone : {"n0", "n7", "n8", "n19", "nobody"})
        EXPECT_EQ(ch->Find(gone), -1) << gone;
    EXPECT_EQ(ch->Find("LATE"), 16);
}

// ":x 001 x": the server registers us under the nick of the line's own sender. The sender's record goes stale, but
// the line's handlers still read it (a fuzzed input found it freed under them).
TEST_F(Records, AWelcomeNamingUsAfterItsSenderLeavesTheSenderReadable)
{
    irc.SetNick("me");
    irc.TestBeginSession(TIdIRCState::Registering);
    std::vector<std::string> senders;
    irc.OnSystem = [&](TIdIRC*, TIdIRCUser* u, int, const std::string&, const std::string&) {
        senders.push_back(u ? u->Nick() + "!" + u->Address() : "-");
    };
    irc.InjectLine(":x!i@h 001 x :Welcome");
    EXPECT_EQ(senders, std::vector<std::string>{"x!i@h"});
    EXPECT_EQ(irc.Users().FindUser("x"), irc.MyUser());
    irc.InjectLine(":x!i@h 002 x :Your host");
    EXPECT_EQ(senders.size(), 2u);
}

// A hostile server can make a channel list two members of one nick (another renamed onto it, then we did); the
// departure of that nick releases by nick and must never take the engine's own record, which it keeps using.
TEST_F(Records, OurOwnRecordOutlivesReleasesAimedAtItsNick)
{
    irc.SetNick("me");
    irc.TestBeginSession(TIdIRCState::Registering);
    for (const char* line : {":me!i@h JOIN #c", ":srv 353 me = #c :@a c", ":srv 366 me #c :End", ":c!u@h NICK z",
                             ":me!i@h NICK z", ":z!u@h QUIT :q", ":z!u@h PART #c", ":srv 001 me :Welcome"})
        irc.InjectLine(line);
    ASSERT_NE(irc.MyUser(), nullptr);
    EXPECT_EQ(irc.MyUser()->Nick(), "me");
    EXPECT_EQ(irc.Users().FindUser("me"), irc.MyUser());
}

TEST_F(Records, MemberChangesNotifyWithTheEntry)
{
    TIdIRCChannel* ch = irc.Channels().Add("#c");
    ch->AddMember("@a", "");
    ch->AddMember("b", "");
    TIdIRCUser* b = irc.Users().FindUser("b");
    TIdIRCUser* x = irc.Users().Add("x", "x@h");
    ch->Joined(x);
    ch->Joined(x); // already there
    ch->GiveVoice(b);
    ch->GiveOp(b);
    ch->TakeVoice(b);
    ch->ChangedNick(b, "B2");
    ch->Parted(x);
    ch->Kicked(x); // gone already
    ch->Quit(irc.Users().FindUser("a"));
    ch->Joined(nullptr);
    ch->GiveOp(nullptr);
    const std::vector<std::string> expected = {
        "#c cuJoin x!x@h 2", "#c cuUser b! 2",    "#c cuUser b! 3", "#c cuUser b! 1",
        "#c cuNick b! 1",    "#c cuPart x!x@h 2", "#c cuQuit a! 0",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(members(ch), "B2:1");
}

TEST_F(Records, ValuesNotifyEvenWhenUnchangedButTheModeSetOnlyWhenChanged)
{
    TIdIRCChannel* ch = irc.Channels().Add("#c");
    ch->SetTopic("t");
    ch->SetTopic("t");
    ch->SetKey("k");
    ch->SetLimit(5);
    ch->SetMode(cmKey | cmLimit);
    ch->SetMode(cmKey | cmLimit);
    const std::vector<std::string> expected = {"#c cuTopic - 0", "#c cuTopic - 0", "#c cuMode - 0", "#c cuMode - 0",
                                               "#c cuMode - 0"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ch->Mode(), 192);
    EXPECT_EQ(ch->Key(), "k");
    EXPECT_EQ(ch->Limit(), 5);
}

TEST_F(Records, ChannelsTakeTheUpdateHandlerAtCreation)
{
    TIdIRCChannel* early = irc.Channels().Add("#early");
    irc.OnChannelUpdate = nullptr;
    TIdIRCChannel* late = irc.Channels().Add("#late");
    early->SetTopic("a");
    late->SetTopic("b");
    EXPECT_EQ(log, std::vector<std::string>{"#early cuTopic - 0"});
}

TEST_F(Records, ChannelCollectionReplacesAndFindsWithoutRegardToCase)
{
    TIdIRCChannels& chans = irc.Channels();
    TIdIRCChannel* c = chans.Add("#Chan");
    c->SetTopic("old");
    chans.Add("#other");
    TIdIRCChannel* again = chans.Add("#CHAN");
    EXPECT_EQ(chans.Count(), 2);
    EXPECT_EQ(chans.Get("#chan"), again);
    EXPECT_EQ(again->Topic(), "");
    EXPECT_EQ(chans.Find("#other"), 0);
    chans.Remove("#OTHER");
    EXPECT_EQ(chans.Count(), 1);
    EXPECT_EQ(chans.Get("#none"), nullptr);
}

TEST_F(Records, WalksOverEveryChannel)
{
    TIdIRCChannel* c1 = irc.Channels().Add("#1");
    TIdIRCChannel* c2 = irc.Channels().Add("#2");
    c1->AddMember("+n", "");
    c2->AddMember("n", "");
    TIdIRCUser* n = irc.Users().FindUser("n");
    irc.Channels().ChangedNick(n, "m");
    EXPECT_EQ(members(c1), "m:2");
    EXPECT_EQ(members(c2), "m:0");
    irc.Channels().Quit(n); // n's record still says "n": nobody named n is left
    EXPECT_EQ(c1->NamesCount(), 1);
    irc.Users().Rename(n, "m");
    irc.Channels().Quit(n);
    EXPECT_EQ(c1->NamesCount() + c2->NamesCount(), 0);
}

// --- records of users who leave --------------------------------------------------------------------------------

namespace {

struct LeaveCase
{
    const char* name;
    const char* line;
    std::vector<std::string> gone; // no record left
    std::vector<std::string> kept; // still known
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const LeaveCase kLeaves[] = {
    {"Part",            ":bob!b@h PART #a :bye",      {"bob"},               {"op", "carol"}},
    {"Kick",            ":op!o@h KICK #a bob :out",   {"bob"},               {"op", "carol"}},
    {"Quit",            ":carol!c@h QUIT :gone",      {"carol"},             {"op", "bob"}},
    // carol is still in #b with us.
    {"PartOfOneOfTwo",  ":carol!c@h PART #a",         {},                    {"op", "bob", "carol"}},
    {"OurPart",         ":me!i@h PART #a",            {"op", "bob"},         {"carol"}},
    {"WeAreKicked",     ":op!o@h KICK #a me :out",    {"op", "bob"},         {"carol"}},
    {"SenderInNoChannel", ":zed!z@h PRIVMSG me :hi",  {"zed"},               {"op", "bob", "carol"}},
    {"Rename",          ":bob!b@h NICK bobby",        {"bob"},               {"bobby", "op", "carol"}},
};
// clang-format on

class LeaveTable : public Records, public ::testing::WithParamInterface<LeaveCase>
{};

} // namespace

// A member who leaves the last channel we share leaves the records too (they no longer pile up until the link ends),
// and nothing that line's handlers were handed goes before the line is handled.
TEST_P(LeaveTable, ReleasesTheRecordsOfUsersWeShareNoChannelWith)
{
    const LeaveCase& c = GetParam();
    irc.SetNick("me");
    irc.TestBeginSession();
    for (const char* line : {":me!i@h JOIN #a", ":srv 353 me = #a :me @op bob carol", ":srv 366 me #a :End",
                             ":me!i@h JOIN #b", ":srv 353 me = #b :me carol", ":srv 366 me #b :End"})
        irc.InjectLine(line);
    ASSERT_EQ(irc.Users().Count(), 4);
    std::vector<std::string> seen;
    const auto note = [&](TIdIRCUser* u) { seen.push_back(u ? u->Nick() + "!" + u->Address() : "-"); };
    irc.OnPart = [&](TIdIRC*, TIdIRCUser* u, TIdIRCChannel*) { note(u); };
    irc.OnQuit = [&](TIdIRC*, TIdIRCUser* u) { note(u); };
    irc.OnKick = [&](TIdIRC*, TIdIRCUser* u, TIdIRCUser* victim, TIdIRCChannel*) {
        note(u);
        note(victim);
    };
    irc.InjectLine(c.line);
    for (const std::string& nick : seen)
        EXPECT_NE(nick.find('!'), std::string::npos);
    for (const std::string& nick : c.gone)
        EXPECT_EQ(irc.Users().FindUser(nick), nullptr) << nick;
    for (const std::string& nick : c.kept)
        EXPECT_NE(irc.Users().FindUser(nick), nullptr) << nick;
    EXPECT_EQ(irc.Users().FindUser("me"), irc.MyUser());
    EXPECT_EQ(irc.Users().Count(), static_cast<int>(c.kept.size()) + 1);
    EXPECT_EQ(irc.Users().RetiredCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Leave, LeaveTable, ::testing::ValuesIn(kLeaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A line handled inside another one's handler (the host let the reader run) may take a record out that the outer
// handler still reads: it stays until the outer line is handled, then goes.
TEST_F(Records, ARecordRetiredByANestedLineLastsUntilTheOuterLineEnds)
{
    irc.SetNick("me");
    irc.TestBeginSession(TIdIRCState::Registering);
    irc.InjectLine(":me!i@h JOIN #a");
    irc.InjectLine(":srv 353 me = #a :me bob");
    std::string readAfter;
    irc.OnPart = [&](TIdIRC*, TIdIRCUser* u, TIdIRCChannel*) {
        // The server now names us after bob: his record goes stale and is retired.
        irc.InjectLine(":srv 001 bob :Welcome");
        EXPECT_GT(irc.Users().RetiredCount(), 0);
        readAfter = u->Nick() + "!" + u->Address();
    };
    irc.InjectLine(":bob!b@h PART #a");
    EXPECT_EQ(readAfter, "bob!b@h");
    EXPECT_EQ(irc.Users().RetiredCount(), 0);
}

// Renames onto stale records retire them, and the retired ones go with their line: a long session of such renames
// keeps none of them.
TEST_F(Records, RetiredRecordsDoNotPileUp)
{
    irc.SetNick("me");
    irc.TestBeginSession();
    irc.InjectLine(":me!i@h JOIN #a");
    for (int i = 0; i < 200; ++i) {
        const std::string stale = "s" + std::to_string(i);
        // A member we saw join, who left without a word we saw, and somebody else takes the nick.
        irc.InjectLine(":" + stale + "!u@h JOIN #a");
        irc.InjectLine(":x" + std::to_string(i) + "!u@h JOIN #a");
        irc.InjectLine(":x" + std::to_string(i) + "!u@h NICK " + stale);
        ASSERT_EQ(irc.Users().RetiredCount(), 0);
    }
    EXPECT_LE(irc.Users().Count(), 1 + 2 * 200);
}
