// An engine behind a real ZNC in front of a real ngircd: the bouncer's login form, its capabilities, and the
// channel playback of what was said while the client was away, with the times it was said.
#include "tests/support/Znc.h"

#include "engine/TIdAntiFreeze.h"
#include "tests/engine/LiveClient.h"
#include "tests/support/Ngircd.h"

#include <thread>

#include <gtest/gtest.h>

using namespace morva;
using namespace morva::test;

namespace {

class Bouncer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Ngircd::available() || !Znc::available())
            GTEST_SKIP() << "ngircd or znc is not installed";
        ASSERT_TRUE(server.ok()) << "ngircd did not start";
        znc = std::make_unique<Znc>(server.port());
        ASSERT_TRUE(znc->ok()) << "znc did not start\n" << znc->log();
    }

    bool until(const std::function<bool()>& pred, int ms = 5000) { return host.runUntil(pred, ms); }

    // Connects the client through the bouncer and waits for the network's welcome (not the bouncer's own).
    void connectThrough(LiveClient& c)
    {
        c.irc.Password = Znc::loginPassword();
        c.irc.Connect(10);
        ASSERT_TRUE(until([&] { return c.irc.State() == TIdIRCState::Registered; })) << c.dump();
        EXPECT_EQ(c.irc.ServerName(), Ngircd::kName) << c.dump();
    }

    LoopHost host;
    TIdAntiFreeze antiFreeze{host};
    Ngircd server;
    std::unique_ptr<Znc> znc;
};

} // namespace

// What another user said while the client was away is played back on the next connect, stamped with the time it
// was said; a further connect plays the same lines with the same stamps (what lets the window drop them).
TEST_F(Bouncer, PlaybackCarriesTheTimeItWasSaid)
{
    LiveClient other(host, server.port(), "other");
    other.irc.Connect(10);
    ASSERT_TRUE(until([&] { return other.irc.State() == TIdIRCState::Registered; })) << other.dump();
    other.irc.SendJoin("#bnc");
    ASSERT_TRUE(until([&] { return other.hasPrefix("OnNames\t"); })) << other.dump();

    LiveClient me(host, znc->port(), Znc::kUser);
    connectThrough(me);
    for (const char* cap : {"server-time", "multi-prefix", "userhost-in-names", "cap-notify"})
        EXPECT_TRUE(me.irc.CapEnabled(cap)) << cap << "\n" << me.dump();
    me.irc.SendJoin("#bnc");
    ASSERT_TRUE(until([&] { return other.hasPrefix("OnJoin\tmorva!"); })) << other.dump() << me.dump();
    me.irc.Disconnect(true);
    ASSERT_TRUE(until([&] { return !me.irc.ReaderRunning(); }));

    // Said while away; the PONG comes after the server has passed the lines on to the bouncer.
    const std::int64_t before = wallClockMs();
    other.irc.SendPrivmsg("#bnc", "first while away");
    other.irc.SendPrivmsg("#bnc", "second while away");
    other.irc.SendRaw("PING :sync");
    ASSERT_TRUE(until([&] { return other.hasPrefix("OnRaw\t!irc.dawnhall.test\tPONG\t"); })) << other.dump();
    const std::int64_t said = wallClockMs();
    // Let the clock move on, so that a stamp of the arrival could not pass for the time it was said, with room for a
    // bouncer that a busy machine lets take the lines a while after the PONG.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first connect after" : "second connect after");
        me.times.clear();
        me.texts.clear();
        me.arrivals.clear();
        connectThrough(me);
        ASSERT_TRUE(until([&] { return me.texts.size() >= 2; })) << me.dump();
        ASSERT_EQ(me.texts.size(), 2u) << me.dump();
        EXPECT_EQ(me.texts[0], "first while away");
        EXPECT_EQ(me.texts[1], "second while away");
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(me.times[i].has_value()) << me.tags[i];
            EXPECT_GE(*me.times[i], before - 5);
            EXPECT_LE(*me.times[i], said + 1000); // the bouncer stamps what it received, a moment later
            EXPECT_GE(me.arrivals[i] - *me.times[i], 900);
        }
        static std::vector<std::optional<std::int64_t>> first;
        if (round == 0)
            first = me.times;
        else
            EXPECT_EQ(me.times, first);
        me.irc.Disconnect(true);
        ASSERT_TRUE(until([&] { return !me.irc.ReaderRunning(); }));
    }
}
