// The main window behind a real ZNC in front of a real ngircd: the bouncer plays its channel buffer again on every
// connect, and after a lost link and the reconnect the window shows each line of it once.
#include "LiveFormFixture.h"
#include "engine/IdExceptions.h"
#include "tests/support/Ngircd.h"
#include "tests/support/Znc.h"

#include <map>
#include <memory>

namespace morva::test {
namespace {

class ZncForm : public LiveFormFixture
{
protected:
    void SetUp() override
    {
        if (!Ngircd::available() || !Znc::available())
            GTEST_SKIP() << "ngircd or znc is not installed";
        FormFixture::SetUp();
        ASSERT_TRUE(server.ok()) << "ngircd did not start";
        znc = std::make_unique<Znc>(server.port());
        ASSERT_TRUE(znc->ok()) << "znc did not start\n" << znc->log();
    }

    // The wait until the channel's nick list has both users (again).
    void waitForChannel()
    {
        ASSERT_TRUE(until(
            [&] {
                const Strings e = entries("#BNC");
                return std::find(e.begin(), e.end(), "morva") != e.end() &&
                       std::find(e.begin(), e.end(), "@other") != e.end();
            },
            8000))
            << dump("Система");
    }
    // The link to the bouncer ends without the user's disconnect (the bouncer closes it on a QUIT and stays on the
    // network): the window keeps its channel tabs and reconnects by itself. (The disconnect button would part the
    // channels, on the network too.)
    void loseLink()
    {
        try {
            form->IdIRC1.SendRaw("QUIT :link lost");
        } catch (const EIdException&) {
            // Already closed from the other end: lost all the same.
        }
        ASSERT_TRUE(until([&] { return form->reconnectPending(); })) << dump("Система");
    }
    // The lines the channel window shows more than once.
    Strings repeated(std::string_view window) const
    {
        std::map<std::string, int> seen;
        for (const std::string& l : shown(window))
            ++seen[l];
        Strings out;
        for (const auto& [line, n] : seen)
            if (n > 1)
                out.push_back(line);
        return out;
    }

    Ngircd server;
    std::unique_ptr<Znc> znc;
};

TEST_F(ZncForm, NothingIsShownTwiceAfterAReconnect)
{
    TIdIRC other(host);
    other.Host = "127.0.0.1";
    other.Port = server.port();
    other.SetNick("other");
    other.Username = "other";
    bool pong = false;
    other.OnRaw = [&](TIdIRC*, TIdIRCUser*, const std::string& command, const std::string&, bool&) {
        pong = pong || command == "PONG";
    };
    other.Connect(10);
    ASSERT_TRUE(until([&] { return other.State() == TIdIRCState::Registered; }));
    other.SendJoin("#bnc");
    ASSERT_TRUE(until([&] { return other.Channels().Get("#bnc") != nullptr; }));

    create();
    form->reconnectFirstDelay = 1;
    form->reconnectMaxDelay = 2;
    TForm1::ConnectionSettings c;
    c.host = "127.0.0.1";
    c.port = znc->port();
    c.nick = Znc::kUser;
    c.ident = Znc::kUser;
    c.autoJoin = "#bnc";
    form->setConnectionSettings(c);
    form->IdIRC1.Password = Znc::loginPassword();
    form->ToolButton1Click();
    waitForChannel();

    // Said while connected, then while away.
    other.SendPrivmsg("#bnc", "said while here");
    ASSERT_TRUE(until([&] { return shows("#BNC", "<other> said while here"); })) << dump("#BNC");
    loseLink();
    other.SendPrivmsg("#bnc", "said while away");
    other.SendRaw("PING :sync");
    ASSERT_TRUE(until([&] { return pong; }));

    // Each connect plays the whole buffer again: the line missed is shown, the rest are not shown again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        waitForChannel();
        ASSERT_TRUE(until([&] { return shows("#BNC", "<other> said while away"); })) << dump("#BNC");
        QTest::qWait(300); // the rest of the playback, if any were to come
        EXPECT_EQ(count("#BNC", "<other> said while here"), 1) << dump("#BNC");
        EXPECT_EQ(count("#BNC", "<other> said while away"), 1) << dump("#BNC");
        if (round == 0)
            loseLink();
    }
    // Shown once per connect, as they happen: the bouncer's join on each attach and the window's note of the
    // reconnect, with the local time (not that of the replayed welcome the note follows).
    const std::string join = "morva [~morva@127.0.0.1] зашел на #bnc";
    const std::string reconnected = "Переподключено, снова вход на канал";
    EXPECT_EQ(count("#BNC", join), 3) << dump("#BNC");
    EXPECT_EQ(count("#BNC", reconnected), 2) << dump("#BNC");
    EXPECT_EQ(repeated("#BNC"), (Strings{join, reconnected})) << dump("#BNC");
}

} // namespace
} // namespace morva::test
