// Capability negotiation, SASL and message tags against the loopback server: the exact lines both ways.
#include "engine/MessageTags.h"
#include "tests/engine/EngineFixture.h"

using namespace morva;
using namespace morva::test;

namespace {

class Cap : public EngineFixture
{
protected:
    // What the client sent after its registration lines.
    std::string sentAfterRegistration()
    {
        host.runFor(30);
        const std::string all = server.received();
        const std::size_t reg = all.find(":Real Name\r\n");
        return reg == std::string::npos ? all : all.substr(reg + 12);
    }
    // The server's lines, one after the other, each once the client has answered the one before.
    void serve(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines) {
            server.send(l + "\r\n");
            host.runFor(30);
        }
    }
};

} // namespace

TEST_F(Cap, RegistrationAsksForCapabilitiesFirstAndSendsTheClassicLinesAtOnce)
{
    irc.Password = "pw";
    connect();
    EXPECT_EQ(server.received(), "CAP LS 302\r\nPASS pw\r\nNICK me\r\nUSER ident 127.0.0.1 127.0.0.1 :Real Name\r\n");
}

// Of what the server offers the client asks for the capabilities it uses, and ends the negotiation once every
// request has its answer.
TEST_F(Cap, NegotiationTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> server; // the server's lines, in turn
        const char* sent;                // what the client sent after its registration
        const char* enabled;             // the capabilities granted, blank-separated
    };
    const Case cases[] = {
        {"wanted subset asked for and granted",
         {":srv CAP * LS :multi-prefix foo server-time=x away-notify sasl=PLAIN",
          ":srv CAP * ACK :multi-prefix server-time away-notify"},
         "CAP REQ :multi-prefix server-time away-notify\r\nCAP END\r\n",
         "multi-prefix server-time away-notify"},
        {"refused", {":srv CAP * LS :chghost", ":srv CAP * NAK :chghost"}, "CAP REQ :chghost\r\nCAP END\r\n", ""},
        {"multi-line offer",
         {":srv CAP * LS * :account-notify extended-join", ":srv CAP * LS :setname invite-notify",
          ":srv CAP * ACK :account-notify extended-join setname invite-notify"},
         "CAP REQ :account-notify extended-join setname invite-notify\r\nCAP END\r\n",
         "account-notify extended-join setname invite-notify"},
        {"nothing wanted", {":srv CAP * LS :foo bar"}, "CAP END\r\n", ""},
        {"no CAP at all", {":srv 421 * CAP :Unknown command", ":srv 001 me :Welcome"}, "", ""},
        {"offered later, after the welcome",
         {":srv CAP * LS :cap-notify", ":srv CAP * ACK :cap-notify", ":srv 001 me :Welcome",
          ":srv CAP me NEW :userhost-in-names", ":srv CAP me ACK :userhost-in-names", ":srv CAP me DEL :cap-notify"},
         "CAP REQ :cap-notify\r\nCAP END\r\nCAP REQ :userhost-in-names\r\n",
         "userhost-in-names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reconnect();
        serve(c.server);
        EXPECT_EQ(sentAfterRegistration(), c.sent);
        std::string enabled;
        for (const std::string& cap : irc.EnabledCaps())
            enabled += (enabled.empty() ? "" : " ") + cap;
        EXPECT_EQ(enabled, c.enabled);
    }
}

// A server that never ends its LS offer: past 16 KB the offer counts as complete, so the client asks for what it
// wants of it and ends the negotiation instead of gathering the lines without end.
TEST_F(Cap, AnOfferWithoutEndIsCutAndAnswered)
{
    reconnect();
    std::string lines = ":srv CAP * LS * :multi-prefix\r\n";
    std::string junk;
    for (int i = 0; i < 40; ++i)
        junk += " x-junk-capability-" + std::to_string(i);
    for (int i = 0; i < 60; ++i)
        lines += ":srv CAP * LS * :" + junk + "\r\n";
    server.send(lines);
    ASSERT_TRUE(server.waitFor("CAP REQ :multi-prefix\r\n", pump()));
    server.send(":srv CAP * ACK :multi-prefix\r\n");
    ASSERT_TRUE(server.waitFor("CAP END\r\n", pump()));
    EXPECT_TRUE(irc.CapEnabled("multi-prefix"));
}

// SASL PLAIN: the account twice and the password, base64, in pieces of 400 with a closing "+" after a whole piece.
TEST_F(Cap, SaslPlainLogsInBeforeTheRegistrationEnds)
{
    struct Case
    {
        const char* name;
        std::string password;
        const char* result; // the server's answer to the credentials
        bool required;
        const char* tail; // what the client sends after the credentials
        const char* note;
        bool connected;
    };
    const std::string longPassword(291, 'p'); // "acct\0acct\0" + 291 bytes = 300 bytes = exactly 400 in base64
    const Case cases[] = {
        {"success", "secret", ":srv 903 me :SASL authentication successful", false, "CAP END\r\n",
         "OnNote\tSaslDone\tacct", true},
        {"failure goes on", "wrong", ":srv 904 me :SASL authentication failed", false, "CAP END\r\n",
         "OnNote\tSaslFailed\tSASL authentication failed", true},
        {"failure when required", "wrong", ":srv 904 me :SASL authentication failed", true, "",
         "OnNote\tSaslFailed\tSASL authentication failed", false},
        {"a whole last piece", longPassword, ":srv 903 me :SASL authentication successful", false, "CAP END\r\n",
         "OnNote\tSaslDone\tacct", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irc.CloseConnection();
        irc.SaslAccount = "acct";
        irc.SaslPassword = c.password;
        irc.SaslRequired = c.required;
        const int before = server.connections();
        irc.Connect(10);
        // A required login holds NICK and USER until the capability list: the request is all there is so far.
        ASSERT_TRUE(host.runUntil([&] { return server.connections() > before; }) &&
                    server.waitFor("CAP LS 302\r\n", pump()));
        events.clear();
        serve({":srv CAP * LS :sasl=PLAIN,EXTERNAL", ":srv CAP * ACK :sasl", "AUTHENTICATE +"});
        std::string plain = "acct";
        plain += '\0';
        plain += "acct";
        plain += '\0';
        plain += c.password;
        const std::string payload = base64(plain);
        std::string credentials;
        std::size_t at = 0;
        for (; at + 400 <= payload.size(); at += 400)
            credentials += "AUTHENTICATE " + payload.substr(at, 400) + "\r\n";
        credentials += at < payload.size() ? "AUTHENTICATE " + payload.substr(at) + "\r\n" : "AUTHENTICATE +\r\n";
        if (c.result[5] == '9' && c.result[7] == '3')
            serve({":srv 900 me me!ident@host acct :You are now logged in as acct"});
        serve({c.result});
        EXPECT_EQ(sentAfterRegistration(), "CAP REQ :sasl\r\nAUTHENTICATE PLAIN\r\n" + credentials + c.tail);
        const std::vector<std::string> notes = only("OnNote");
        ASSERT_FALSE(notes.empty()) << dump();
        EXPECT_EQ(notes.front(), c.note);
        EXPECT_EQ(irc.Connected(), c.connected);
    }
}

// "Require SASL": whatever the server does, the client never ends the negotiation without the login, and never
// sends NICK and USER to a server that would register on them at once. The link ends with the reason.
TEST_F(Cap, RequiredSaslNeverRegistersWithoutTheLogin)
{
    struct Case
    {
        const char* name;
        const char* account;
        const char* password;
        bool external;
        std::vector<std::string> server; // the server's lines, in turn
        std::string sent;                // everything the client sent
        const char* why;                 // the SaslMissing note's text
    };
    const std::string ls = "CAP LS 302\r\n";
    const std::string reg = ls + "NICK me\r\nUSER ident 127.0.0.1 127.0.0.1 :Real Name\r\n";
    const Case cases[] = {
        {"account without a password, no certificate", "acct", "", false, {}, "", "no-credentials"},
        {"server without CAP", "acct", "pw", false, {":srv 421 * CAP :Unknown command"}, ls, "no-cap"},
        {"CAP before registration refused", "acct", "pw", false, {":srv 451 * :You have not registered"}, ls, "no-cap"},
        {"no sasl offered", "acct", "pw", false, {":srv CAP * LS :multi-prefix"}, ls, "no-sasl"},
        {"sasl refused",
         "acct",
         "pw",
         false,
         {":srv CAP * LS :sasl", ":srv CAP * NAK :sasl"},
         reg + "CAP REQ :sasl\r\n",
         "refused"},
        {"password, but only EXTERNAL listed",
         "acct",
         "pw",
         false,
         {":srv CAP * LS :sasl=EXTERNAL server-time"},
         ls,
         "mechanisms EXTERNAL"},
        {"certificate, but only PLAIN listed", "", "", true, {":srv CAP * LS :sasl=PLAIN"}, ls, "mechanisms PLAIN"},
        {"sasl withdrawn before the answer",
         "acct",
         "pw",
         false,
         {":srv CAP * LS :sasl", ":srv CAP * DEL :sasl", ":srv CAP * NAK :sasl"},
         reg + "CAP REQ :sasl\r\n",
         "no-sasl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irc.CloseConnection();
        irc.SaslAccount = c.account;
        irc.SaslPassword = c.password;
        irc.SaslExternal = c.external;
        irc.SaslRequired = true;
        events.clear();
        const int before = server.connections();
        irc.Connect(10);
        ASSERT_TRUE(host.runUntil([&] { return server.connections() > before; })) << dump();
        if (!c.server.empty()) {
            ASSERT_TRUE(server.waitFor(ls, pump()));
        }
        serve(c.server);
        host.runFor(30);
        EXPECT_EQ(server.received(), c.sent);
        EXPECT_EQ(only("OnNote\tSaslMissing"), std::vector<std::string>{std::string("OnNote\tSaslMissing\t") + c.why})
            << dump();
        EXPECT_FALSE(irc.Connected());
        EXPECT_TRUE(server.waitPeerClosed(pump()));
    }
}

// The server's list of mechanisms: one it leaves out is never tried, and registration goes on without the login.
TEST_F(Cap, SaslMechanismOnlyWhenListed)
{
    struct Case
    {
        const char* name;
        const char* password;
        bool external;
        const char* offer;
        const char* sent; // after the registration lines, once the server answered the request
    };
    const Case cases[] = {
        {"password, EXTERNAL only", "pw", false, "sasl=EXTERNAL multi-prefix", "CAP REQ :multi-prefix\r\nCAP END\r\n"},
        {"certificate, PLAIN only", "", true, "sasl=PLAIN multi-prefix", "CAP REQ :multi-prefix\r\nCAP END\r\n"},
        {"password, both listed", "pw", false, "multi-prefix sasl=EXTERNAL,PLAIN",
         "CAP REQ :multi-prefix sasl\r\nAUTHENTICATE PLAIN\r\n"},
        {"certificate, no list", "", true, "multi-prefix sasl",
         "CAP REQ :multi-prefix sasl\r\nAUTHENTICATE EXTERNAL\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irc.SaslAccount = "acct";
        irc.SaslPassword = c.password;
        irc.SaslExternal = c.external;
        reconnect();
        const bool asks = std::string_view(c.sent).find("sasl") != std::string_view::npos;
        serve({std::string(":srv CAP * LS :") + c.offer,
               asks ? ":srv CAP * ACK :multi-prefix sasl" : ":srv CAP * ACK :multi-prefix"});
        EXPECT_EQ(sentAfterRegistration(), c.sent);
    }
}

TEST_F(Cap, SaslExternalOffersTheCertificateAndAsksForNothingElse)
{
    irc.SaslExternal = true;
    connect();
    serve({":srv CAP * LS :sasl", ":srv CAP * ACK :sasl", "AUTHENTICATE +",
           ":srv 900 me me!i@h certuser :You are now logged in as certuser", ":srv 903 me :SASL successful"});
    EXPECT_EQ(sentAfterRegistration(), "CAP REQ :sasl\r\nAUTHENTICATE EXTERNAL\r\nAUTHENTICATE +\r\nCAP END\r\n");
}

TEST_F(Cap, WithoutCredentialsSaslIsNotAskedFor)
{
    connect();
    serve({":srv CAP * LS :sasl multi-prefix", ":srv CAP * ACK :multi-prefix"});
    EXPECT_EQ(sentAfterRegistration(), "CAP REQ :multi-prefix\r\nCAP END\r\n");
}

// Tags come off before the tokenizer: every event sees the line as it was written; the server time is the line's.
TEST_F(Cap, TagsAreSplitOffAndTheServerTimeIsTheLines)
{
    connect();
    irc.InjectLine(":srv 001 me :Welcome");
    irc.InjectLine(":me!i@h JOIN #c");
    std::optional<std::int64_t> timeSeen;
    std::string tagsSeen;
    irc.OnMessage = [&](TIdIRC* s, TIdIRCUser* u, TIdIRCChannel*, const std::string& text) {
        events.push_back("msg " + u->Nick() + " " + text);
        timeSeen = s->LineTime();
        tagsSeen = std::string(s->LineTags());
    };
    irc.InjectLine("@time=2026-12-13T05:39:23.125Z;msgid=a\\sb :bob!b@h PRIVMSG #c :hello there");
    EXPECT_TRUE(waitEvent("msg bob hello there")) << dump();
    ASSERT_TRUE(timeSeen.has_value());
    EXPECT_EQ(*timeSeen, 1797140363125LL);
    EXPECT_EQ(tagsSeen, "time=2026-12-13T05:39:23.125Z;msgid=a\\sb");
    EXPECT_TRUE(waitEvent("OnRaw\tbob!b@h\tPRIVMSG\t#c :hello there\t0")) << dump();
    // Tags past the limit are dropped whole; the line still counts.
    irc.InjectLine("@x=" + std::string(9000, 'y') + " :bob!b@h PRIVMSG #c :after long tags");
    EXPECT_TRUE(waitEvent("msg bob after long tags"));
    EXPECT_EQ(tagsSeen, "");
    EXPECT_FALSE(timeSeen.has_value());
    // Tags and nothing else: no line at all.
    irc.InjectLine("@time=2026-12-13T05:39:23.125Z");
    irc.InjectLine("@a=b    :bob!b@h PRIVMSG #c :blanks");
    EXPECT_TRUE(waitEvent("msg bob blanks"));
}

// What the capabilities tell of users lands in the engine's records.
TEST_F(Cap, RecordsFollowAwayAccountHostAndNameChanges)
{
    connect();
    irc.InjectLine(":srv 001 me :Welcome");
    irc.InjectLine(":me!i@h JOIN #c");
    irc.InjectLine(":srv 353 me = #c :me @op!o@op.host +v!vi@v.host");
    irc.InjectLine(":joe!j@old.host JOIN #c joeacct :Joe Real");
    TIdIRCUser* op = irc.Users().FindUser("op");
    TIdIRCUser* v = irc.Users().FindUser("v");
    TIdIRCUser* joe = irc.Users().FindUser("joe");
    ASSERT_TRUE(op && v && joe);
    EXPECT_EQ(op->Address(), "o@op.host");
    EXPECT_EQ(v->Address(), "vi@v.host");
    EXPECT_EQ(probe::channelDump(irc, "#c"), "Channel\t#c\t\t0\t0\t\tme:0\top:1\tv:2\tjoe:0");
    EXPECT_EQ(joe->Account(), "joeacct");
    EXPECT_EQ(joe->RealName(), "Joe Real");
    irc.InjectLine(":joe!j@old.host AWAY :lunch");
    EXPECT_TRUE(joe->Away());
    EXPECT_EQ(joe->AwayText(), "lunch");
    irc.InjectLine(":joe!j@old.host AWAY");
    EXPECT_FALSE(joe->Away());
    irc.InjectLine(":joe!j@old.host CHGHOST joe new.host");
    EXPECT_EQ(joe->Address(), "joe@new.host");
    irc.InjectLine(":joe!joe@new.host ACCOUNT *");
    EXPECT_EQ(joe->Account(), "");
    irc.InjectLine(":joe!joe@new.host SETNAME :Joe Renamed");
    EXPECT_EQ(joe->RealName(), "Joe Renamed");
}

// The login's numerics are the word on our own account, with or without account-notify: 900 names it, 901 ends it.
TEST_F(Cap, LoggedInAndOutNumericsSetTheOwnAccount)
{
    connect();
    irc.InjectLine(":srv 900 me me!i@h acct :You are now logged in as acct");
    ASSERT_NE(irc.MyUser(), nullptr);
    EXPECT_EQ(irc.MyUser()->Account(), "acct");
    irc.InjectLine(":srv 001 me :Welcome");
    EXPECT_EQ(irc.MyUser()->Account(), "acct");
    irc.InjectLine(":srv 901 me me!i@h :You are now logged out");
    EXPECT_EQ(irc.MyUser()->Account(), "");
}

// invite-notify tells the members of a channel of an invitation of someone else to it: that is no invitation of
// ours. The server's own word on an invitation of us stays one.
TEST_F(Cap, AnInvitationOfSomeoneElseIsNotOurs)
{
    connect();
    irc.InjectLine(":srv 001 me :Welcome");
    irc.InjectLine(":me!i@h JOIN #c");
    events.clear();
    irc.InjectLine(":op!o@h INVITE guest #c");
    irc.InjectLine(":op!o@h INVITE Me :#c");
    EXPECT_EQ(only("OnInvite"), std::vector<std::string>{"OnInvite\top!o@h\t#c"});
}

TEST(MessageTags, ValuesAndTimes)
{
    struct TagCase
    {
        const char* tags;
        const char* key;
        std::optional<std::string> value;
    };
    const TagCase tags[] = {
        {"a=1;b=2", "b", "2"},
        {"a=1;b", "b", ""},
        {"a=x\\:y\\sz\\\\w\\r\\n", "a", std::string("x;y z\\w\r\n")},
        {"a=end\\", "a", "end"},
        {"a=1", "b", std::nullopt},
        {"+draft/reply=id", "+draft/reply", "id"},
    };
    for (const TagCase& c : tags)
        EXPECT_EQ(tagValue(c.tags, c.key), c.value) << c.tags;

    struct TimeCase
    {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    const TimeCase times[] = {
        {"1970-01-01T00:00:00.000Z", 0},
        {"2000-02-29T12:00:00Z", 951825600000LL},
        {"2026-12-13T05:39:23.5Z", 1797140363500LL},
        {"2026-12-13T05:39:23.123456Z", 1797140363123LL},
        {"2026-12-13 05:39:23Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-13T05:39:23", std::nullopt},
        {"", std::nullopt},
    };
    for (const TimeCase& c : times)
        EXPECT_EQ(parseServerTime(c.text), c.ms) << c.text;

    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64(std::string("a\0b", 3)), "YQBi");
}
