// The main window on a session bus of the test's own: notes for the desktop's notification service (a fake one
// here), their clicks and replacements, the popup when there is no service, and the now-playing command reading
// fake media players.
#include "TrafficFixture.h"
#include "tests/support/Daemon.h"
#include "ui/main/DesktopNotifier.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

namespace morva::test {
namespace {

// A dbus-daemon with a generated configuration, started once for the whole run (the program's session bus is
// fixed at its first use) and stopped at its end. Its address goes into this process's environment only.
class TestBus : public ::testing::Environment
{
public:
    static inline std::string address; // empty when there is none
    static inline std::string whyNot;

    void SetUp() override
    {
        const char* daemon = nullptr;
        for (const char* p : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon"})
            if (::access(p, X_OK) == 0)
                daemon = p;
        if (!daemon) {
            whyNot = "dbus-daemon is not installed";
            return;
        }
        m_dir = makeTempDir("morva-bus");
        const std::string socket = m_dir + "/bus";
        const std::string config = m_dir + "/session.conf";
        if (!writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig>\n"
                               "  <type>session</type>\n"
                               "  <listen>unix:path=" +
                                   socket +
                                   "</listen>\n"
                                   "  <auth>EXTERNAL</auth>\n"
                                   "  <policy context=\"default\">\n"
                                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                   "    <allow eavesdrop=\"true\"/>\n"
                                   "    <allow own=\"*\"/>\n"
                                   "  </policy>\n"
                                   "</busconfig>\n")) {
            whyNot = "cannot write " + config;
            return;
        }
        m_pid = spawnDaemon({daemon, "--config-file=" + config, "--nofork", "--nopidfile"}, m_dir + "/bus.log");
        for (int i = 0; i < 100 && m_pid > 0 && ::access(socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_pid <= 0 || ::access(socket.c_str(), F_OK) != 0) {
            whyNot = "dbus-daemon did not start: " + fileTail(m_dir + "/bus.log");
            return;
        }
        address = "unix:path=" + socket;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    void TearDown() override
    {
        if (m_pid > 0)
            stopDaemon(m_pid);
        if (!m_dir.empty())
            removeTree(m_dir);
    }

private:
    int m_pid = -1;
    std::string m_dir;
};

[[maybe_unused]] const auto* const kBus = ::testing::AddGlobalTestEnvironment(new TestBus);

// org.freedesktop.Notifications as a desktop offers it: each Notify is recorded and gets an id (the one it replaces,
// when it names one); while hold is set, the answers wait for release(). The test emits the service's signals.
class FakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    struct Call
    {
        uint replaces;
        QString summary, body;
        QStringList actions;
    };
    std::vector<Call> calls;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    bool hold = false;

    explicit FakeNotifications(const QString& name)
        : m_bus(QDBusConnection::connectToBus(QString::fromStdString(TestBus::address), name))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                             QStringLiteral("org.freedesktop.Notifications"), this, QDBusConnection::ExportAllSlots);
        m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~FakeNotifications() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_bus.name());
    }
    bool registered() const { return m_registered; }
    void release()
    {
        hold = false;
        for (const QDBusMessage& reply : std::exchange(m_held, {}))
            m_bus.send(reply);
    }

    void emitSignal(const char* name, const QVariantList& args)
    {
        QDBusMessage m =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QLatin1String(name));
        m.setArguments(args);
        m_bus.send(m);
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& /*app*/, uint replaces, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& /*hints*/, int /*timeout*/)
    {
        calls.push_back({replaces, summary, body, actions});
        const uint id = replaces ? replaces : ++m_lastId;
        if (hold) {
            setDelayedReply(true);
            m_held.push_back(message().createReply(id));
        }
        return id;
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    uint m_lastId = 40;
    std::vector<QDBusMessage> m_held;
};

class DesktopNotes : public TrafficFixture
{
protected:
    void SetUp() override
    {
        if (TestBus::address.empty())
            GTEST_SKIP() << TestBus::whyNot;
        TrafficFixture::SetUp();
        for (const char* name : {"#CHAN", "bob"})
            form->FindMemo(name);
        activate(kSystem);
    }

    void TearDown() override
    {
        TrafficFixture::TearDown();
        service.reset();
    }

    void offerService()
    {
        service = std::make_unique<FakeNotifications>(QStringLiteral("fake-notifications-%1").arg(++s_connections));
        ASSERT_TRUE(service->registered());
    }
    // Waits for the nth Notify; on failure, says which arrived.
    ::testing::AssertionResult waitCalls(std::size_t n)
    {
        if (QTest::qWaitFor([&] { return service->calls.size() >= n; }, 3000))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        failure << service->calls.size() << " of " << n << " arrived:";
        for (const FakeNotifications::Call& c : service->calls)
            failure << "\n  replaces " << c.replaces << ": " << c.summary.toStdString() << " / "
                    << c.body.toStdString();
        return failure;
    }

    std::unique_ptr<FakeNotifications> service;
    static inline int s_connections = 0;
};

struct ModeCase
{
    const char* name;
    const char* stored; // "Notify"; null for none
    bool service;       // a notification service is on the bus
    bool desktop;       // the note goes to the service
    bool popup;         // the popup shows
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class NotifyModes : public DesktopNotes, public ::testing::WithParamInterface<ModeCase>
{};

// clang-format off
const ModeCase kModes[] = {
    {"NothingStored",            nullptr,   true,  false, true},
    {"Popup",                    "popup",   true,  false, true},
    {"UnknownWordIsPopup",       "toast",   true,  false, true},
    {"Desktop",                  "desktop", true,  true,  false},
    {"DesktopAnyCase",           "Desktop", true,  true,  false},
    {"Both",                     "both",    true,  true,  true},
    {"DesktopWithoutService",    "desktop", false, false, true},
    {"BothWithoutServiceOnePopup","both",   false, false, true},
};
// clang-format on

// A private message from bob while another window is in view: where its note goes by "Notify".
TEST_P(NotifyModes, PrivateMessageGoesWhereTheSettingSays)
{
    const ModeCase& c = GetParam();
    if (c.stored)
        setStored("Notify", QString::fromUtf8(c.stored));
    form->loadAppearance();
    if (c.service)
        offerService();
    in(":bob!b@h PRIVMSG me :^Bпривет^B, как дела?");
    if (c.desktop) {
        ASSERT_TRUE(waitCalls(1));
        ASSERT_EQ(service->calls.size(), 1u);
        EXPECT_EQ(service->calls[0].summary, QStringLiteral("bob"));
        EXPECT_EQ(service->calls[0].body, QStringLiteral("bob: привет, как дела?"));
        EXPECT_EQ(service->calls[0].replaces, 0u);
        EXPECT_TRUE(service->calls[0].actions.contains(QStringLiteral("default")));
    }
    const bool late = c.popup && !c.desktop && !c.service && c.stored && std::string(c.stored) == "desktop";
    if (late) {
        // The popup comes once the bus has said there is no service.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popups().empty(); }, 3000));
    }
    QTest::qWait(150); // time for a note that should not come
    const std::vector<Popup> none, one{{"bob", "bob: привет, как дела?"}};
    EXPECT_EQ(popups(), c.popup ? one : none);
    if (service && !c.desktop) {
        EXPECT_TRUE(service->calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Notify, NotifyModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Only what speaks to the user reaches the desktop: a channel's chatter out of view stays a popup, a mention of the
// user goes to both.
TEST_F(DesktopNotes, OnlyMentionsAndPrivateMessagesGoToTheDesktop)
{
    setStored("Notify", "both");
    form->loadAppearance();
    offerService();
    joinWithNames("#chan", "me bob");
    activate(kSystem);
    in(":bob!b@h PRIVMSG #chan :just chatter");
    QTest::qWait(150);
    EXPECT_TRUE(service->calls.empty());
    EXPECT_EQ(popups().size(), 1u);
    in(":bob!b@h PRIVMSG #chan :me, look here");
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(service->calls[0].body, QStringLiteral("bob: me, look here"));
}

// A click on the note brings the main window forward with its window in view; another application's note, or
// another action than the click, does nothing.
TEST_F(DesktopNotes, ClickShowsTheNotesWindow)
{
    setStored("Notify", "desktop");
    form->loadAppearance();
    offerService();
    form->ShowPopUp("#chan", "carol: hi");
    form->ShowPopUp("bob", "bob: hello", "bob");
    ASSERT_TRUE(waitCalls(2));
    ASSERT_EQ(service->calls[0].summary, QStringLiteral("#chan"));
    const uint chanId = 41, bobId = 42;
    service->emitSignal("ActionInvoked", {7u, QStringLiteral("default")});
    service->emitSignal("ActionInvoked", {chanId, QStringLiteral("other")});
    service->emitSignal("ActionInvoked", {bobId, QStringLiteral("default")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->activeWindowName() == "bob"; }, 3000));
    service->emitSignal("ActionInvoked", {chanId, QStringLiteral("default")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->activeWindowName() == "#CHAN"; }, 3000));
    EXPECT_TRUE(popups().empty());
}

// One note per window on the screen: a later note for the window replaces it (also when written in another case),
// a note for another window stands beside it, and a note closed on the desktop is not replaced but shown anew.
// Notes that come while the service has not yet answered for their window wait, and only the newest goes out.
TEST_F(DesktopNotes, LaterNoteForTheSameWindowReplacesIt)
{
    setStored("Notify", "desktop");
    form->loadAppearance();
    offerService();
    service->hold = true;
    form->ShowPopUp("#chan", "carol: one");
    form->ShowPopUp("bob", "bob: hello", "bob");
    ASSERT_TRUE(waitCalls(2));
    form->ShowPopUp("#Chan", "carol: two");
    form->ShowPopUp("#CHAN", "carol: three");
    form->ShowPopUp("bob", "bob: again", "bob");
    QTest::qWait(100);
    ASSERT_EQ(service->calls.size(), 2u) << "sent before the service answered";

    service->release();
    ASSERT_TRUE(waitCalls(4));
    QTest::qWait(50);
    ASSERT_EQ(service->calls.size(), 4u);
    // clang-format off
    const std::pair<uint, const char*> want[] = {
        {0,  "carol: one"},   // id 41
        {0,  "bob: hello"},   // id 42
        {41, "carol: three"},
        {42, "bob: again"},
    };
    // clang-format on
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(service->calls[i].replaces, want[i].first) << i;
        EXPECT_EQ(service->calls[i].body, QString::fromUtf8(want[i].second)) << i;
    }

    // The service's signals arrive in order: once the click is seen, so is the close before it.
    service->emitSignal("NotificationClosed", {41u, 2u});
    service->emitSignal("ActionInvoked", {42u, QStringLiteral("default")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->activeWindowName() == "bob"; }, 3000));
    form->ShowPopUp("#chan", "carol: five");
    ASSERT_TRUE(waitCalls(5));
    EXPECT_EQ(service->calls[4].replaces, 0u);
    EXPECT_TRUE(popups().empty());
}

// The body is plain text; a service that reads markup in it gets the text's own brackets escaped.
TEST_F(DesktopNotes, BodyIsEscapedOnlyForAServiceThatReadsMarkup)
{
    setStored("Notify", "desktop");
    form->loadAppearance();
    for (const bool markup : {false, true}) {
        SCOPED_TRACE(markup ? "markup" : "plain");
        form->close();
        form.reset();
        service.reset();
        create();
        offerService();
        if (markup)
            service->capabilities << QStringLiteral("body-markup");
        form->ShowPopUp("#chan", "<carol> a & b");
        ASSERT_TRUE(waitCalls(1));
        EXPECT_EQ(service->calls[0].summary, QStringLiteral("#chan"));
        EXPECT_EQ(service->calls[0].body,
                  markup ? QStringLiteral("&lt;carol&gt; a &amp; b") : QStringLiteral("<carol> a & b"));
    }
}

// --- Now playing ------------------------------------------------------------------------------------------------

// A media player's org.mpris.MediaPlayer2.Player properties.
class PlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)

public:
    PlayerAdaptor(QObject* parent, QVariantMap metadata, QString status)
        : QDBusAbstractAdaptor(parent), m_metadata(std::move(metadata)), m_status(std::move(status))
    {}
    QVariantMap metadata() const { return m_metadata; }
    QString playbackStatus() const { return m_status; }

private:
    QVariantMap m_metadata;
    QString m_status;
};

// Players on a thread of their own: the now-playing command waits for their answers on the UI thread.
class FakePlayers
{
public:
    FakePlayers() { m_thread.start(); }
    ~FakePlayers()
    {
        // The names go before the connections: the bus frees a closed connection's names in its own time.
        for (const auto& [connection, service] : m_connections) {
            QDBusConnection(connection).unregisterService(service);
            QDBusConnection::disconnectFromBus(connection);
        }
        for (QObject* o : m_objects)
            QMetaObject::invokeMethod(
                o, [o] { delete o; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait(5000);
    }

    // A player named org.mpris.MediaPlayer2.<name>; artists may be empty (no artist), title null (no title).
    bool add(const QString& name, const QStringList& artists, const char* title, const char* status)
    {
        QVariantMap meta{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QStringLiteral("/track/1"))}};
        if (!artists.isEmpty())
            meta.insert(QStringLiteral("xesam:artist"), artists);
        if (title)
            meta.insert(QStringLiteral("xesam:title"), QString::fromUtf8(title));
        auto* object = new QObject;
        new PlayerAdaptor(object, meta, QString::fromLatin1(status));
        object->moveToThread(&m_thread);
        m_objects.push_back(object);
        const QString connection = QStringLiteral("fake-player-") + name;
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(TestBus::address), connection);
        const QString service = QStringLiteral("org.mpris.MediaPlayer2.") + name;
        m_connections.push_back({connection, service});
        return bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), object, QDBusConnection::ExportAdaptors) &&
               bus.registerService(service);
    }

private:
    QThread m_thread;
    std::vector<QObject*> m_objects;
    std::vector<std::pair<QString, QString>> m_connections; // connection name, service name
};

class NowPlayingOnBus : public TrafficFixture
{
protected:
    void SetUp() override
    {
        if (TestBus::address.empty())
            GTEST_SKIP() << TestBus::whyNot;
        TrafficFixture::SetUp();
        // No AIMP here: its block is one nobody publishes.
        form->setNowPlayingBlock("MORVA_no_player_" + std::to_string(::getpid()));
        form->FindMemo("#CHAN");
        activate("#CHAN");
    }

    // What the now-playing command sent, up to a marker that shows everything before it has arrived.
    std::string announce()
    {
        const std::size_t from = server.received().size();
        const std::string marker = "MARKER " + std::to_string(++m_markers);
        form->A1Click();
        form->IdIRC1.WriteLine(marker);
        EXPECT_TRUE(server.waitFor(marker + "\r\n", pump()));
        const std::string all = server.received();
        return all.substr(from, all.find(marker + "\r\n", from) - from);
    }
    static std::string action(const char* utf8)
    {
        return text::fromUtf8(std::string("PRIVMSG #CHAN :\x01"
                                          "ACTION слушает: ") +
                              utf8 + "\x01\r\n");
    }

    int m_markers = 0;
};

TEST_F(NowPlayingOnBus, PlayerOnTheBusIsAnnounced)
{
    struct Case
    {
        const char* name;
        QStringList artists;
        const char* title;
        const char* status;
        const char* says; // null: nothing is sent
    };
    const Case cases[] = {
        {"artist and title", {QStringLiteral("Ария")}, "Штиль", "Playing", "Ария - Штиль"},
        {"two artists",
         {QStringLiteral("Ария"), QStringLiteral("Кипелов")},
         "Штиль",
         "Playing",
         "Ария, Кипелов - Штиль"},
        {"title only", {}, "Штиль", "Paused", "Штиль"},
        {"line breaks", {}, "Шт\nиль\r", "Playing", "Шт иль"},
        {"stopped", {QStringLiteral("Ария")}, "Штиль", "Stopped", nullptr},
        {"no track", {}, nullptr, "Playing", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayers players;
        ASSERT_TRUE(players.add(QStringLiteral("fakeplayer.n%1").arg(++n), c.artists, c.title, c.status));
        EXPECT_EQ(announce(), c.says ? action(c.says) : std::string());
    }
}

// Of several players the one playing is announced, whatever their order on the bus; a paused one only when none
// plays.
TEST_F(NowPlayingOnBus, ThePlayingPlayerWins)
{
    {
        FakePlayers players;
        ASSERT_TRUE(players.add(QStringLiteral("aplayer"), {QStringLiteral("Пикник")}, "Остров", "Paused"));
        ASSERT_TRUE(players.add(QStringLiteral("fakeplayer"), {QStringLiteral("Ария")}, "Штиль", "Playing"));
        ASSERT_TRUE(players.add(QStringLiteral("zplayer"), {QStringLiteral("Кино")}, "Группа крови", "Stopped"));
        EXPECT_EQ(announce(), action("Ария - Штиль"));
    }
    {
        FakePlayers players;
        ASSERT_TRUE(players.add(QStringLiteral("fakeplayer"), {QStringLiteral("Пикник")}, "Остров", "Paused"));
        ASSERT_TRUE(players.add(QStringLiteral("zplayer"), {QStringLiteral("Кино")}, "Группа крови", "Stopped"));
        EXPECT_EQ(announce(), action("Пикник - Остров"));
    }
}

// Without a player on the bus the command does what it always did without AIMP: nothing.
TEST_F(NowPlayingOnBus, NoPlayerSendsNothing)
{
    EXPECT_EQ(announce(), "");
    EXPECT_EQ(shown("#CHAN").size(), 0u);
}

} // namespace
} // namespace morva::test

#include "DesktopBusTest.moc"
