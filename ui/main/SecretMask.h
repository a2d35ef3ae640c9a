// Passwords typed into commands, masked in what the windows show and the logs keep.
#pragma once

#include <string>
#include <string_view>

namespace morva {

// What replaces a password on screen and in the logs.
inline constexpr std::string_view kMaskedSecret = "********";

// A line sent to the server as the system window shows it: the password of OPER and those of the services' login
// commands ("NS IDENTIFY ...", "NICKSERV GHOST ...", "PRIVMSG NickServ :REGISTER ...") masked, the rest as it was.
std::string maskSentLine(std::string_view line);

// The text of a message to target as its window shows it: a password of a login command to NickServ masked.
std::string maskMessageText(std::string_view target, std::string_view text);

} // namespace morva
