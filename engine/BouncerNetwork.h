// One network of a bouncer that lists its networks, and how its attribute text reads.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace morva {

// A network that a bouncer keeps for the user, as the bouncer last described it. A plain value: the engine hands out
// copies or references valid for the event that carries them; the host keeps what it needs.
struct BouncerNetwork
{
    std::string id;    // the bouncer's id of the network, the one a connection binds to
    std::string name;  // its human-readable name ("name")
    std::string host;  // the server the bouncer connects to ("host")
    std::string state; // "connected", "connecting" or "disconnected" ("state")
    // Every attribute the bouncer gave, the three above included (port, tls, nickname, error, ...).
    std::map<std::string, std::string> attributes;
};

// Applies an attribute text ("name=My\sNet;state=connected", the escaping of message tags) to a network: a key with
// a value sets it, a key without one (or with an empty one) removes it; the named fields follow the map.
void applyBouncerAttributes(BouncerNetwork& network, std::string_view attributes);

} // namespace morva
