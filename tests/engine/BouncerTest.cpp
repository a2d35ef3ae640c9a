// A bouncer that keeps several networks: the capability asked for, the bind while registering, the listing after
// the welcome, the list read from its batch, the changes that follow, and the bouncer's refusals.
#include "engine/BouncerNetwork.h"
#include "tests/engine/EngineFixture.h"

using namespace morva;
using namespace morva::test;

namespace {

class Bouncer : public EngineFixture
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
    // A registered link to the bouncer, its networks not listed yet.
    void registerUnbound()
    {
        connect();
        serve({":bnc CAP * LS :soju.im/bouncer-networks soju.im/bouncer-networks-notify batch",
               ":bnc CAP * ACK :soju.im/bouncer-networks soju.im/bouncer-networks-notify batch",
               ":bnc 001 me :Welcome"});
        events.clear();
    }
    static std::string text(const std::vector<BouncerNetwork>& list)
    {
        std::string s;
        for (const BouncerNetwork& n : list)
            s += (s.empty() ? "" : " | ") + probe::bouncerNetworkText(n);
        return s;
    }
};

} // namespace

// The bound link names its network before the negotiation ends and asks for no list; the bouncer's own link asks
// for the list once it is registered. A server that is no such bouncer gets neither.
TEST_F(Bouncer, BindBeforeCapEndAndListAfterTheWelcome)
{
    struct Case
    {
        const char* name;
        const char* netId;
        bool external;                   // SASL EXTERNAL, whose login comes before the bind
        std::vector<std::string> server; // the server's lines, in turn
        const char* sent;                // what the client sent after its registration
    };
    const Case cases[] = {
        {"the bouncer's own link lists its networks",
         "",
         false,
         {":bnc CAP * LS :server-time soju.im/bouncer-networks batch soju.im/bouncer-networks-notify",
          ":bnc CAP * ACK :server-time soju.im/bouncer-networks batch soju.im/bouncer-networks-notify",
          ":bnc 001 me :Welcome", ":bnc 376 me :End of MOTD"},
         "CAP REQ :server-time soju.im/bouncer-networks batch soju.im/bouncer-networks-notify\r\nCAP END\r\n"
         "BOUNCER LISTNETWORKS\r\n"},
        {"a bound link binds and lists nothing",
         "42",
         false,
         {":bnc CAP * LS :soju.im/bouncer-networks soju.im/bouncer-networks-notify batch server-time",
          ":bnc CAP * ACK :soju.im/bouncer-networks server-time", ":bnc 001 me :Welcome"},
         "CAP REQ :soju.im/bouncer-networks server-time\r\nBOUNCER BIND 42\r\nCAP END\r\n"},
        {"the bind follows the login",
         "net 7",
         true,
         {":bnc CAP * LS :sasl=EXTERNAL soju.im/bouncer-networks", ":bnc CAP * ACK :sasl soju.im/bouncer-networks",
          "AUTHENTICATE +", ":bnc 903 me :SASL authentication successful"},
         "CAP REQ :sasl soju.im/bouncer-networks\r\nAUTHENTICATE EXTERNAL\r\nAUTHENTICATE +\r\n"
         "BOUNCER BIND net 7\r\nCAP END\r\n"},
        {"refused: no list",
         "",
         false,
         {":bnc CAP * LS :soju.im/bouncer-networks", ":bnc CAP * NAK :soju.im/bouncer-networks",
          ":bnc 001 me :Welcome"},
         "CAP REQ :soju.im/bouncer-networks\r\nCAP END\r\n"},
        {"not offered: no bind",
         "42",
         false,
         {":srv CAP * LS :server-time", ":srv CAP * ACK :server-time"},
         "CAP REQ :server-time\r\nCAP END\r\n"},
        {"no batches from a server that is no such bouncer",
         "",
         false,
         {":srv CAP * LS :batch server-time", ":srv CAP * ACK :server-time", ":srv 001 me :Welcome"},
         "CAP REQ :server-time\r\nCAP END\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irc.BouncerNetId = c.netId;
        irc.SaslExternal = c.external;
        reconnect();
        serve(c.server);
        EXPECT_EQ(sentAfterRegistration(), c.sent);
    }
}

// The listing's batch gives the whole list at its end, the attribute values unescaped; a later listing (the one the
// bouncer sends unasked with its notifications, say) replaces it. Other batches pass as before.
TEST_F(Bouncer, ListingIsReadFromItsBatch)
{
    registerUnbound();
    std::vector<BouncerNetwork> got;
    int raised = 0;
    irc.OnBouncerNetworks = [&](TIdIRC*, const std::vector<BouncerNetwork>& list) {
        got = list;
        ++raised;
    };
    irc.InjectLine(":bnc BATCH +a1 soju.im/bouncer-networks");
    irc.InjectLine("@batch=a1 :bnc BOUNCER NETWORK 42 name=Dawnhall;host=irc.dawnhall.net;state=connected;port=6697");
    irc.InjectLine("@batch=a1 BOUNCER NETWORK 43 "
                   "name=My\\sAwesome\\:\\sNet\\\\;state=disconnected;error=No\\sroute\\r\\nto\\shost;future");
    irc.InjectLine("@batch=a1 :bnc BOUNCER NETWORK 44 :name=Third");
    EXPECT_EQ(raised, 0);
    irc.InjectLine(":bnc BATCH -a1");
    ASSERT_EQ(raised, 1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, "42");
    EXPECT_EQ(got[0].name, "Dawnhall");
    EXPECT_EQ(got[0].host, "irc.dawnhall.net");
    EXPECT_EQ(got[0].state, "connected");
    EXPECT_EQ(got[0].attributes.at("port"), "6697");
    EXPECT_EQ(got[1].id, "43");
    EXPECT_EQ(got[1].name, "My Awesome; Net\\");
    EXPECT_EQ(got[1].host, "");
    EXPECT_EQ(got[1].state, "disconnected");
    EXPECT_EQ(got[1].attributes.at("error"), "No route\r\nto host");
    EXPECT_EQ(got[1].attributes.count("future"), 0u);
    EXPECT_EQ(got[2].name, "Third");
    EXPECT_EQ(text(irc.BouncerNetworks()), text(got));
    EXPECT_TRUE(only("OnUnknownCommand").empty()) << dump();

    irc.InjectLine("BATCH +b2 soju.im/bouncer-networks");
    irc.InjectLine("@batch=b2 BOUNCER NETWORK 43 name=Only");
    irc.InjectLine("BATCH -b2");
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(text(got), "43 name=Only");
    EXPECT_EQ(text(irc.BouncerNetworks()), "43 name=Only");

    // Another batch: its lines are handled as they come and its BATCH lines shown as ever.
    irc.InjectLine(":bnc BATCH +n3 netsplit a.net b.net");
    irc.InjectLine(":bnc BATCH -n3");
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(only("OnUnknownCommand").size(), 2u) << dump();
}

// After the listing every change comes alone: only the attributes that changed, an attribute without a value gone,
// "*" for a network removed. The handler gets the network as it now stands (as it last stood, when removed).
TEST_F(Bouncer, ChangesFollowTheListing)
{
    registerUnbound();
    irc.InjectLine("BATCH +l soju.im/bouncer-networks");
    irc.InjectLine("@batch=l BOUNCER NETWORK 42 name=Dawnhall;state=connecting;error=timeout");
    irc.InjectLine("@batch=l BOUNCER NETWORK 43 name=Old");
    irc.InjectLine("BATCH -l");
    struct Step
    {
        const char* line;
        const char* event; // what the printer shows of OnBouncerNetworkChanged
        const char* list;  // BouncerNetworks() after it
    };
    const Step steps[] = {
        {":bnc BOUNCER NETWORK 42 state=connected;error",
         "OnBouncerNetworkChanged\t42 name=Dawnhall;state=connected\t0",
         "42 name=Dawnhall;state=connected | 43 name=Old"},
        {":bnc BOUNCER NETWORK 44 name=OFTC;host=irc.oftc.net",
         "OnBouncerNetworkChanged\t44 host=irc.oftc.net;name=OFTC\t0",
         "42 name=Dawnhall;state=connected | 43 name=Old | 44 host=irc.oftc.net;name=OFTC"},
        {":bnc BOUNCER NETWORK 43 *", "OnBouncerNetworkChanged\t43 name=Old\t1",
         "42 name=Dawnhall;state=connected | 44 host=irc.oftc.net;name=OFTC"},
        {"BOUNCER network 99 *", "OnBouncerNetworkChanged\t99\t1",
         "42 name=Dawnhall;state=connected | 44 host=irc.oftc.net;name=OFTC"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        events.clear();
        irc.InjectLine(s.line);
        EXPECT_EQ(only("OnBouncerNetworkChanged"), std::vector<std::string>{s.event}) << dump();
        EXPECT_EQ(text(irc.BouncerNetworks()), s.list);
    }
    EXPECT_TRUE(only("OnBouncerNetworks").empty());
    // A new link starts with no list.
    reconnect();
    EXPECT_TRUE(irc.BouncerNetworks().empty());
}

// The bouncer's refusals are a note of the connection, its reason first, then its code and context; a refusal of
// another command is shown as before.
TEST_F(Bouncer, RefusalsAreNotes)
{
    struct Case
    {
        const char* line;
        const char* note; // empty: no note, the line goes on as an unknown command
    };
    const Case cases[] = {
        {":bnc FAIL BOUNCER INVALID_NETID BIND 42 :Network not found",
         "OnNote\tBouncerError\tNetwork not found (INVALID_NETID BIND 42)"},
        {"FAIL BOUNCER ACCOUNT_REQUIRED BIND :Authentication required",
         "OnNote\tBouncerError\tAuthentication required (ACCOUNT_REQUIRED BIND)"},
        {":bnc FAIL BOUNCER UNKNOWN_COMMAND", "OnNote\tBouncerError\tUNKNOWN_COMMAND"},
        {":srv FAIL CHATHISTORY INVALID_TARGET LATEST #c :No such channel", ""},
    };
    irc.BouncerNetId = "42";
    connect();
    serve({":bnc CAP * LS :soju.im/bouncer-networks", ":bnc CAP * ACK :soju.im/bouncer-networks"});
    ASSERT_EQ(sentAfterRegistration(), "CAP REQ :soju.im/bouncer-networks\r\nBOUNCER BIND 42\r\nCAP END\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        events.clear();
        irc.InjectLine(c.line);
        const std::vector<std::string> notes = only("OnNote");
        if (*c.note) {
            EXPECT_EQ(notes, std::vector<std::string>{c.note}) << dump();
            EXPECT_TRUE(only("OnUnknownCommand").empty()) << dump();
        } else {
            EXPECT_TRUE(notes.empty()) << dump();
            EXPECT_EQ(only("OnUnknownCommand").size(), 1u) << dump();
        }
    }
    // The link stays: what follows is up to the bouncer and the host.
    EXPECT_TRUE(irc.Connected());
}
