// The engine's host over the Qt event loop: what a wait for a reader thread may run.
#include "app/QtHost.h"

#include "engine/TIdIRC.h"
#include "tests/support/FakeServer.h"

#include <chrono>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace morva {
namespace {

void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An engine that goes while its reader is handing a line over waits for that hand-off alone: a click or a timer
// queued meanwhile runs afterwards, never inside the engine's end (where it would find a window half gone).
TEST(QtHost, AnEngineGoingAwayRunsOnlyItsReadersHandOff)
{
    QtHost host;
    test::FakeServer server;
    auto irc = std::make_unique<TIdIRC>(host);
    irc->Host = "127.0.0.1";
    irc->Port = server.port();
    irc->SetNick("me");
    int lines = 0;
    irc->OnReceive = [&](TIdIRC*, const std::string&) { ++lines; };
    irc->Connect(10);
    const test::FakeServer::Pump pump = [](int ms) { runFor(ms); };
    ASSERT_TRUE(server.waitClient(pump));
    ASSERT_TRUE(server.waitFor("USER ", pump));

    bool going = false;
    bool ranWhileGoing = false;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ranWhileGoing = going;
    });
    // The reader takes the line and waits for the UI thread, which is busy here until the engine goes.
    server.send(":srv NOTICE me :one\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    going = true;
    irc.reset();
    going = false;
    EXPECT_FALSE(ranWhileGoing);
    EXPECT_EQ(lines, 0) << "the line reached an engine on its way out";
    runFor(50);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace morva
