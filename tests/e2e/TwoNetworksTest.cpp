// The real MORVA binary with two networks at once, an ngircd and an inspircd: both registered, the same channel
// name joined on each in a tab of its own, a line typed in each reaching only its own network, and one server
// stopped and started again (that network reconnects and rejoins; the other never notices).
#include "Desktop.h"
#include "engine/TIdIRC.h"
#include "tests/support/Inspircd.h"
#include "tests/support/LoopHost.h"
#include "tests/support/Ngircd.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace morva::test {
namespace {

// Another user on one of the servers, driven by the engine on the test's own loop.
struct Listener
{
    Listener(LoopHost& host, int port, const std::string& nick) : irc(host)
    {
        irc.Host = "127.0.0.1";
        irc.Port = port;
        irc.SetNick(nick);
        irc.Username = nick;
        irc.RealName = nick;
        irc.OnRaw = [this](TIdIRC*, TIdIRCUser* user, const std::string& command, const std::string& content, bool&) {
            heard.push_back((user ? user->Nick() : std::string("?")) + " " + command + " " + content);
        };
        irc.Connect(10);
    }
    bool heardLine(const std::string& part) const
    {
        return std::any_of(heard.begin(), heard.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }
    std::string dump() const
    {
        std::string s;
        for (const std::string& l : heard)
            s += "  " + l + "\n";
        return s;
    }
    TIdIRC irc;
    std::vector<std::string> heard;
};

// The two networks as the network list keeps them; the first is also the single connection's keys.
std::string networks(int ngircdPort, int inspircdPort)
{
    std::ostringstream s;
    s << "[Networks]\nOrder=\"1,2\"\n";
    const auto one = [&](int id, const char* name, int port) {
        s << id << "\\Name=" << name << "\n"
          << id << "\\Nick=Gost\n"
          << id << "\\Ident=e2e\n"
          << id << "\\RealName=MORVA e2e\n"
          << id << "\\Server1=127.0.0.1 " << port << "\n"
          << id << "\\Join1=#Dawnhall\n"
          << id << "\\AutoConnect=-1\n"
          << id << "\\Reconnect=-1\n";
    };
    one(1, "Ngircd", ngircdPort);
    one(2, "Inspircd", inspircdPort);
    return s.str();
}

TEST(TwoNetworks, EachTabTalksToItsOwnNetworkAndALostServerComesBackAlone)
{
    if (!Ngircd::available() || !Inspircd::available())
        GTEST_SKIP() << "needs ngircd and inspircd";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs xdotool";
    VirtualDisplay display;
    if (!display.ok())
        GTEST_SKIP() << "needs Xvfb";
    Ngircd ngircd;
    Inspircd inspircd(false);
    ASSERT_TRUE(ngircd.ok()) << "ngircd did not start";
    ASSERT_TRUE(inspircd.ok()) << inspircd.logs();
    LoopHost host;
    const auto until = [&](const std::function<bool()>& pred, int ms = 15000) { return host.runUntil(pred, ms); };

    Listener veter(host, ngircd.port(), "Veter");
    Listener burya(host, inspircd.port(), "Burya");
    ASSERT_TRUE(until([&] { return veter.irc.State() == TIdIRCState::Registered; })) << veter.dump();
    ASSERT_TRUE(until([&] { return burya.irc.State() == TIdIRCState::Registered; })) << burya.dump();
    veter.irc.SendJoin("#Dawnhall");
    burya.irc.SendJoin("#Dawnhall");

    ClientProfile p;
    p.port = ngircd.port();
    p.display = display.name();
    p.moreSettings = networks(ngircd.port(), inspircd.port());
    ClientProcess client(p);
    const auto diag = [&] { return "state:\n" + client.stateText(); };
    const auto tabOf = [&](const std::string& network, const std::string& window) {
        const auto s = client.state();
        const auto range = s.equal_range("network");
        return std::any_of(range.first, range.second,
                           [&](const auto& kv) { return kv.second == network + "\t" + window; });
    };
    // Each network's server window first, its channel after it; the same channel name twice.
    ASSERT_TRUE(until([&] { return veter.heardLine("Gost JOIN") && burya.heardLine("Gost JOIN"); }, 20000))
        << diag() << veter.dump() << burya.dump();
    ASSERT_TRUE(until([&] { return tabOf("Ngircd", "#DAWNHALL") && tabOf("Inspircd", "#DAWNHALL"); })) << diag();
    EXPECT_EQ(client.tabs(), (std::vector<std::string>{"Система", "#DAWNHALL", "Система", "#DAWNHALL"})) << diag();

    // Alt+2: the first network's channel; Alt+4: the second's (the keys go to the window once clicked).
    ASSERT_TRUE(client.click("input"));
    ASSERT_TRUE(client.key("alt+2"));
    ASSERT_TRUE(until([&] { return client.isActive("#DAWNHALL"); })) << diag();
    ASSERT_TRUE(client.typeInto("input", "hello ngircd"));
    ASSERT_TRUE(until([&] { return veter.heardLine("Gost PRIVMSG #Dawnhall :hello ngircd"); }))
        << diag() << veter.dump();
    ASSERT_TRUE(client.key("alt+4"));
    ASSERT_TRUE(client.typeInto("input", "hello inspircd"));
    ASSERT_TRUE(until([&] { return burya.heardLine("Gost PRIVMSG #Dawnhall :hello inspircd"); })) << burya.dump();
    EXPECT_FALSE(veter.heardLine("hello inspircd")) << veter.dump();
    EXPECT_FALSE(burya.heardLine("hello ngircd")) << burya.dump();
    EXPECT_TRUE(display.screenshot(artifactDir() + "/e2e-two-networks.png"));

    // The first server goes away and comes back: its network reconnects and joins its channel again.
    ngircd.stop();
    ASSERT_TRUE(ngircd.start());
    Listener sova(host, ngircd.port(), "Sova");
    ASSERT_TRUE(until([&] { return sova.irc.State() == TIdIRCState::Registered; })) << sova.dump();
    sova.irc.SendJoin("#Dawnhall");
    ASSERT_TRUE(until([&] { return sova.heardLine("Gost JOIN"); }, 40000)) << diag() << sova.dump();
    // The other network never noticed: no quit, no second join, and its tab still talks to it.
    EXPECT_FALSE(burya.heardLine("Gost QUIT")) << burya.dump();
    EXPECT_EQ(std::count_if(burya.heard.begin(), burya.heard.end(),
                            [](const std::string& l) { return l.rfind("Gost JOIN", 0) == 0; }),
              1)
        << burya.dump();
    ASSERT_TRUE(client.key("alt+4"));
    ASSERT_TRUE(client.typeInto("input", "still here"));
    ASSERT_TRUE(until([&] { return burya.heardLine("Gost PRIVMSG #Dawnhall :still here"); })) << burya.dump();
    EXPECT_EQ(client.close(), 0);
}

} // namespace
} // namespace morva::test
