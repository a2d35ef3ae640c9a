// The stored networks, the move from the single connection of older profiles, and the network of a link.
#include "ui/dialogs/NetworkStore.h"

#include "text/QtText.h"
#include "text/TextUtil.h"
#include "text/Unicode.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/dialogs/StoredValues.h"
#include "ui/dialogs/TForm3.h"

#include <algorithm>

#include <QSettings>
#include <QStringList>

namespace morva {
namespace {

const QString kRoot = QStringLiteral("Networks");
const QString kOrder = QStringLiteral("Networks/Order");

QString boolText(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

QString keyOf(const QString& id, const char* name)
{
    return kRoot + QLatin1Char('/') + id + QLatin1Char('/') + QLatin1String(name);
}

QString itemKey(const QString& id, const char* name, std::size_t n)
{
    return keyOf(id, name) + QString::number(n);
}

std::string readText(const QSettings& s, const QString& key, const std::string& def)
{
    return text::fromQString(readStoredString(s, key, text::toQString(def)));
}

std::string readPassword(const QSettings& s, const QString& key)
{
    const QString stored = readStoredString(s, key, QString());
    return stored.isEmpty() ? std::string() : decodeStoredPassword(stored);
}

QString passwordText(const std::string& password)
{
    return password.empty() ? QString() : encodeStoredPassword(password);
}

// The texts of the numbered items name1, name2 ... up to the first one missing.
std::vector<std::string> readItems(const QSettings& s, const QString& id, const char* name)
{
    std::vector<std::string> items;
    for (std::size_t n = 1;; ++n) {
        const QString key = itemKey(id, name, n);
        if (!s.contains(key))
            break;
        items.push_back(readText(s, key, {}));
    }
    return items;
}

int builtInIndex(std::string_view host)
{
    for (int i = 0; i < kServerCount; ++i)
        if (text::sameText(IndToServer(i), host))
            return i;
    return -1;
}

// "<host> <port>[ tls]"
std::optional<ServerAddress> parseServer(std::string_view item)
{
    ServerAddress server;
    server.host = std::string(text::word(item, 1));
    if (server.host.empty())
        return std::nullopt;
    server.tls = text::sameText(text::word(item, 3), "tls");
    const std::optional<int> port = text::toInt(text::word(item, 2));
    server.port = port && *port > 0 && *port < 65536 ? *port : (server.tls ? 6697 : 6667);
    return server;
}

std::string serverText(const ServerAddress& server)
{
    return server.host + " " + text::toString(server.port) + (server.tls ? " tls" : "");
}

NetworkConfig readNetwork(const QSettings& s, const QString& id)
{
    NetworkConfig n;
    n.id = id;
    n.name = readText(s, keyOf(id, "Name"), {});
    for (const std::string& item : readItems(s, id, "Server"))
        if (auto server = parseServer(item))
            n.servers.push_back(std::move(*server));
    n.nick = readText(s, keyOf(id, "Nick"), n.nick);
    n.altNick = readText(s, keyOf(id, "AltNick"), n.altNick);
    n.ident = readText(s, keyOf(id, "Ident"), n.ident);
    n.realName = readText(s, keyOf(id, "RealName"), n.realName);
    n.serverPassword = readPassword(s, keyOf(id, "ServerPassword"));
    n.saslAccount = readText(s, keyOf(id, "SaslAccount"), {});
    n.saslPassword = readPassword(s, keyOf(id, "SaslPassword"));
    n.saslRequired = readStoredBool(s, keyOf(id, "SaslRequire"), n.saslRequired);
    n.tlsCert = readStoredString(s, keyOf(id, "TlsCert"), QString());
    n.encoding = text::encodingNamed(readText(s, keyOf(id, "Encoding"), {})).value_or(n.encoding);
    for (const std::string& item : readItems(s, id, "Join")) {
        const std::string_view channel = text::word(item, 1);
        if (!channel.empty())
            n.autoJoin.push_back({std::string(channel), std::string(text::word(item, 2))});
    }
    n.commands = readItems(s, id, "Command");
    n.connectAtStart = readStoredBool(s, keyOf(id, "AutoConnect"), n.connectAtStart);
    n.reconnect = readStoredBool(s, keyOf(id, "Reconnect"), n.reconnect);
    return n;
}

void writeNetwork(QSettings& s, const NetworkConfig& n)
{
    const QString& id = n.id;
    s.remove(kRoot + QLatin1Char('/') + id);
    s.setValue(keyOf(id, "Name"), text::toQString(n.name));
    for (std::size_t i = 0; i < n.servers.size(); ++i)
        s.setValue(itemKey(id, "Server", i + 1), text::toQString(serverText(n.servers[i])));
    s.setValue(keyOf(id, "Nick"), text::toQString(n.nick));
    s.setValue(keyOf(id, "AltNick"), text::toQString(n.altNick));
    s.setValue(keyOf(id, "Ident"), text::toQString(n.ident));
    s.setValue(keyOf(id, "RealName"), text::toQString(n.realName));
    s.setValue(keyOf(id, "ServerPassword"), passwordText(n.serverPassword));
    s.setValue(keyOf(id, "SaslAccount"), text::toQString(n.saslAccount));
    s.setValue(keyOf(id, "SaslPassword"), passwordText(n.saslPassword));
    s.setValue(keyOf(id, "SaslRequire"), boolText(n.saslRequired));
    s.setValue(keyOf(id, "TlsCert"), n.tlsCert);
    s.setValue(keyOf(id, "Encoding"), QString::fromLatin1(text::encodingName(n.encoding)));
    for (std::size_t i = 0; i < n.autoJoin.size(); ++i) {
        const AutoJoinChannel& c = n.autoJoin[i];
        s.setValue(itemKey(id, "Join", i + 1), text::toQString(c.key.empty() ? c.channel : c.channel + " " + c.key));
    }
    for (std::size_t i = 0; i < n.commands.size(); ++i)
        s.setValue(itemKey(id, "Command", i + 1), text::toQString(n.commands[i]));
    s.setValue(keyOf(id, "AutoConnect"), boolText(n.connectAtStart));
    s.setValue(keyOf(id, "Reconnect"), boolText(n.reconnect));
}

// The single connection of an older profile (or of a fresh one: the home network), read as the main window read
// it before the network list.
NetworkConfig migrateFlatKeys(const QSettings& s)
{
    NetworkConfig n;
    n.id = QStringLiteral("1");
    const int port = readStoredInt(s, QStringLiteral("Port"), 6667);
    const bool tls = readStoredBool(s, QStringLiteral("TLS"), false);
    const int index = readStoredInt(s, QStringLiteral("Server"), 0);
    const std::string host = readStoredHost(s);
    const bool builtIn = index >= 0 && index < kServerCount;
    if (builtIn || host.empty()) {
        // The home network's servers are one network: all of them, the chosen one first. A typed host left empty
        // connected nowhere; the home network is the better start.
        const int first = builtIn ? index : 0;
        n.name = "Dawnhall";
        n.servers.push_back({IndToServer(first), port, tls});
        for (int i = 0; i < kServerCount; ++i)
            if (i != first)
                n.servers.push_back({IndToServer(i), port, tls});
    } else {
        n.name = host;
        n.servers.push_back({host, port, tls});
    }
    n.nick = readText(s, QStringLiteral("Nick"), n.nick);
    n.realName = readText(s, QStringLiteral("RName"), n.realName);
    n.ident = readText(s, QStringLiteral("Id"), n.ident);
    n.serverPassword = readPassword(s, QStringLiteral("ps"));
    n.saslAccount = readText(s, QStringLiteral("SaslAccount"), {});
    n.saslPassword = readPassword(s, QStringLiteral("SaslPass"));
    n.saslRequired = readStoredBool(s, QStringLiteral("SaslRequire"), false);
    n.tlsCert = readStoredString(s, QStringLiteral("TlsCert"), QString());
    n.encoding = readStoredEncoding(s);
    // The home channel is joined until the user says otherwise; another network never heard of it.
    n.autoJoin = parseJoinList(readText(s, QStringLiteral("AJoin"), builtIn || host.empty() ? "#Dawnhall" : ""));
    n.connectAtStart = readStoredBool(s, QStringLiteral("AutoConnect"), false);
    n.reconnect = readStoredBool(s, QStringLiteral("Reconnect"), true);
    return n;
}

// The first network as the keys older versions read, each as TForm3 writes it.
void writeFlatKeys(QSettings& s, const NetworkConfig& n)
{
    if (!n.servers.empty()) {
        const ServerAddress& server = n.servers.front();
        const int index = builtInIndex(server.host);
        s.setValue(QStringLiteral("Server"), QString::number(index));
        if (index >= 0)
            s.remove(QStringLiteral("Host"));
        else
            s.setValue(QStringLiteral("Host"), text::toQString(server.host));
        s.setValue(QStringLiteral("Port"), QString::number(server.port));
        s.setValue(QStringLiteral("TLS"), boolText(server.tls));
    }
    s.setValue(QStringLiteral("Nick"), text::toQString(n.nick));
    s.setValue(QStringLiteral("RName"), text::toQString(n.realName));
    s.setValue(QStringLiteral("Id"), text::toQString(n.ident));
    s.setValue(QStringLiteral("AJoin"), text::toQString(joinListText(n.autoJoin)));
    s.setValue(QStringLiteral("ps"), passwordText(n.serverPassword));
    s.setValue(QStringLiteral("AutoConnect"), boolText(n.connectAtStart));
    s.setValue(QStringLiteral("Reconnect"), boolText(n.reconnect));
    s.setValue(QStringLiteral("SaslAccount"), text::toQString(n.saslAccount));
    s.setValue(QStringLiteral("SaslPass"), passwordText(n.saslPassword));
    s.setValue(QStringLiteral("SaslRequire"), boolText(n.saslRequired));
    s.setValue(QStringLiteral("Encoding"), QString::fromLatin1(text::encodingName(n.encoding)));
    if (n.tlsCert.trimmed().isEmpty())
        s.remove(QStringLiteral("TlsCert"));
    else
        s.setValue(QStringLiteral("TlsCert"), n.tlsCert.trimmed());
}

std::vector<std::string_view> splitCommas(std::string_view s)
{
    std::vector<std::string_view> parts;
    if (s.empty())
        return parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = s.find(',', start);
        parts.push_back(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

} // namespace

std::vector<AutoJoinChannel> parseJoinList(std::string_view joinText)
{
    const std::vector<std::string_view> names = splitCommas(text::word(joinText, 1));
    const std::vector<std::string_view> keys = splitCommas(text::word(joinText, 2));
    std::vector<AutoJoinChannel> channels;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            channels.push_back({std::string(names[i]), i < keys.size() ? std::string(keys[i]) : std::string()});
    return channels;
}

std::string joinListText(const std::vector<AutoJoinChannel>& channels)
{
    std::string names;
    std::string keys;
    for (const AutoJoinChannel& c : channels)
        if (!c.key.empty()) {
            names += (names.empty() ? "" : ",") + c.channel;
            keys += (keys.empty() ? "" : ",") + c.key;
        }
    for (const AutoJoinChannel& c : channels)
        if (c.key.empty())
            names += (names.empty() ? "" : ",") + c.channel;
    return keys.empty() ? names : names + " " + keys;
}

std::vector<NetworkConfig> loadNetworks(QSettings& store)
{
    if (!store.contains(kOrder))
        return {migrateFlatKeys(store)};
    store.beginGroup(kRoot);
    const QStringList groups = store.childGroups();
    store.endGroup();
    std::vector<NetworkConfig> networks;
    const QStringList order = readStoredString(store, kOrder, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : order) {
        const QString id = entry.trimmed();
        const bool seen = std::any_of(networks.begin(), networks.end(), [&](const auto& n) { return n.id == id; });
        if (!seen && groups.contains(id))
            networks.push_back(readNetwork(store, id));
    }
    return networks;
}

void takeFlatKeysIntoFirstNetwork(QSettings& store)
{
    std::vector<NetworkConfig> networks = loadNetworks(store);
    if (!store.contains(kOrder) || networks.empty())
        return;
    const NetworkConfig keys = migrateFlatKeys(store);
    NetworkConfig& first = networks.front();
    const bool sameServer = !first.servers.empty() && !keys.servers.empty() &&
                            text::sameText(first.servers.front().host, keys.servers.front().host);
    if (sameServer) {
        first.servers.front().port = keys.servers.front().port;
        first.servers.front().tls = keys.servers.front().tls;
    } else {
        first.servers = keys.servers;
    }
    first.nick = keys.nick;
    first.realName = keys.realName;
    first.ident = keys.ident;
    first.serverPassword = keys.serverPassword;
    first.saslAccount = keys.saslAccount;
    first.saslPassword = keys.saslPassword;
    first.saslRequired = keys.saslRequired;
    first.tlsCert = keys.tlsCert;
    first.encoding = keys.encoding;
    first.autoJoin = keys.autoJoin;
    first.connectAtStart = keys.connectAtStart;
    first.reconnect = keys.reconnect;
    saveNetworks(store, networks);
}

void saveNetworks(QSettings& store, const std::vector<NetworkConfig>& networks)
{
    std::vector<NetworkConfig> kept = networks;
    for (NetworkConfig& n : kept)
        if (n.id.isEmpty())
            n.id = newNetworkId(kept);
    store.beginGroup(kRoot);
    const QStringList groups = store.childGroups();
    store.endGroup();
    for (const QString& group : groups)
        if (std::none_of(kept.begin(), kept.end(), [&](const auto& n) { return n.id == group; }))
            store.remove(kRoot + QLatin1Char('/') + group);
    QStringList order;
    for (const NetworkConfig& n : kept) {
        writeNetwork(store, n);
        order << n.id;
    }
    store.setValue(kOrder, order.join(QLatin1Char(',')));
    if (!kept.empty())
        writeFlatKeys(store, kept.front());
    // The networks' passwords are in it.
    keepStoreToOwner(store);
}

QString newNetworkId(const std::vector<NetworkConfig>& networks)
{
    int highest = 0;
    for (const NetworkConfig& n : networks)
        highest = std::max(highest, n.id.toInt());
    return QString::number(highest + 1);
}

NetworkConfig* findNetworkFor(std::vector<NetworkConfig>& networks, std::string_view host, int port)
{
    for (NetworkConfig& n : networks)
        for (const ServerAddress& server : n.servers)
            if (text::sameText(server.host, host) && (port <= 0 || server.port == port))
                return &n;
    return nullptr;
}

NetworkConfig networkFromUrl(const text::IrcUrl& url, const NetworkConfig& identityFrom)
{
    NetworkConfig n;
    n.name = url.host;
    n.servers.push_back({url.host, url.port, url.tls});
    n.nick = identityFrom.nick;
    n.altNick = identityFrom.altNick;
    n.ident = identityFrom.ident;
    n.realName = identityFrom.realName;
    for (const auto& [channel, key] : url.channels)
        n.autoJoin.push_back({channel, key});
    return n;
}

} // namespace morva
