// The pieces of one incoming line that the session's handlers of the raw traffic work on.
#pragma once

#include "engine/TIdIRCTokenizer.h"
#include "ui/main/Session.h"

#include <string>

namespace morva {

// The sender's nick and address (empty for a server) and the content after the command word. The references
// point into the engine's event arguments and live only while the handler runs.
struct Session::RawLine
{
    const std::string& nick;
    const std::string& address;
    const std::string& content;

    // Parameter n of the content (0 the first), read as the engine reads it: a one-word last parameter may come
    // without its ':' ("PRIVMSG #c ok:)").
    std::string_view param(int n) const { return paramAt(content, n); }
};

} // namespace morva
