// What a failure of the engine says to the user: its fixed English messages in the interface's Russian.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace morva {

// The user's words for a message the engine raised or reported (an exception's text, the reason a link ended):
// the engine's own messages in Russian, a socket error by its number, the pieces the TLS layer prefixes to a
// library's text. A text the engine did not make (a server's own reason) comes back unchanged. UTF-8.
std::string failureText(std::string_view engineText);
std::string failureText(const std::exception& e);

} // namespace morva
