// Parser behaviour that takes more than one line to show: suppression, the nick retry, CTCP reply limits, list
// batches, record lifetimes and handlers that pull the ground from under the parser.
#include "tests/engine/EngineFixture.h"

using namespace morva;
using namespace morva::test;

namespace {

class Parser : public EngineFixture
{
protected:
    void SetUp() override { connect(); }

    std::string sentSinceConnect()
    {
        host.runFor(20);
        const std::string all = server.received();
        const std::size_t reg = all.find(":Real Name\r\n");
        return all.substr(reg + 12);
    }
};

} // namespace

TEST_F(Parser, SuppressingOnRawStopsEverythingForThatLine)
{
    irc.OnRaw = [](TIdIRC*, TIdIRCUser*, const std::string& cmd, const std::string&, bool& s) { s = cmd == "PING"; };
    irc.InjectLine("PING :abc");
    irc.InjectLine(":me!i@h JOIN #c");
    EXPECT_EQ(only("OnPingPong").size(), 0u);
    EXPECT_TRUE(waitEvent("OnJoined\t#c"));
    EXPECT_EQ(sentSinceConnect(), "MODE #c \r\n");
}

TEST_F(Parser, SuppressingACtcpQueryStopsTheReply)
{
    irc.OnCTCPQuery = [](TIdIRC*, TIdIRCUser*, TIdIRCChannel*, const std::string&, const std::string&, bool& s) {
        s = true;
    };
    irc.InjectLine(":n!u PRIVMSG me :\x01VERSION\x01");
    EXPECT_EQ(sentSinceConnect(), "");
}

// Every refusal while registering moves to the next form of the nick; the forms run out after a few, the user is
// told and the connection stays open for a /nick.
TEST_F(Parser, NickRetryTriesBoundedFormsOfTheOwnNickThenWaitsForTheUser)
{
    struct Case
    {
        const char* name;
        const char* altNick;
        const char* isupport; // a 005 token before the refusals, or ""
        int refusal;          // the numeric that refuses
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {"derived", "", "", 433, {"me_", "me__", "me1", "me2", "me3"}},
        {"alt first", "other", "", 433, {"other", "me_", "me__", "me1", "me2"}},
        {"alt equal to the nick", "ME", "", 432, {"me_", "me__", "me1", "me2", "me3"}},
        {"unavailable", "", "", 437, {"me_", "me__", "me1", "me2", "me3"}},
        // Last: the host's NICKLEN holds for the connects after it.
        {"nicklen keeps forms apart", "", "NICKLEN=3", 436, {"me_", "m__", "me1", "me2", "me3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irc.CloseConnection();
        irc.AltNick = c.altNick;
        const int before = server.connections();
        irc.Connect(10);
        ASSERT_TRUE(waitReconnected(before));
        events.clear();
        const std::size_t mark = server.received().size();
        if (*c.isupport)
            irc.InjectLine(std::string(":srv 005 me ") + c.isupport + " :are supported");
        std::string current = "me";
        std::string expected;
        for (const std::string& next : c.tried) {
            irc.InjectLine(":srv " + std::to_string(c.refusal) + " * " + current + " :refused");
            expected += "NICK " + next + "\r\n";
            current = next;
        }
        ASSERT_TRUE(server.waitFor(expected, pump())) << server.received().substr(mark);
        EXPECT_EQ(server.received().substr(mark), expected);
        irc.InjectLine(":srv " + std::to_string(c.refusal) + " * " + current + " :refused");
        host.runFor(20);
        EXPECT_EQ(server.received().substr(mark), expected); // nothing more is tried
        const std::vector<std::string> note = {"OnNote\tNicksRefused\t" + current};
        EXPECT_EQ(only("OnNote"), note) << dump();
        EXPECT_TRUE(irc.Connected());
        EXPECT_EQ(irc.State(), TIdIRCState::Registering);
    }
    // The user's own /nick still registers.
    irc.SetNick("fresh");
    EXPECT_TRUE(server.waitFor("NICK fresh\r\n", pump()));
    irc.InjectLine(":srv 001 fresh :Welcome");
    EXPECT_EQ(irc.Nick(), "fresh");
    EXPECT_EQ(irc.State(), TIdIRCState::Registered);
}

// A nick at the server's length limit: a longer form would come back cut to the refused nick, so the forms replace
// its last characters instead. Before the server names its NICKLEN, a form is no longer than the refused nick (nor
// than nine characters); once it has, the length is remembered for the next connect to the host.
TEST_F(Parser, NickRetryFormsStayWithinTheLengthTheServerTakes)
{
    struct Case
    {
        const char* name;
        const char* nick;
        const char* nickLenBefore; // announced on an earlier connect to the host, or ""
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {"at nine", "ninechars", "", {"ninechar_", "ninecha__", "ninechar1"}},
        {"longer than nine", "averylongnick", "", {"averylongnic_", "averylongni__", "averylongnic1"}},
        {"short nick appends", "bob", "", {"bob_", "bob__", "bob1"}},
        {"remembered limit", "abcdef", "NICKLEN=6", {"abcde_", "abcd__", "abcde1"}},
        {"remembered room", "ninechars", "NICKLEN=12", {"ninechars_", "ninechars__", "ninechars1"}},
    };
    irc.MaxNickTries = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irc.CloseConnection();
        irc.SetNick(c.nick);
        if (*c.nickLenBefore) {
            const int earlier = server.connections();
            irc.Connect(10);
            ASSERT_TRUE(waitReconnected(earlier));
            irc.InjectLine(std::string(":srv 001 ") + c.nick + " :Welcome");
            irc.InjectLine(std::string(":srv 005 ") + c.nick + " " + c.nickLenBefore + " :are supported");
            irc.CloseConnection();
        }
        const int before = server.connections();
        irc.Connect(10);
        ASSERT_TRUE(waitReconnected(before));
        const std::size_t mark = server.received().size();
        std::string current = c.nick;
        std::string expected;
        for (const std::string& next : c.tried) {
            irc.InjectLine(":srv 433 * " + current + " :in use");
            expected += "NICK " + next + "\r\n";
            current = next;
        }
        ASSERT_TRUE(server.waitFor(expected, pump())) << server.received().substr(mark);
        EXPECT_EQ(server.received().substr(mark), expected);
    }
}

TEST_F(Parser, NickRetryAsksTheHandlerOnceTheFormsRunOut)
{
    irc.MaxNickTries = 1;
    int asked = 0;
    irc.OnNicksInUse = [&](TIdIRC*, std::string& n) {
        ++asked;
        n = "third"; // offered again after its own refusal: not tried twice
    };
    irc.InjectLine(":srv 433 * me :in use");
    EXPECT_TRUE(server.waitFor("NICK me_\r\n", pump()));
    irc.InjectLine(":srv 433 * me_ :in use");
    EXPECT_TRUE(server.waitFor("NICK third\r\n", pump()));
    irc.InjectLine(":srv 433 * third :in use");
    EXPECT_EQ(asked, 2);
    const std::vector<std::string> note = {"OnNote\tNicksRefused\tthird"};
    EXPECT_EQ(only("OnNote"), note) << dump();
    EXPECT_TRUE(irc.Connected());
}

// The server may register us under another nick than we asked for; from then on lines about that nick are ours.
TEST_F(Parser, TheWelcomeTargetIsTheOwnNick)
{
    irc.InjectLine(":srv 001 me-shortened :Welcome");
    EXPECT_EQ(irc.Nick(), "me-shortened");
    irc.InjectLine(":me-shortened!u@h JOIN #c");
    ASSERT_NE(irc.Channels().Get("#c"), nullptr);
    EXPECT_TRUE(waitEvent("OnJoined\t#c"));
    irc.InjectLine(":op!u@h KICK #c ME-SHORTENED :bye");
    EXPECT_TRUE(waitEvent("OnKicked\top!u@h\t#c")) << dump();
    EXPECT_EQ(irc.Channels().Get("#c"), nullptr);
    EXPECT_EQ(irc.Users().FindUser("me-shortened"), irc.MyUser());
}

TEST_F(Parser, WelcomeTeachesTheServerNameForTheNextRegistration)
{
    irc.InjectLine(":irc.dawnhall.test 001 me :Welcome");
    EXPECT_EQ(irc.ServerName(), "irc.dawnhall.test");
    reconnect();
    ASSERT_TRUE(server.waitFor(":Real Name\r\n", pump()));
    EXPECT_EQ(server.received(), "CAP LS 302\r\nNICK me\r\nUSER ident 127.0.0.1 irc.dawnhall.test :Real Name\r\n");
}

TEST_F(Parser, AutomaticCtcpRepliesAreLimitedButEveryQueryIsReported)
{
    for (int i = 0; i < 50; ++i)
        irc.InjectLine(":n!u PRIVMSG me :\x01" + std::string(i % 2 ? "PING x" : "TIME") + "\x01");
    for (int i = 0; i < 10; ++i)
        irc.InjectLine("PING :s" + std::to_string(i));
    EXPECT_EQ(only("OnCTCPQuery").size(), 50u);
    EXPECT_EQ(only("OnSend\tNOTICE n :").size(), 5u);
    EXPECT_EQ(only("OnSend\tPONG :").size(), 10u);                           // answers to the server are never limited
    EXPECT_EQ(only("OnSend\tNOTICE n :\x01TIME Local time is ").size(), 0u); // escaped in the log
    EXPECT_EQ(only("OnSend\tNOTICE n :\\x01TIME Local time is ").size(), 3u);
}

TEST_F(Parser, CtcpRepliesComeBackWhenTheWindowHasPassed)
{
    irc.CtcpReplyWindowMs = 100;
    for (int i = 0; i < 6; ++i)
        irc.InjectLine(":n!u PRIVMSG me :\x01VERSION\x01");
    EXPECT_EQ(only("OnSend\tNOTICE").size(), 5u);
    host.runFor(150);
    irc.InjectLine(":n!u PRIVMSG me :\x01VERSION\x01");
    EXPECT_EQ(only("OnSend\tNOTICE").size(), 6u);
}

TEST_F(Parser, ListArrivesInBatchesOfForty)
{
    std::vector<std::string> batches;
    irc.OnList = [&](TIdIRC*, const std::vector<std::string>& chans, int pos, bool last) {
        batches.push_back(std::to_string(chans.size()) + "@" + std::to_string(pos) + (last ? " last" : ""));
        if (!chans.empty())
            batches.back() += " " + chans[static_cast<std::size_t>(pos < static_cast<int>(chans.size()) ? pos : 0)];
    };
    irc.InjectLine(":srv 321 me Channel :Users Name");
    for (int i = 0; i < 85; ++i)
        irc.InjectLine(":srv 322 me #c" + std::to_string(i) + " " + std::to_string(i) + " :topic " + std::to_string(i));
    irc.InjectLine(":srv 323 me :End of LIST");
    const std::vector<std::string> expected = {"0@0", "40@0 #c0 0 topic 0", "80@40 #c40 40 topic 40",
                                               "85@80 last #c80 80 topic 80"};
    EXPECT_EQ(batches, expected);
    const std::vector<std::string> sys = only("OnSystem");
    ASSERT_EQ(sys.size(), 2u);
    EXPECT_EQ(sys[0], "OnSystem\t!srv\t321\tLIST\tStart of LIST");
    EXPECT_EQ(sys[1], "OnSystem\t!srv\t323\tLIST\tEnd of LIST");
}

TEST_F(Parser, ListEntriesWithoutAHandlerDoNothing)
{
    irc.OnList = nullptr;
    irc.InjectLine(":srv 322 me #c 1 :t");
    EXPECT_TRUE(only("OnSystem").empty());
    EXPECT_TRUE(only("OnUnknownCommand").empty());
}

TEST_F(Parser, NickChangeIsRaisedBeforeTheRecordChanges)
{
    irc.InjectLine(":me!i@h JOIN #c");
    irc.InjectLine(":srv 353 me = #c :@x");
    std::string nickDuring;
    irc.OnNickChange = [&](TIdIRC*, TIdIRCUser* u, const std::string&) { nickDuring = u->Nick(); };
    irc.InjectLine(":x!u@h NICK y");
    EXPECT_EQ(nickDuring, "x");
    EXPECT_EQ(irc.Users().FindUser("x"), nullptr);
    ASSERT_NE(irc.Users().FindUser("y"), nullptr);
    EXPECT_EQ(probe::channelDump(irc, "#c"), "Channel\t#c\t\t0\t0\t\ty:1");
}

TEST_F(Parser, OwnNickChangeIsReadBack)
{
    irc.InjectLine(":me!i@h NICK newme");
    EXPECT_EQ(irc.Nick(), "newme");
    EXPECT_EQ(only("OnNickChange\t").size(), 0u);
}

TEST_F(Parser, KickOfTheOwnNickCarriesTheReasonAndDropsTheChannel)
{
    irc.InjectLine(":me!i@h JOIN #c");
    std::string reason;
    irc.OnKicked = [&](TIdIRC*, TIdIRCUser* u, TIdIRCChannel* c) {
        reason = u->Reason();
        EXPECT_FALSE(c->Active());
        EXPECT_EQ(c->CloseReason(), 2);
    };
    irc.InjectLine(":k!u@h KICK #c me :bye");
    EXPECT_EQ(reason, "bye");
    EXPECT_EQ(irc.Channels().Get("#c"), nullptr);
}

TEST_F(Parser, TransientSendersAndMembersWhoLeaveKeepNoRecords)
{
    irc.InjectLine(":me!i@h JOIN #c");
    irc.InjectLine(":srv 353 me = #c :@a b");
    irc.InjectLine(":late!u@h JOIN #c");
    irc.InjectLine(":late!u@h PRIVMSG #c :hi");
    irc.InjectLine(":passer!p@h PRIVMSG #c :hi");
    // The own record learns its address; a member who joined after the names reply has a record with the JOIN's.
    EXPECT_EQ(probe::usersDump(irc), "Users\tme!i@h\ta!\tb!\tlate!u@h");
    EXPECT_EQ(irc.Users().FindUser("passer"), nullptr);
    EXPECT_EQ(probe::channelDump(irc, "#c"), "Channel\t#c\t\t0\t0\t\ta:1\tb:0\tlate:0");
    // A later names reply (a /NAMES) finds the late joiner among the records.
    irc.InjectLine(":srv 353 me = #c :@a b late");
    irc.InjectLine(":srv 366 me #c :End of /NAMES list.");
    EXPECT_EQ(probe::channelDump(irc, "#c"), "Channel\t#c\t\t0\t0\t\ta:1\tb:0\tlate:0");
    // A member who leaves the last channel we share leaves the records too.
    irc.InjectLine(":b!u@h PART #c");
    EXPECT_EQ(irc.Users().FindUser("b"), nullptr);
    EXPECT_EQ(probe::usersDump(irc), "Users\tme!i@h\ta!\tlate!u@h");
}

TEST_F(Parser, ModeLettersPastTheTokenTableReadEmptyParameters)
{
    irc.InjectLine(":me!i@h JOIN #c");
    std::string many = ":op!u MODE #c +" + std::string(40, 'o');
    for (int i = 0; i < 27; ++i)
        many += " n" + std::to_string(i);
    irc.InjectLine(many);
    EXPECT_EQ(only("OnOp").size(), 40u);
    irc.InjectLine(":op!u MODE #c +kl");
    EXPECT_EQ(probe::channelDump(irc, "#c"), "Channel\t#c\t\t192\t0\t");
}

TEST_F(Parser, AHandlerThatReconnectsDuringALineLeavesTheParserSound)
{
    irc.InjectLine(":me!i@h JOIN #c");
    irc.InjectLine(":srv 353 me = #c :@a +b");
    irc.OnOp = [&](TIdIRC*, TIdIRCUser*, TIdIRCChannel*, TIdIRCUser*) { irc.Connect(10); };
    irc.InjectLine(":a!u@h MODE #c +ov b b");
    irc.OnOp = nullptr;
    irc.OnRaw = [&](TIdIRC*, TIdIRCUser*, const std::string&, const std::string&, bool&) { irc.Connect(10); };
    irc.InjectLine(":a!u@h KICK #c b :x");
    EXPECT_EQ(irc.Channels().Count(), 0);
}

TEST_F(Parser, ChannelModesAreReadCaseSensitiveAndBitsStayInTheSet)
{
    irc.InjectLine(":me!i@h JOIN #c");
    irc.InjectLine(":op!u MODE #c +psitnmXYZ");
    EXPECT_EQ(irc.Channels().Get("#c")->Mode(), 63);
    irc.InjectLine(":op!u MODE #c -pi");
    EXPECT_EQ(irc.Channels().Get("#c")->Mode(), 2 + 8 + 16 + 32);
    irc.InjectLine(":op!u MODE #c +l notanumber");
    EXPECT_EQ(irc.Channels().Get("#c")->Limit(), 0);
}

TEST_F(Parser, AwayFlagFollowsTheReplies)
{
    irc.InjectLine(":srv 306 me :You have been marked as being away");
    EXPECT_TRUE(irc.Away());
    EXPECT_EQ(probe::stateDump(irc), "State\tRegistering\tme\t1\t");
    irc.InjectLine(":srv 305 me :You are no longer marked as being away");
    EXPECT_FALSE(irc.Away());
}

TEST_F(Parser, UserModesAccumulate)
{
    irc.InjectLine(":me MODE me :+iwsx");
    EXPECT_EQ(probe::userModeLetters(irc.UserMode()), "isw");
    events.clear();
    irc.InjectLine(":me MODE me :+i");
    EXPECT_TRUE(only("OnUserModeChanged").empty());
    irc.InjectLine(":me MODE me :-s+o");
    EXPECT_EQ(probe::userModeLetters(irc.UserMode()), "iow");
}

TEST_F(Parser, ALineEndInsideACtcpQueryCannotInjectACommand)
{
    // A lone CR is text when received, and a CTCP PING reply carries the query's arguments back.
    irc.InjectLine(":n!u PRIVMSG me :\x01PING 1\rPRIVMSG #victim :spam\x01");
    ASSERT_TRUE(server.waitFor("spam\x01\r\n", pump()));
    EXPECT_EQ(sentSinceConnect(), "NOTICE n :\x01PING 1 PRIVMSG #victim :spam\x01\r\n");
    EXPECT_EQ(only("OnSend").back(), "OnSend\tNOTICE n :\\x01PING 1 PRIVMSG #victim :spam\\x01");
    irc.WriteLine(std::string("A\nB\0C", 5));
    ASSERT_TRUE(server.waitFor("A B C\r\n", pump()));
}

// Mode lines pair a parameter only with a letter that takes one, by the server's rules or the defaults; every
// status mode of PREFIX is a flag of the member.
TEST_F(Parser, ModeLinesFollowTheServersRules)
{
    struct Case
    {
        const char* name;
        const char* isupport; // 005 tokens, or ""
        const char* names;
        const char* mode;
        const char* channel; // the channel dump afterwards
    };
    const Case cases[] = {
        {"moderated and voice", "", "carol", "+mv carol", "Channel\t#c\t\t32\t0\t\tcarol:2"},
        {"key taken, op given", "", "b", "-k+o secret b", "Channel\t#c\t\t0\t0\t\tb:1"},
        {"half-op and voice", "", "a b", "+hv a b", "Channel\t#c\t\t0\t0\t\ta:4\tb:2"},
        {"limit off takes none", "", "b", "-l+v b", "Channel\t#c\t\t0\t0\t\tb:2"},
        {"except list then op", "", "b", "+eo *!*@x b", "Channel\t#c\t\t0\t0\t\tb:1"},
        {"owner and admin", "", "a", "+qa a a", "Channel\t#c\t\t0\t0\t\ta:24"},
        {"key and limit set", "", "b", "+kl pw 10", "Channel\t#c\t\t192\t10\tpw\tb:0"},
        {"no half-op on this server", "PREFIX=(ov)@+ CHANMODES=b,k,l,imnpst", "a b", "+hv a b",
         "Channel\t#c\t\t0\t0\t\ta:2\tb:0"},
        {"a mode of its own takes a parameter", "CHANMODES=beIq,k,lf,imnpst", "a", "+fv 5:10 a",
         "Channel\t#c\t\t0\t0\t\ta:2"},
        {"a status of its own", "PREFIX=(Yov)!@+", "!a b", "+Y b", "Channel\t#c\t\t0\t0\t\ta:32\tb:32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reconnect();
        if (*c.isupport)
            irc.InjectLine(std::string(":srv 005 me ") + c.isupport + " :are supported");
        irc.InjectLine(":srv 001 me :Welcome");
        irc.InjectLine(":me!i@h JOIN #c");
        irc.InjectLine(std::string(":srv 353 me = #c :") + c.names);
        irc.InjectLine(":srv 366 me #c :End of /NAMES list.");
        irc.InjectLine(std::string(":op!o@h MODE #c ") + c.mode);
        EXPECT_EQ(probe::channelDump(irc, "#c"), c.channel);
    }
}

// Nicks and channels compare by the server's case mapping: rfc1459 until it says otherwise.
TEST_F(Parser, CaseMappingDecidesWhichNicksAreTheSame)
{
    irc.InjectLine(":me!i@h JOIN #c[1]");
    irc.InjectLine(":srv 353 me = #c[1] :[a]\\ \xC2\xE0\xF1\xFF"); // Вася
    EXPECT_NE(irc.Users().FindUser("{A}|"), nullptr);
    EXPECT_NE(irc.Users().FindUser("вАСЯ"), nullptr); // letters above ASCII fold under any mapping
    EXPECT_NE(irc.Channels().Get("#C{1}"), nullptr);
    irc.InjectLine(":srv 005 me CASEMAPPING=ascii :are supported");
    EXPECT_EQ(irc.Users().FindUser("{A}|"), nullptr);
    EXPECT_NE(irc.Users().FindUser("[A]\\"), nullptr);
    EXPECT_EQ(irc.Channels().Get("#C{1}"), nullptr);
    EXPECT_NE(irc.Channels().Get("#C[1]"), nullptr);
    EXPECT_NE(irc.Users().FindUser("вАСЯ"), nullptr);
}
