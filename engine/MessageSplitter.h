// Cutting a message too long for one protocol line into pieces that each reach the other side whole.
#pragma once

#include "text/Cp1251.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

// A server relays our PRIVMSG or NOTICE with our full prefix in front of it, and a relayed line longer than 512
// bytes loses its tail on the way. The room a text has is therefore counted on the line as the others receive
// it: ":" nick "!" user "@" host " " command " " target " :" text CR LF, every part in the wire's bytes. Pure
// functions over UTF-8 text; any thread.
class MessageSplitter
{
public:
    static constexpr std::size_t kLineLimit = 512;
    // A host we have not seen ourselves (the server names it only when it relays our own lines): the longest a
    // host name may be.
    static constexpr std::size_t kUnknownHostLength = 63;
    // The bytes left for the text of a relayed line; 0 when the prefix alone fills the line.
    static std::size_t room(std::size_t nickBytes, std::size_t userBytes, std::size_t hostBytes,
                            std::string_view command, std::size_t targetBytes);

    // The least room a piece is given. A prefix that leaves less (a very long target) would have the server cut
    // the relayed line anyway; a message must still not go out a character a line.
    static constexpr std::size_t kMinRoom = 64;

    // text cut into pieces of at most room wire bytes each (room below minRoom counts as minRoom). A cut falls on
    // the last blank that fits, which is dropped; a word longer than a whole piece is cut where it must be. No cut
    // ever falls inside a UTF-8 character or a formatting code (^C and its colours, ^D and its hex colours, the
    // one-byte codes), and a piece after a cut starts with the codes of the formatting in force there (bold,
    // colours ...), so each piece shows as the same part of the whole did. A text that fits comes back as the only
    // piece; an empty text as none.
    static std::vector<std::string> split(std::string_view text, std::size_t room, text::WireEncoding encoding,
                                          std::size_t minRoom = kMinRoom);

    // Where the unit starting at i ends: one UTF-8 character, or one formatting code with its parameters.
    static std::size_t unitEnd(std::string_view text, std::size_t i);
};

} // namespace morva
