// The connection against the loopback server: line splitting, the reader's end, both disconnects, errors.
#include "tests/engine/EngineFixture.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace morva;
using namespace morva::test;

using Connection = EngineFixture;

TEST_F(Connection, RegistersWithoutPasswordUsingTheLocalAddressTwice)
{
    connect();
    EXPECT_EQ(server.received(), "CAP LS 302\r\nNICK me\r\nUSER ident 127.0.0.1 127.0.0.1 :Real Name\r\n");
    EXPECT_EQ(irc.State(), TIdIRCState::Registering);
    const std::vector<std::string> expected = {
        "OnStateChange\tConnecting",
        "OnStatus\thsConnecting\tConnecting to 127.0.0.1.",
        "OnStatus\thsConnected\tConnected.",
        "OnConnected",
        "OnStateChange\tRegistering",
        "OnConnect",
        "OnSend\tCAP LS 302",
        "OnSend\tNICK me",
        "OnSend\tUSER ident 127.0.0.1 127.0.0.1 :Real Name",
    };
    EXPECT_EQ(events, expected) << dump();
}

TEST_F(Connection, RegistersWithPasswordFirst)
{
    irc.Password = "s3cret";
    connect();
    EXPECT_EQ(server.received(),
              "CAP LS 302\r\nPASS s3cret\r\nNICK me\r\nUSER ident 127.0.0.1 127.0.0.1 :Real Name\r\n");
}

TEST_F(Connection, ResolvesAHostNameWithAStatusFirst)
{
    irc.Host = "localhost";
    irc.Connect(10);
    ASSERT_TRUE(server.waitClient(pump()));
    EXPECT_EQ(events[1], "OnStatus\thsResolving\tResolving hostname localhost.") << dump();
}

TEST_F(Connection, SplitsLinesOnLfAndCrLfAndKeepsALoneCr)
{
    connect();
    server.send("a\r\nb\nc\rd\n\r\n\n");
    ASSERT_TRUE(waitEvent("OnReceive\tc\\x0Dd")) << dump();
    host.runFor(50);
    const std::vector<std::string> expected = {"OnReceive\ta", "OnReceive\tb", "OnReceive\tc\\x0Dd"};
    EXPECT_EQ(only("OnReceive"), expected);
    EXPECT_EQ(irc.LastLine(), ""); // empty lines raise nothing but are still the last line read
}

TEST_F(Connection, JoinsLinesSplitAcrossReceives)
{
    connect();
    server.send("PING :ab");
    host.runFor(30);
    server.send("c\r");
    host.runFor(30);
    server.send("\nnext\n");
    ASSERT_TRUE(waitEvent("OnReceive\tnext")) << dump();
    const std::vector<std::string> expected = {"OnReceive\tPING :abc", "OnReceive\tnext"};
    EXPECT_EQ(only("OnReceive"), expected);
}

TEST_F(Connection, AnOverLongLineIsDroppedWithOneNoteAndReadingGoesOn)
{
    connect();
    const std::string ok(16384, 'x');
    server.send(ok + "\n");
    ASSERT_TRUE(waitEvent("OnReceive\t" + ok));
    server.send(std::string(16385, 'y') + "\nafter\n");
    ASSERT_TRUE(waitEvent("OnReceive\tafter")) << dump();
    // A line far longer than the buffer, in many receives: dropped as it comes, up to its end.
    for (int i = 0; i < 20; ++i) {
        server.send(std::string(50000, 'z'));
        host.runFor(5);
    }
    server.send("z\nPING :alive\n");
    ASSERT_TRUE(waitEvent("OnReceive\tPING :alive")) << dump();
    const std::vector<std::string> notes = {"OnNote\tLineTooLong\t16384", "OnNote\tLineTooLong\t16384"};
    EXPECT_EQ(only("OnNote"), notes);
    const std::vector<std::string> received = {"OnReceive\t" + ok, "OnReceive\tafter", "OnReceive\tPING :alive"};
    EXPECT_EQ(only("OnReceive"), received);
    ASSERT_TRUE(server.waitFor("PONG :alive\r\n", pump()));
    EXPECT_TRUE(irc.ReaderRunning());
    EXPECT_TRUE(irc.Connected());
}

TEST_F(Connection, SplitsOverlongLinesWhenAskedTo)
{
    irc.MaxLineAction = TIdMaxLineAction::maSplit;
    irc.MaxLineLength = 4;
    connect();
    server.send("abcdefg\n");
    ASSERT_TRUE(waitEvent("OnReceive\tefg")) << dump();
    const std::vector<std::string> expected = {"OnReceive\tabcd", "OnReceive\tefg"};
    EXPECT_EQ(only("OnReceive"), expected);
}

TEST_F(Connection, HandlesEveryLineOfABurstBeforeThePeerCloseEndsTheReader)
{
    connect();
    server.send("one\r\ntwo\r\nthree\r\npartial");
    server.closeClient();
    ASSERT_TRUE(waitReaderEnd()) << dump();
    host.runFor(20);
    const std::vector<std::string> expected = {"OnReceive\tone", "OnReceive\ttwo", "OnReceive\tthree"};
    EXPECT_EQ(only("OnReceive"), expected) << dump();
    EXPECT_EQ(only("OnDisconnected").size(), 1u) << dump();
    // A close by the server ends the session as visibly as any other loss of the link.
    const std::vector<std::string> note = {"OnNote\tLinkLost\tConnection Closed Gracefully."};
    EXPECT_EQ(only("OnNote"), note) << dump();
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    EXPECT_FALSE(irc.Connected());
}

TEST_F(Connection, WriteAfterThePeerClosedAndAfterCloseConnection)
{
    connect();
    server.closeClient();
    ASSERT_TRUE(waitReaderEnd());
    try {
        irc.WriteLine("X");
        FAIL() << "no error";
    } catch (const EIdNotConnected& e) {
        EXPECT_STREQ(e.what(), "Not Connected");
    }
    irc.CloseConnection();
    try {
        irc.WriteLine("X");
        FAIL() << "no error";
    } catch (const EIdNotConnected& e) {
        EXPECT_STREQ(e.what(), "Not Connected");
    }
}

// The engine's state follows the link: after the close it is Disconnected, and says so once.
TEST_F(Connection, CloseConnectionWhileRegisteredSendsNoQuitAndEndsTheReader)
{
    connect();
    irc.TestSetState(TIdIRCState::Registered);
    irc.Channels().Add("#c");
    const std::string sentBefore = server.received();
    events.clear();
    irc.CloseConnection();
    ASSERT_TRUE(waitReaderEnd());
    ASSERT_TRUE(server.waitPeerClosed(pump()));
    EXPECT_EQ(server.received(), sentBefore);
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    EXPECT_EQ(irc.Channels().Count(), 1);
    const std::vector<std::string> expected = {"OnStatus\thsDisconnecting\tDisconnecting.",
                                               "OnStatus\thsDisconnected\tDisconnected.", "OnStateChange\tDisconnected",
                                               "OnDisconnected"};
    EXPECT_EQ(events, expected) << dump();
    EXPECT_FALSE(irc.Connected());

    // Lines that were already under way are not handed over any more.
    server.send("late\n");
    host.runFor(30);
    EXPECT_TRUE(only("OnReceive").empty());

    // A later connect clears channels and users and starts over.
    const int before = server.connections();
    irc.Connect(10);
    ASSERT_TRUE(waitReconnected(before));
    EXPECT_EQ(irc.Channels().Count(), 0);
    EXPECT_EQ(irc.Users().Count(), 1); // the own record
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(Connection, CloseConnectionFromInsideAHandlerStopsTheBatch)
{
    connect();
    irc.OnReceive = [&](TIdIRC*, const std::string& l) {
        events.push_back("got " + l);
        if (l == "stop")
            irc.CloseConnection();
    };
    server.send("a\nstop\nb\nc\n");
    ASSERT_TRUE(waitReaderEnd());
    const std::vector<std::string> expected = {"got a", "got stop"};
    EXPECT_EQ(only("got "), expected);
}

// The reader reads on while the UI thread has batches waiting: a close from a handler still ends the lines there,
// whatever was read and queued behind it.
TEST_F(Connection, CloseConnectionFromInsideAHandlerDropsTheBatchesQueuedBehindIt)
{
    connect();
    irc.OnReceive = [&](TIdIRC*, const std::string& l) {
        events.push_back("got " + l);
        if (l == "stop")
            irc.CloseConnection();
    };
    server.send("a\nstop\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.send("b\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.send("c\n");
    ASSERT_TRUE(waitReaderEnd());
    host.runFor(20);
    const std::vector<std::string> expected = {"got a", "got stop"};
    EXPECT_EQ(only("got "), expected);
}

TEST_F(Connection, EveryLineOfManyReceivesArrivesOnceAndInOrder)
{
    connect();
    std::vector<std::string> got;
    irc.OnReceive = [&](TIdIRC*, const std::string& l) { got.push_back(l); };
    // Lines cut across sends at every length, so that batches start and end inside lines and copies of them
    // are taken from every place in the input.
    std::vector<std::string> sent;
    std::string chunk;
    for (int i = 0; i < 3000; ++i) {
        sent.push_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x'));
        chunk += sent.back() + "\r\n";
        if (i % 7 == 0) {
            server.send(chunk.substr(0, chunk.size() / 2));
            chunk.erase(0, chunk.size() / 2);
        }
    }
    server.send(chunk);
    ASSERT_TRUE(host.runUntil([&] { return got.size() >= sent.size(); }, 5000)) << got.size();
    EXPECT_EQ(got, sent);
}

// A burst the socket already holds (a names reply, a flood) goes over in a few big batches, not one per receive:
// between two batches the UI thread would repaint whenever the next one is a moment late.
TEST_F(Connection, ABurstAlreadyReceivedGoesOverInAFewBatches)
{
    irc.RecvBufferSize = 1024;
    connect();
    host.runFor(20);
    std::string burst;
    for (int i = 0; i < 1000; ++i)
        burst += ":srv NOTICE me :line " + std::to_string(i) + " of a burst\r\n";
    ASSERT_GT(burst.size(), 32u * 1024);
    const int before = host.posts();
    server.send(burst);
    ASSERT_TRUE(waitEvent("OnReceive\t:srv NOTICE me :line 999 of a burst")) << dump();
    EXPECT_EQ(only("OnReceive").size(), 1000u);
    // One receive at a time would be more than thirty.
    EXPECT_LE(host.posts() - before, 8);
}

TEST_F(Connection, AHandlerThatThrowsLosesOnlyItsLine)
{
    connect();
    irc.OnReceive = [&](TIdIRC*, const std::string& l) {
        events.push_back("got " + l);
        throw std::runtime_error("handler failed");
    };
    server.send("a\nb\n");
    ASSERT_TRUE(waitEvent("got b")) << dump();
    EXPECT_TRUE(irc.ReaderRunning());
    EXPECT_TRUE(irc.Connected());
}

TEST_F(Connection, LinesAreDroppedOnceTheEngineIsDisconnected)
{
    connect();
    irc.TestSetState(TIdIRCState::Disconnected);
    server.send("ignored\n");
    host.runFor(50);
    EXPECT_TRUE(only("OnReceive").empty());
}

TEST_F(Connection, RefusedConnectThenASecondConnectStartsCleanly)
{
    server.stopListening();
    try {
        irc.Connect(10);
        FAIL() << "connected";
    } catch (const EIdConnectException& e) {
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    // No link, so no connecting: the state says so.
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    EXPECT_EQ(only("OnStateChange"),
              (std::vector<std::string>{"OnStateChange\tConnecting", "OnStateChange\tDisconnected"}));
    EXPECT_FALSE(irc.Connected());

    FakeServer second;
    irc.Port = second.port();
    irc.Connect(10);
    ASSERT_TRUE(second.waitFor(" :Real Name\r\n", pump()));
    EXPECT_EQ(irc.State(), TIdIRCState::Registering);
}

// --- A connect begun early (a connect at start-up, begun before the windows are built) ---------------------------

TEST_F(Connection, APreconnectIsTakenOverByTheConnectToTheSamePlace)
{
    irc.Preconnect();
    // The server has the link at once, and nothing comes over it before the connect proper.
    ASSERT_TRUE(server.waitClient(pump()));
    host.runFor(50);
    EXPECT_EQ(server.received(), "");
    EXPECT_FALSE(irc.Connected());
    EXPECT_TRUE(events.empty()) << dump();
    connect();
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.received(), "CAP LS 302\r\nNICK me\r\nUSER ident 127.0.0.1 127.0.0.1 :Real Name\r\n");
    // The connect reports as one that started now.
    EXPECT_EQ(events[1], "OnStatus\thsConnecting\tConnecting to 127.0.0.1.") << dump();
    EXPECT_EQ(events[2], "OnStatus\thsConnected\tConnected.") << dump();
    server.send(":srv 001 me :Welcome\r\n");
    EXPECT_TRUE(waitEvent("OnReceive\t:srv 001 me :Welcome")) << dump();
}

TEST_F(Connection, APreconnectElsewhereIsDroppedByTheConnect)
{
    irc.Preconnect();
    ASSERT_TRUE(server.waitClient(pump()));
    FakeServer second;
    irc.Port = second.port();
    irc.Connect(10);
    ASSERT_TRUE(second.waitFor(" :Real Name\r\n", pump()));
    EXPECT_TRUE(server.waitPeerClosed(pump()));
    EXPECT_EQ(server.received(), "");
}

TEST_F(Connection, ARefusedPreconnectFailsTheConnectAsItWouldHave)
{
    server.stopListening();
    irc.Preconnect();
    try {
        irc.Connect(10);
        FAIL() << "connected";
    } catch (const EIdConnectException& e) {
        EXPECT_STREQ(e.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    EXPECT_FALSE(irc.Connected());
}

TEST_F(Connection, APreconnectNeverTakenClosesWithTheEngine)
{
    {
        TIdIRC early(host);
        early.Host = "127.0.0.1";
        early.Port = server.port();
        early.Preconnect();
        ASSERT_TRUE(server.waitClient(pump()));
    }
    EXPECT_TRUE(server.waitPeerClosed(pump()));
    EXPECT_EQ(server.received(), "");
}

TEST_F(Connection, UnknownHostIsASocketError)
{
    irc.Host = "no-such-host.invalid";
    try {
        irc.Connect(10);
        FAIL() << "connected";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Socket Error # 1100", 0), 0u) << e.what();
    }
}

TEST_F(Connection, ConnectTimesOutWhileTheUiKeepsRunning)
{
    // A listener that never accepts, with its queue full: further connects get no answer.
    StalledListener stalled;
    irc.Port = stalled.port();
    irc.ConnectTimeOut = 400;
    int uiTurns = 0;
    for (int i = 0; i < 3; ++i)
        host.post([&] { ++uiTurns; });
    std::string error;
    try {
        irc.Connect(10);
    } catch (const EIdConnectTimeout& e) {
        error = e.what();
    } catch (const EIdException& e) {
        error = e.what();
    }
    if (error.empty())
        GTEST_SKIP() << "this kernel answered the connect";
    EXPECT_EQ(error, "Connect timed out.");
    EXPECT_EQ(uiTurns, 3);
}

TEST_F(Connection, ConnectWhileConnectedDisconnectsFirst)
{
    connect();
    irc.Channels().Add("#c");
    events.clear();
    const int before = server.connections();
    irc.Connect(10);
    ASSERT_TRUE(waitReconnected(before));
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "OnStateChange\tDisconnecting") << dump();
    EXPECT_EQ(events[1], "OnDisconnect") << dump();
    EXPECT_EQ(irc.Channels().Count(), 0);
}

TEST_F(Connection, EngineDisconnectActsWhenRegisteredOrForced)
{
    connect();
    events.clear();
    irc.Disconnect(false);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(irc.Connected());
    irc.Disconnect(true);
    const std::vector<std::string> expected = {"OnStateChange\tDisconnecting",
                                               "OnDisconnect",
                                               "OnStatus\thsDisconnecting\tDisconnecting.",
                                               "OnStatus\thsDisconnected\tDisconnected.",
                                               "OnStateChange\tDisconnected",
                                               "OnDisconnected"};
    EXPECT_EQ(events, expected) << dump();
    EXPECT_EQ(irc.MyUser(), nullptr);
    EXPECT_TRUE(waitReaderEnd());
    EXPECT_TRUE(server.waitPeerClosed(pump()));
}

TEST_F(Connection, SocketErrorDuringRegistrationIsIrcConnectFailed)
{
    irc.OnConnect = [](TIdIRC*) { throw EIdSocketError(10054, "Socket Error # 10054\r\nConnection reset by peer."); };
    try {
        irc.Connect(10);
        FAIL() << "no error";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "IRC Connect Failed");
    }
}

TEST_F(Connection, DestroyingAConnectedEngineDisconnectsIt)
{
    auto other = std::make_unique<TIdIRC>(host);
    other->Host = "127.0.0.1";
    other->Port = server.port();
    other->Connect(10);
    ASSERT_TRUE(server.waitFor("USER ", pump()));
    server.send("line\n"); // may be under way while the engine goes
    other.reset();
    EXPECT_TRUE(server.waitPeerClosed(pump()));
}

TEST_F(Connection, GarbageFromTheServerNeverStopsTheEngine)
{
    connect();
    std::string junk;
    for (int i = 0; i < 20000; ++i)
        junk.push_back(static_cast<char>((i * 7919) % 256));
    server.send(junk);
    server.send("\nlast\n");
    ASSERT_TRUE(waitEvent("OnReceive\tlast")) << dump().substr(0, 2000);
    EXPECT_TRUE(irc.ReaderRunning());
}

// --- a link that dies --------------------------------------------------------------------------------------------

// Whatever ends the link, the engine says why once, moves to Disconnected and raises OnDisconnected once.
TEST_F(Connection, AResetAfterTheWelcomeEndsTheSessionVisibly)
{
    connect();
    server.send(":srv 001 me :Welcome\r\n");
    ASSERT_TRUE(waitEvent("OnStateChange\tRegistered")) << dump();
    server.resetClient();
    ASSERT_TRUE(host.runUntil([&] { return !only("OnNote\tLinkLost").empty(); })) << dump();
    const std::vector<std::string> notes = only("OnNote");
    ASSERT_EQ(notes.size(), 1u) << dump();
#ifdef _WIN32
    // Wine's sockets report the reset as an orderly end; the session ends visibly all the same.
    EXPECT_EQ(notes[0].rfind("OnNote\tLinkLost\t", 0), 0u) << notes[0];
#else
    EXPECT_EQ(notes[0].rfind("OnNote\tLinkLost\tSocket Error # 10054", 0), 0u) << notes[0];
#endif
    EXPECT_EQ(only("OnDisconnected").size(), 1u) << dump();
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    EXPECT_FALSE(irc.Connected());
    EXPECT_TRUE(waitReaderEnd());
}

// The server's ERROR line ends the link at once (the server may take its time to close its end) and is the reason
// shown. A kill or a ban is read from the words of the reason, never from a host or a nick that holds them.
TEST_F(Connection, TheServersErrorLineEndsTheLinkAndTellsAKillFromAClose)
{
    struct Case
    {
        const char* error;
        bool killed;
    };
    const Case cases[] = {
        {"Closing Link: me[127.0.0.1] (Ping timeout: 121 seconds)", false},
        {"Closing Link: Killua[urban.broadband.example] (Ping timeout)", false},
        {"Closing Link: Banned[killer.ban.example] (Quit: bye)", false},
        {"Closing link: (me@kline.example) [Registration timeout]", false},
        {"Closing Link: me[127.0.0.1] (Killed (oper (flooding)))", true},
        {"Closing Link: me[127.0.0.1] (K-Lined)", true},
        {"Closing link: (me@127.0.0.1) [G-Lined: spam]", true},
        {"Closing Link: me[127.0.0.1] (Z:Lined: open proxy)", true},
        {"Closing Link: killed.example Connection timed out", false},
        {"Closing Link: me[127.0.0.1] (You are banned from this network)", true},
        {"You are banned from this server", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        reconnect();
        events.clear();
        server.send(std::string("ERROR :") + c.error + "\r\nPING :after\r\n");
        ASSERT_TRUE(waitEvent(std::string("OnNote\tLinkLost\t") + c.error)) << dump();
        EXPECT_TRUE(waitEvent(std::string("OnUnknownCommand\t!\tERROR\t:") + c.error)) << dump();
        EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
        EXPECT_FALSE(irc.Connected());
        EXPECT_TRUE(server.waitPeerClosed(pump()));
        // Nothing after the ERROR is handled.
        EXPECT_EQ(server.received().find("PONG :after"), std::string::npos);
        EXPECT_EQ(irc.KilledOrBanned(), c.killed);
        EXPECT_EQ(irc.KillReason(), c.killed ? c.error : "");
    }
}

// A KILL of us and the 465 reply say the same as a ban in the ERROR, whatever words the ERROR has.
TEST_F(Connection, AKillOfUsOrThe465ReplyMeansNoReturn)
{
    struct Case
    {
        const char* line;
        bool killed;
        const char* reason;
    };
    const Case cases[] = {
        {":oper!o@h KILL me :flooding", true, "Closing Link: me[127.0.0.1] (Connection closed)"},
        {":srv 465 me :You are banned from this server- spam", true, "You are banned from this server- spam"},
        {":oper!o@h KILL someone :flooding", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reconnect();
        server.send(std::string(":srv 001 me :Welcome\r\n") + c.line +
                    "\r\nERROR :Closing Link: me[127.0.0.1] (Connection closed)\r\n");
        ASSERT_TRUE(host.runUntil([&] { return irc.State() == TIdIRCState::Disconnected; })) << dump();
        EXPECT_EQ(irc.KilledOrBanned(), c.killed);
        EXPECT_EQ(irc.KillReason(), c.reason);
    }
}

// While registered, a quiet link gets our own PING; its answer is nobody's business but ours, and a link that stays
// quiet after it is dead. A server's PING meanwhile is answered as ever.
TEST_F(Connection, AQuietLinkIsPingedAndOneThatStaysQuietIsDead)
{
    irc.KeepAliveIdleMs = 200;
    irc.KeepAliveReplyMs = 300;
    connect();
    server.send(":srv 001 me :Welcome\r\nPING :from-server\r\n");
    ASSERT_TRUE(server.waitFor("PONG :from-server\r\n", pump()));
    ASSERT_TRUE(server.waitFor("PING :MORVA-1\r\n", pump())) << server.received();
    server.send(":srv PONG srv :MORVA-1\r\n");
    ASSERT_TRUE(server.waitFor("PING :MORVA-2\r\n", pump())) << server.received();
    ASSERT_TRUE(host.runUntil([&] { return !only("OnNote").empty(); })) << dump();
    const std::vector<std::string> notes = only("OnNote");
    EXPECT_EQ(notes[0].rfind("OnNote\tLinkLost\tPing timeout", 0), 0u) << dump();
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    // Neither our PINGs nor the PONG reached the events or the echo.
    for (const std::string& e : events)
        EXPECT_EQ(e.find("MORVA-"), std::string::npos) << e;
}

// Only the answer to our own PING is ours: a PONG with another token, or a message that ends in ours, is everybody's.
TEST_F(Connection, OnlyTheExactAnswerToOurPingIsSwallowed)
{
    irc.KeepAliveIdleMs = 200;
    irc.KeepAliveReplyMs = 5000;
    connect();
    server.send(":srv 001 me :Welcome\r\n");
    ASSERT_TRUE(server.waitFor("PING :MORVA-1\r\n", pump())) << server.received();
    server.send(":bob!b@h PRIVMSG me :PONG srv MORVA-1\r\n:bob!b@h PRIVMSG me :what is PONG MORVA-1\r\n"
                ":srv PONG srv :XMORVA-1\r\n@time=2024-01-01T00:00:00.000Z :srv PONG srv :MORVA-1\r\nPING :end\r\n");
    ASSERT_TRUE(waitEvent("OnReceive\tPING :end")) << dump();
    const std::vector<std::string> received = {"OnReceive\t:srv 001 me :Welcome",
                                               "OnReceive\t:bob!b@h PRIVMSG me :PONG srv MORVA-1",
                                               "OnReceive\t:bob!b@h PRIVMSG me :what is PONG MORVA-1",
                                               "OnReceive\t:srv PONG srv :XMORVA-1", "OnReceive\tPING :end"};
    EXPECT_EQ(only("OnReceive"), received) << dump();
}

// The first PING of our own comes KeepAliveIdleMs after the last line, also when that line was the welcome and its
// handling took a while (the wait once began only when the registration was noticed, and could take twice as long).
TEST_F(Connection, TheFirstPingComesOneIdleTimeAfterTheWelcome)
{
    irc.KeepAliveIdleMs = 2000;
    irc.KeepAliveReplyMs = 60000;
    irc.OnReceive = [](TIdIRC*, const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    connect();
    const auto sent = std::chrono::steady_clock::now();
    server.send(":srv 001 me :Welcome\r\n");
    ASSERT_TRUE(server.waitFor("PING :MORVA-1\r\n", pump(), 8000)) << server.received();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_GE(took, 2000);
    // Twice the idle time is what the late start of the wait took; a busy machine adds far less than the margin.
    EXPECT_LT(took, 3800);
}

// Before registration the link has a time of its own: a server that accepts the link and then says nothing, or stops
// halfway through the capabilities, ends it visibly.
TEST_F(Connection, ALinkThatNeverRegistersTimesOut)
{
    const char* const lastWords[] = {"", ":srv CAP * LS :sasl multi-prefix\r\n",
                                     ":srv NOTICE * :*** Looking up your hostname...\r\n"};
    irc.RegistrationTimeoutMs = 300;
    for (const char* words : lastWords) {
        SCOPED_TRACE(words);
        reconnect();
        events.clear();
        if (*words)
            server.send(words);
        ASSERT_TRUE(host.runUntil([&] { return !only("OnNote").empty(); }, 5000)) << dump();
        EXPECT_EQ(only("OnNote"), std::vector<std::string>{"OnNote\tLinkLost\tRegistration timeout: 1 seconds"});
        EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
        EXPECT_TRUE(server.waitPeerClosed(pump()));
    }
    // Once registered, the registration's time no longer counts.
    reconnect();
    events.clear();
    server.send(":srv 001 me :Welcome\r\n");
    host.runFor(600);
    EXPECT_TRUE(only("OnNote").empty()) << dump();
    EXPECT_EQ(irc.State(), TIdIRCState::Registered);
}

// A connect to a server that never answers (it drops the SYN) is called off by a close during the wait.
TEST_F(Connection, ACloseDuringTheConnectCallsItOff)
{
    StalledListener stalled;
    irc.Port = stalled.port();
    irc.ConnectTimeOut = 30000;
    host.post([&] { irc.CloseConnection(); });
    std::string error;
    try {
        irc.Connect(10);
    } catch (const EIdConnectTimeout& e) {
        error = std::string("timeout: ") + e.what();
    } catch (const EIdException& e) {
        error = e.what();
    }
    if (error.empty())
        GTEST_SKIP() << "this kernel answered the connect";
    EXPECT_EQ(error.rfind("Socket Error # 10004", 0), 0u) << error;
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    EXPECT_FALSE(irc.Connected());
}

// Before registration nothing is pinged: a slow server may take its time with the welcome.
TEST_F(Connection, NoPingBeforeTheWelcome)
{
    irc.KeepAliveIdleMs = 100;
    irc.KeepAliveReplyMs = 100;
    connect();
    host.runFor(400);
    EXPECT_EQ(server.received().find("PING"), std::string::npos) << server.received();
    EXPECT_TRUE(irc.Connected());
}

// A server that stops reading must not hold the UI thread: the write gives up and the link ends.
TEST_F(Connection, AServerThatStopsReadingEndsTheLinkInsteadOfBlockingTheWrites)
{
    irc.WriteTimeoutMs = 300;
    connect();
    server.send(":srv 001 me :Welcome\r\n");
    ASSERT_TRUE(waitEvent("OnStateChange\tRegistered")) << dump();
    server.pauseReading(true);
    const std::string text(400, 'x');
    // Loopback buffers hold some megabytes; well before this bound the writes can go no further.
    for (int i = 0; i < 200000 && irc.State() == TIdIRCState::Registered; ++i)
        irc.SendPrivmsg("#c", text);
    EXPECT_EQ(irc.State(), TIdIRCState::Disconnected);
    const std::vector<std::string> notes = only("OnNote");
    ASSERT_EQ(notes.size(), 1u) << dump().substr(0, 2000);
    EXPECT_EQ(notes[0].rfind("OnNote\tLinkLost\tSocket Error # 10060", 0), 0u) << notes[0];
    // Later sends are refused quietly, as without a connection.
    events.clear();
    irc.SendPrivmsg("#c", "after");
    EXPECT_TRUE(only("OnSend").empty());
    server.pauseReading(false);
}

// A server that refuses every nick gets a few tries, then none: no loop, and the link stays for a /nick, however
// long the user takes to choose one.
TEST_F(Connection, AServerThatRefusesEveryNickGetsABoundedNumberOfTries)
{
    irc.RegistrationTimeoutMs = 1000;
    connect();
    const auto nickLines = [&] {
        std::vector<std::string> out;
        const std::string all = server.received();
        for (std::size_t at = all.find("NICK "); at != std::string::npos; at = all.find("NICK ", at + 1))
            out.push_back(all.substr(at + 5, all.find("\r\n", at) - at - 5));
        return out;
    };
    // Each refusal is answered by the next nick; once none comes within a second, the retry has stopped.
    for (int i = 0; i < 10; ++i) {
        const std::vector<std::string> before = nickLines();
        server.send(":srv 433 * " + before.back() + " :Nickname is already in use\r\n");
        if (!host.runUntil([&] { return nickLines().size() > before.size(); }, 1000))
            break;
    }
    const std::vector<std::string> expected = {"me", "me_", "me__", "me1", "me2", "me3"};
    EXPECT_EQ(nickLines(), expected) << server.received();
    ASSERT_TRUE(host.runUntil([&] { return !only("OnNote").empty(); }));
    const std::vector<std::string> note = {"OnNote\tNicksRefused\tme3"};
    EXPECT_EQ(only("OnNote"), note) << dump();
    host.runFor(1500);
    EXPECT_EQ(only("OnNote"), note) << dump();
    EXPECT_TRUE(irc.Connected());
}
