// Engines on a real inspircd with anope linked to it: capability negotiation, SASL logins against a registered
// account, server time on the lines, and what the IRCv3 notifications do to another engine's records.
#include "tests/support/Inspircd.h"

#include "engine/TIdAntiFreeze.h"
#include "tests/engine/LiveClient.h"

#include <memory>

#include <gtest/gtest.h>

using namespace morva;
using namespace morva::test;

namespace {

const char* const kAccount = "morvauser";
const char* const kPassword = "s3cret-Pass";

class Inspircd3 : public ::testing::Test
{
protected:
    // One server and its services for every test here: starting them takes longer than the tests.
    static void SetUpTestSuite() { s_server = std::make_unique<Inspircd>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!Inspircd::available() || !Inspircd::servicesAvailable())
            GTEST_SKIP() << "inspircd or anope is not installed";
        ASSERT_TRUE(s_server->ok()) << "inspircd with anope did not start\n" << s_server->logs();
    }

    bool until(const std::function<bool()>& pred, int ms = 5000) { return host.runUntil(pred, ms); }
    int port() const { return s_server->port(); }

    // The account the SASL tests log in to, registered once through NickServ over a plain connection.
    void ensureAccount()
    {
        if (s_accountMade)
            return;
        LiveClient r(host, port(), kAccount);
        r.irc.Connect(10);
        ASSERT_TRUE(until([&] { return r.irc.State() == TIdIRCState::Registered; })) << r.dump();
        r.irc.SendPrivmsg("NickServ", std::string("REGISTER ") + kPassword);
        ASSERT_TRUE(until([&] { return r.hasPrefix("OnNotice\tNickServ!"); })) << r.dump();
        ASSERT_TRUE(r.irc.MyUser() && r.irc.MyUser()->Account() == kAccount) << r.dump();
        r.irc.SendRaw("QUIT");
        ASSERT_TRUE(until([&] { return !r.irc.ReaderRunning(); }));
        s_accountMade = true;
    }

    LoopHost host;
    TIdAntiFreeze antiFreeze{host};
    static std::unique_ptr<Inspircd> s_server;
    static bool s_accountMade;
};

std::unique_ptr<Inspircd> Inspircd3::s_server;
bool Inspircd3::s_accountMade = false;

} // namespace

// Of what inspircd's modules offer, the client is granted every capability it asks for, in one request, and ends
// the negotiation before the welcome.
TEST_F(Inspircd3, CapNegotiationGrantsTheWantedList)
{
    LiveClient a(host, port(), "capper");
    a.irc.Connect(10);
    ASSERT_TRUE(until([&] { return a.irc.State() == TIdIRCState::Registered; })) << a.dump();
    std::vector<std::string> caps = a.irc.EnabledCaps();
    std::sort(caps.begin(), caps.end());
    const std::vector<std::string> expected = {"account-notify", "away-notify",   "cap-notify",       "chghost",
                                               "extended-join",  "invite-notify", "message-tags",     "multi-prefix",
                                               "server-time",    "setname",       "userhost-in-names"};
    EXPECT_EQ(caps, expected) << a.dump();
    const std::vector<std::string> sent = a.sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "CAP LS 302");
    const auto capEnd = std::find(a.log.begin(), a.log.end(), "OnSend\tCAP END");
    const auto welcome = std::find(a.log.begin(), a.log.end(), "OnStateChange\tRegistered");
    EXPECT_LT(capEnd, welcome) << a.dump();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.rfind("CAP REQ", 0) == 0; }),
              1);
    // No sasl without an account to log in to.
    EXPECT_FALSE(a.irc.CapEnabled("sasl"));
}

// A message arrives with the server's time tag; the engine reads it as the line's time.
TEST_F(Inspircd3, ServerTimeOnAMessage)
{
    LiveClient a(host, port(), "teller");
    LiveClient b(host, port(), "hearer");
    a.irc.Connect(10);
    b.irc.Connect(10);
    ASSERT_TRUE(
        until([&] { return a.irc.State() == TIdIRCState::Registered && b.irc.State() == TIdIRCState::Registered; }));
    const std::int64_t before = wallClockMs();
    a.irc.SendPrivmsg("hearer", "what time is it");
    ASSERT_TRUE(until([&] { return !b.times.empty(); })) << b.dump();
    const std::int64_t after = wallClockMs();
    ASSERT_TRUE(b.times.front().has_value()) << b.tags.front();
    // The server's clock is this machine's; its stamp has millisecond precision.
    EXPECT_GE(*b.times.front(), before - 1000);
    EXPECT_LE(*b.times.front(), after + 1000);
    EXPECT_NE(b.tags.front().find("time="), std::string::npos) << b.tags.front();
}

// SASL PLAIN against the services: the right password logs in before the welcome and the own record carries the
// account; a wrong one is reported and the registration goes on, or the connection ends when the login is
// required.
TEST_F(Inspircd3, SaslPlainAgainstTheServices)
{
    ensureAccount();
    struct Case
    {
        const char* name;
        const char* password;
        bool required;
        const char* note;    // the OnNote line
        bool registered;     // the registration completed
        const char* account; // the own record's account afterwards
    };
    const Case cases[] = {
        {"right password", kPassword, false, "OnNote\tSaslDone\t", true, kAccount},
        {"wrong password", "not-it", false, "OnNote\tSaslFailed\t", true, ""},
        {"wrong password, login required", "not-it", true, "OnNote\tSaslFailed\t", false, ""},
        // The login required: NICK and USER wait for the server's capability list, and the login still comes
        // before the welcome.
        {"right password, login required", kPassword, true, "OnNote\tSaslDone\t", true, kAccount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveClient a(host, port(), "saslnick");
        a.irc.SaslAccount = kAccount;
        a.irc.SaslPassword = c.password;
        a.irc.SaslRequired = c.required;
        a.irc.Connect(10);
        ASSERT_TRUE(until([&] { return a.hasPrefix("OnNote\tSasl"); })) << a.dump();
        EXPECT_TRUE(a.hasPrefix(c.note)) << a.dump();
        if (c.registered) {
            ASSERT_TRUE(until([&] { return a.irc.State() == TIdIRCState::Registered; })) << a.dump();
            EXPECT_TRUE(a.irc.CapEnabled("sasl"));
            ASSERT_NE(a.irc.MyUser(), nullptr);
            EXPECT_EQ(a.irc.MyUser()->Account(), c.account) << a.dump();
            a.irc.SendRaw("QUIT");
        }
        EXPECT_TRUE(until([&] { return !a.irc.ReaderRunning(); })) << a.dump();
        EXPECT_EQ(a.has("OnStateChange\tRegistered"), c.registered) << a.dump();
        // The password is never among the lines shown as sent.
        for (const std::string& l : a.sent())
            EXPECT_EQ(l.find(c.password), std::string::npos) << l;
    }
}

// Engines on a channel: what the others learn from extended-join, away-notify, chghost, setname, invite-notify,
// account-notify and a names reply with several prefixes per member.
TEST_F(Inspircd3, NotificationsReachTheOtherEnginesRecords)
{
    ensureAccount();
    LiveClient op(host, port(), "watcher");
    LiveClient b(host, port(), "subject");
    b.irc.SaslAccount = kAccount;
    b.irc.SaslPassword = kPassword;
    b.irc.RealName = "Subject Person";
    op.irc.Connect(10);
    b.irc.Connect(10);
    ASSERT_TRUE(until([&] {
        return op.irc.State() == TIdIRCState::Registered && b.irc.State() == TIdIRCState::Registered;
    })) << op.dump()
        << b.dump();
    op.irc.SendJoin("#ircv3");
    ASSERT_TRUE(until([&] { return op.hasPrefix("OnNames\t"); })) << op.dump();

    // extended-join: the account and the real name come with the JOIN.
    b.irc.SendJoin("#ircv3");
    ASSERT_TRUE(until([&] { return op.hasPrefix("OnJoin\tsubject!"); })) << op.dump();
    ASSERT_NE(op.user("subject"), nullptr);
    EXPECT_EQ(op.user("subject")->Account(), kAccount);
    EXPECT_EQ(op.user("subject")->RealName(), "Subject Person");

    // away-notify: away with its text, then back.
    b.irc.SendRaw("AWAY :out for lunch");
    ASSERT_TRUE(until([&] { return op.user("subject")->Away(); })) << op.dump();
    EXPECT_EQ(op.user("subject")->AwayText(), "out for lunch");
    b.irc.SendRaw("AWAY");
    ASSERT_TRUE(until([&] { return !op.user("subject")->Away(); })) << op.dump();

    // setname: the real name changes.
    b.irc.SendRaw("SETNAME :Renamed Person");
    ASSERT_TRUE(until([&] { return op.user("subject")->RealName() == "Renamed Person"; })) << op.dump();

    // chghost by an operator: the address changes without a quit and a join.
    op.irc.SendRaw(std::string("OPER ") + Inspircd::kOper + " " + Inspircd::kOperPass);
    ASSERT_TRUE(until([&] { return op.hasPrefix("OnSystem\t!irc.morva.test\t381\t"); })) << op.dump();
    op.irc.SendRaw("CHGHOST subject moved.morva.test");
    ASSERT_TRUE(until([&] { return op.user("subject")->Address() == "subject@moved.morva.test"; })) << op.dump();
    EXPECT_FALSE(op.hasPrefix("OnQuit\tsubject!")) << op.dump();
    EXPECT_FALSE(op.hasPrefix("OnPart\tsubject!")) << op.dump();

    // multi-prefix and userhost-in-names: a late joiner's names reply gives the member both of its prefixes and
    // its address.
    op.irc.SendMode("#ircv3", "+ov", "subject subject");
    ASSERT_TRUE(until([&] { return b.hasPrefix("OnVoice\twatcher!"); })) << b.dump();
    LiveClient late(host, port(), "latecomer");
    late.irc.Connect(10);
    ASSERT_TRUE(until([&] { return late.irc.State() == TIdIRCState::Registered; })) << late.dump();

    // invite-notify: the members hear of the invitation, which is the invited user's alone.
    b.irc.SendRaw("INVITE latecomer #ircv3");
    ASSERT_TRUE(until([&] { return late.hasPrefix("OnInvite\tsubject!"); })) << late.dump();
    ASSERT_TRUE(until([&] { return op.hasPrefix("OnRaw\tsubject!subject@moved.morva.test\tINVITE\t"); })) << op.dump();
    EXPECT_FALSE(op.hasPrefix("OnInvite\t")) << op.dump();

    late.irc.SendJoin("#ircv3");
    ASSERT_TRUE(until([&] { return late.hasPrefix("OnNames\t"); })) << late.dump();
    const std::string names = probe::channelDump(late.irc, "#ircv3");
    EXPECT_NE(names.find("\tsubject:3"), std::string::npos) << names;
    EXPECT_NE(names.find("\twatcher:1"), std::string::npos) << names;
    ASSERT_NE(late.user("subject"), nullptr);
    EXPECT_EQ(late.user("subject")->Address(), "subject@moved.morva.test");

    // account-notify: a member who logs in after joining is known by the account from then on.
    ASSERT_TRUE(until([&] { return op.hasPrefix("OnJoin\tlatecomer!"); })) << op.dump();
    ASSERT_NE(op.user("latecomer"), nullptr);
    EXPECT_EQ(op.user("latecomer")->Account(), "");
    late.irc.SendPrivmsg("NickServ", std::string("IDENTIFY ") + kAccount + " " + kPassword);
    ASSERT_TRUE(until([&] { return op.user("latecomer")->Account() == kAccount; })) << op.dump() << late.dump();
}
