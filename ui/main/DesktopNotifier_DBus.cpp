// The desktop notifier over the session bus: org.freedesktop.Notifications.
#include "text/QtText.h"
#include "ui/main/DesktopNotifier.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace morva {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// A service that takes longer than this is taken as absent for that note: the popup shows it instead.
constexpr int kCallTimeoutMs = 2000;

// Servers that read markup in the body would take a "<nick>" for a tag and drop it.
QString escapedMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// The notifications of one connection to the session bus. The service's capabilities are asked once, before the
// first note goes out (and again after the service could not be reached). At most one Notify per window is in
// flight, so that the next note for the window knows the id to replace; notes for a window arriving meanwhile
// wait there, the newest only.
class DBusNotifier final : public QObject, public DesktopNotifier
{
    Q_OBJECT

public:
    DBusNotifier() : m_bus(QDBusConnection::sessionBus())
    {
        if (!m_bus.isConnected())
            return;
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
    }

    void show(const DesktopNote& note) override
    {
        if (!m_bus.isConnected()) {
            QTimer::singleShot(0, this, [this, note] { raiseUnavailable(note); });
            return;
        }
        if (m_caps != Caps::Known) {
            keepNewest(m_waiting, note);
            if (m_caps == Caps::Unknown)
                askCapabilities();
            return;
        }
        send(note);
    }

private Q_SLOTS:
    // ActionInvoked(UINT32 id, STRING action_key): the note was clicked.
    void onActionInvoked(uint id, const QString& action)
    {
        const auto it = m_windowOf.find(id);
        if (it == m_windowOf.end() || action != kDefaultAction)
            return;
        const std::string window = it->second;
        raiseActivated(window);
    }

    // NotificationClosed(UINT32 id, UINT32 reason): gone from the screen; the next note for its window is a new one.
    void onClosed(uint id, uint /*reason*/)
    {
        const auto it = m_windowOf.find(id);
        if (it == m_windowOf.end())
            return;
        if (const auto slot = m_slots.find(it->second); slot != m_slots.end() && slot->second.id == id)
            slot->second.id = 0;
        m_windowOf.erase(it);
    }

private:
    enum class Caps
    {
        Unknown,
        Asking,
        Known
    };
    struct Slot
    {
        uint id = 0; // the note shown for the window, 0 for none
        bool sending = false;
        std::optional<DesktopNote> next;
    };

    static void keepNewest(std::vector<DesktopNote>& notes, const DesktopNote& note)
    {
        for (DesktopNote& n : notes) {
            if (n.window == note.window) {
                n = note;
                return;
            }
        }
        notes.push_back(note);
    }

    void askCapabilities()
    {
        m_caps = Caps::Asking;
        const QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QStringList> reply = *w;
            std::vector<DesktopNote> waiting = std::exchange(m_waiting, {});
            if (reply.isError()) {
                m_caps = Caps::Unknown;
                for (const DesktopNote& n : waiting)
                    raiseUnavailable(n);
                return;
            }
            m_caps = Caps::Known;
            m_markup = reply.value().contains(QStringLiteral("body-markup"));
            for (const DesktopNote& n : waiting)
                send(n);
        });
    }

    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout) -> id
    void send(const DesktopNote& note)
    {
        Slot& slot = m_slots[note.window];
        if (slot.sending) {
            slot.next = note;
            return;
        }
        slot.sending = true;
        const QString body = text::toQString(note.text);
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        call << QStringLiteral("MORVA") << slot.id << QString() << text::toQString(note.title)
             << (m_markup ? escapedMarkup(body) : body) << QStringList{kDefaultAction, QStringLiteral("Открыть")}
             << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")}} << qint32(-1);
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, note](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            Slot& slot = m_slots[note.window];
            slot.sending = false;
            std::optional<DesktopNote> next = std::exchange(slot.next, std::nullopt);
            if (reply.isError()) {
                // Another service may take the name later, with other capabilities.
                slot.id = 0;
                if (m_caps == Caps::Known)
                    m_caps = Caps::Unknown;
            } else {
                if (slot.id != 0 && slot.id != reply.value())
                    m_windowOf.erase(slot.id);
                slot.id = reply.value();
                m_windowOf[slot.id] = note.window;
            }
            if (reply.isError())
                raiseUnavailable(note);
            if (next)
                send(*next);
        });
    }

    QDBusConnection m_bus;
    Caps m_caps = Caps::Unknown;
    bool m_markup = false;
    std::vector<DesktopNote> m_waiting;     // notes held while the capabilities are asked
    std::map<std::string, Slot> m_slots;    // by window
    std::map<uint, std::string> m_windowOf; // note id -> window
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create()
{
    return std::make_unique<DBusNotifier>();
}

} // namespace morva

#include "DesktopNotifier_DBus.moc"
