// NetworkConfig: what the user keeps about one network (its servers, the identity used there, the login, what
// happens after registering), as the network list edits it and a session connects with it.
#pragma once

#include "text/Cp1251.h"

#include <string>
#include <vector>

#include <QString>

namespace morva {

// One server of a network; the servers are tried in turn when a connect fails.
struct ServerAddress
{
    std::string host;
    int port = 6667;
    bool tls = false;

    bool operator==(const ServerAddress&) const = default;
};

// A channel joined after registering, with its key (empty for none).
struct AutoJoinChannel
{
    std::string channel;
    std::string key;

    bool operator==(const AutoJoinChannel&) const = default;
};

// Every text is UTF-8. A network is told apart from the others by its id, which never changes (the stored
// group's name); its name is what the user sees and may change.
struct NetworkConfig
{
    QString id;       // "1", "2", ...: the group "Networks/<id>" of the settings
    std::string name; // "Dawnhall"
    std::vector<ServerAddress> servers;
    std::string nick = "NewUser";
    std::string altNick; // tried before the automatic forms (nick_, nick1...) when the nick is taken
    std::string ident = "morva";
    std::string realName = "MORVA USER";
    std::string serverPassword; // PASS (a bouncer's "user/network:password")
    std::string saslAccount;
    std::string saslPassword;
    bool saslRequired = false;
    QString tlsCert; // the client certificate's PEM file, offered when set
    text::WireEncoding encoding = text::WireEncoding::Auto;
    std::vector<AutoJoinChannel> autoJoin;
    std::vector<std::string> commands; // lines typed after registering ("/msg NickServ IDENTIFY ...", "/mode ...")
    bool connectAtStart = false;
    bool reconnect = true;
    // A network the bouncer of network parent offers: it connects through the parent's servers and identity,
    // bound to the bouncer's network bouncerNetId. Never stored; the bouncer lists them at every registration.
    QString bouncerParent;
    std::string bouncerNetId;

    bool operator==(const NetworkConfig&) const = default;
};

} // namespace morva
