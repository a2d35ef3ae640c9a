// The now-playing reader over the media players on the session bus.
#include "ui/main/MprisNowPlaying.h"

#include "text/QtText.h"
#include "util/NowPlaying.h"

#include <algorithm>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace morva {
namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// A dictionary inside a variant arrives still marshalled when its type was not known up front.
QVariantMap asMap(const QVariant& v)
{
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    return v.toMap();
}

// xesam:artist is a list of names; some players send one string instead.
QString joinedArtists(const QVariant& v)
{
    QStringList names;
    if (v.canConvert<QDBusArgument>())
        names = qdbus_cast<QStringList>(v.value<QDBusArgument>());
    else if (v.metaType() == QMetaType::fromType<QStringList>())
        names = v.toStringList();
    else
        names = QStringList{v.toString()};
    names.removeAll(QString());
    return names.join(QStringLiteral(", "));
}

} // namespace

std::string readMprisNowPlaying(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return {};
    QStringList players;
    for (const QString& n : names.value())
        if (n.startsWith(kPrefix))
            players.push_back(n);
    players.sort();

    // All asked before any answer is awaited: a slow player costs the wait once, not once per player.
    std::vector<QDBusPendingCall> calls;
    for (const QString& player : players) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            player, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << QStringLiteral("org.mpris.MediaPlayer2.Player");
        calls.push_back(bus.asyncCall(call, timeoutMs));
    }
    std::string paused;
    for (QDBusPendingCall& call : calls) {
        QDBusPendingReply<QVariantMap> reply = call;
        reply.waitForFinished();
        if (reply.isError())
            continue;
        const QVariantMap props = reply.value();
        const QString status = props.value(QStringLiteral("PlaybackStatus")).toString();
        if (status != QLatin1String("Playing") && status != QLatin1String("Paused"))
            continue;
        const QVariantMap meta = asMap(props.value(QStringLiteral("Metadata")));
        const std::string artist = text::fromQString(joinedArtists(meta.value(QStringLiteral("xesam:artist"))));
        const std::string title = text::fromQString(meta.value(QStringLiteral("xesam:title")).toString());
        if (title.empty() && artist.empty())
            continue;
        if (status == QLatin1String("Playing"))
            return nowPlayingText(artist, title);
        if (paused.empty())
            paused = nowPlayingText(artist, title);
    }
    return paused;
}

} // namespace morva
