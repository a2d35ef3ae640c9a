// The stored networks: reading and writing them, the move from the single connection of older profiles, and the
// network an irc:// link points at.
#pragma once

#include "text/IrcUrl.h"
#include "ui/dialogs/NetworkConfig.h"

#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QSettings;

namespace morva {

// How the networks are kept. Each network is the group "Networks/<id>", every value text:
//   Name, Nick, AltNick, Ident, RealName, SaslAccount, TlsCert   as typed
//   ServerPassword, SaslPassword                                encodeStoredPassword's form
//   SaslRequire, AutoConnect, Reconnect                         "-1" or "0"
//   Encoding                                                    "Auto", "UTF-8" or "Windows-1251"
//   Server1, Server2, ...                                       "<host> <port>" or "<host> <port> tls"
//   Join1, Join2, ...                                           "<channel>" or "<channel> <key>"
//   Command1, Command2, ...                                     one line each
// Numbered items run from 1 up to the first one missing. "Networks/Order" lists the ids in the user's order
// ("3,1,2"); a group it does not name is not read.

// The stored networks in order. A profile with no "Networks/Order" (one written before the network list) gives its
// one connection as the first network, each of its settings kept; nothing is written.
std::vector<NetworkConfig> loadNetworks(QSettings& store);

// Writes the networks in this order, drops the groups of networks no longer there, and writes the first network
// again as the single connection's keys of older versions ("Server"/"Host", "Port", "Nick" ...), so that one of them
// started on this profile still connects where it did. Ends with a sync.
void saveNetworks(QSettings& store, const std::vector<NetworkConfig>& networks);

// The single connection's keys (as "Настройки" writes them) taken into the first stored network, whose name, id,
// alternative nick and commands stay, and the networks saved again. Its list of servers stays while its first
// server is still the one the keys name. Nothing happens while no network list is stored (the keys are read as
// the first network then).
void takeFlatKeysIntoFirstNetwork(QSettings& store);
// An id no network of the list has.
QString newNetworkId(const std::vector<NetworkConfig>& networks);

// The channels of the "AJoin" value of older versions, a JOIN's parameters: "#a,#b key1,key2", the keys in the
// order of the channels they open; and back (channels with keys first, since a key belongs to the channel at its
// place).
std::vector<AutoJoinChannel> parseJoinList(std::string_view joinText);
std::string joinListText(const std::vector<AutoJoinChannel>& channels);

// The first network with a server on host (case-blind), on port when port is above 0; null when none has.
NetworkConfig* findNetworkFor(std::vector<NetworkConfig>& networks, std::string_view host, int port);
// A new network for a link (no id yet): its one server and channels, and the nick, alternative nick, ident and real
// name of identityFrom; nothing of identityFrom's logins.
NetworkConfig networkFromUrl(const text::IrcUrl& url, const NetworkConfig& identityFrom);

} // namespace morva
