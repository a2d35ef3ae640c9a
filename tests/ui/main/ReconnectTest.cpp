// The main window's reconnect against the loopback test server: when it tries again and when not (and says why),
// the rejoin with the channels' keys, and the user's connect and disconnect while a try is due or under way.
#include "TrafficFixture.h"
#include "engine/TIdAntiFreeze.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QTimer>

namespace morva::test {
namespace {

using Strings = std::vector<std::string>;

// A connected window in #chan, whose key the engine knows; every try goes to the test server again.
class Reconnect : public TrafficFixture
{
protected:
    void SetUp() override
    {
        TrafficFixture::SetUp();
        if (HasFatalFailure())
            return;
        TForm1::ConnectionSettings c;
        c.host = "127.0.0.1";
        c.port = server.port();
        c.nick = "me";
        form->setConnectionSettings(c);
        form->reconnectFirstDelay = 0;
        form->reconnectMaxDelay = 0;
        in(":srv 001 me :Welcome");
        joinWithNames("#chan", "@me bob");
        in(":srv 324 me #chan +k sekrit");
    }

    // Waits (running the event loop) until pred holds; false after ms.
    static bool until(const std::function<bool()>& pred, int ms = 5000)
    {
        for (int waited = 0; !pred(); waited += 10) {
            if (waited > ms)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    // Waits for the next connection's registration.
    bool waitNextTry(int connectionsBefore)
    {
        for (int waited = 0; waited < 5000 && server.connections() == connectionsBefore; waited += 20)
            QTest::qWait(20);
        return server.connections() > connectionsBefore && server.waitFor(" :MORVA USER\r\n", pump());
    }

    bool systemShowsStart(const std::string& start) const
    {
        const Strings lines = shown(kSystem);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind("<ts> " + start, 0) == 0; });
    }
};

// The server's ERROR ends the link; whether another try follows is read from the words of its reason, never from
// a nick or a host that holds them. When none follows, the system window says why.
TEST_F(Reconnect, TheErrorsReasonDecidesAndNoReconnectIsSaid)
{
    struct Case
    {
        const char* error;
        bool again;
    };
    const Case cases[] = {
        {"Closing Link: Killua[urban.broadband.example] (Ping timeout)", true},
        {"Closing Link: me[127.0.0.1] (K-Lined)", false},
    };
    form->reconnectFirstDelay = 60;
    form->reconnectMaxDelay = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        if (!form->IdIRC1.Connected()) {
            const int before = server.connections();
            form->ToolButton1Click();
            ASSERT_TRUE(waitNextTry(before));
        }
        server.send(std::string("ERROR :") + c.error + "\r\n");
        ASSERT_TRUE(until([&] { return !form->IdIRC1.Connected(); })) << dump(kSystem);
        EXPECT_TRUE(systemShowsStart(std::string("Соединение с сервером потеряно: ") + c.error)) << dump(kSystem);
        EXPECT_EQ(form->reconnectPending(), c.again) << dump(kSystem);
        EXPECT_EQ(systemShowsStart(std::string("Переподключения не будет: ") + c.error), !c.again) << dump(kSystem);
    }
}

// A try that connects and is dropped before it registers knows no channel keys: the next good one still has them.
TEST_F(Reconnect, TheKeysSurviveATryDroppedBeforeRegistering)
{
    int before = server.connections();
    server.closeClient();
    ASSERT_TRUE(waitNextTry(before)) << dump(kSystem);
    before = server.connections();
    server.closeClient();
    ASSERT_TRUE(waitNextTry(before)) << dump(kSystem);
    server.send(":srv 001 me :Welcome\r\n:srv 255 me :I have 1 clients\r\n");
    EXPECT_TRUE(server.waitFor("JOIN #CHAN sekrit\r\n", pump())) << server.received();
}

// Connect while a reconnect waits: the try is made at once and still joins the open channels again.
TEST_F(Reconnect, ConnectDuringTheWaitRejoins)
{
    form->reconnectFirstDelay = 60;
    form->reconnectMaxDelay = 60;
    const int before = server.connections();
    server.closeClient();
    ASSERT_TRUE(until([&] { return form->reconnectPending(); })) << dump(kSystem);
    form->ToolButton1Click();
    EXPECT_FALSE(form->reconnectPending());
    ASSERT_TRUE(waitNextTry(before));
    server.send(":srv 001 me :Welcome\r\n:srv 255 me :I have 1 clients\r\n");
    ASSERT_TRUE(server.waitFor("JOIN #CHAN sekrit\r\n", pump())) << server.received();
}

// A server that drops the connect can hold a try for minutes: Disconnect calls it off, and every later try too.
TEST_F(Reconnect, DisconnectDuringATryCallsItAndEveryLaterOneOff)
{
    StalledListener stalled;
    TForm1::ConnectionSettings c = form->connectionSettings();
    c.port = stalled.port();
    form->setConnectionSettings(c);
    form->IdIRC1.ConnectTimeOut = 4000;
    TIdAntiFreeze antiFreeze(host);
    QTimer watch;
    bool clicked = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!clicked && form->IdIRC1.State() == TIdIRCState::Connecting) {
            clicked = true;
            form->ToolButton2Click();
        }
    });
    watch.start(10);
    server.closeClient();
    ASSERT_TRUE(until([&] { return clicked; })) << dump(kSystem);
    ASSERT_TRUE(until([&] { return form->IdIRC1.State() == TIdIRCState::Disconnected; })) << dump(kSystem);
    QTest::qWait(100);
    EXPECT_FALSE(form->reconnectPending()) << dump(kSystem);
    EXPECT_TRUE(systemShowsStart("Подключение отменено")) << dump(kSystem);
    // The loss's own wait was said; no other follows the try called off.
    const Strings lines = shown(kSystem);
    EXPECT_EQ(lines.back(), "<ts> Подключение отменено") << dump(kSystem);
}

} // namespace
} // namespace morva::test
