// irc:// and ircs:// links: the server, the channels (with keys) or the nick they point at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::text {

// What a link names. Every text is UTF-8; a channel always carries its prefix ('#' or '&').
struct IrcUrl
{
    std::string host; // an IPv6 address without its brackets
    int port = 6667;
    bool tls = false;
    bool portGiven = false; // the link named a port; otherwise port is the scheme's usual one
    std::vector<std::pair<std::string, std::string>> channels; // channel, key (empty for none)
    std::string nickTarget; // "irc://host/nick,isnick": a private chat instead of a channel

    bool operator==(const IrcUrl&) const = default;
};

// Reads irc://host[:port]/[channel[,key]] and the same with ircs:// (TLS). The port defaults to 6667 for irc and
// 6697 for ircs; the host may be an IPv6 address in brackets. The target is percent-decoded (so %23 stands for
// '#'); a channel without a prefix gets '#'. Further channels may follow, comma-separated, each with its key after
// it; the flags of older links (isnick, needkey, needpass, isserver, ischannel) are understood or skipped. A query
// ("?...") is ignored. Anything that cannot be such a link (another scheme, no host, a bad port, a bad escape,
// blanks or control characters in a name) gives nothing.
std::optional<IrcUrl> parseIrcUrl(std::string_view url);

} // namespace morva::text
