// irc:// and ircs:// links.
#include "text/IrcUrl.h"

#include "text/Unicode.h"

#include <charconv>

namespace morva::text {
namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes behind the escapes, as UTF-8 (a link made by an old Windows-1251 page escapes those bytes); nothing for
// a broken escape or a byte no name may hold (blanks, control characters, the list comma).
std::optional<std::string> decodePart(std::string_view part)
{
    std::string bytes;
    for (std::size_t i = 0; i < part.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(part[i]);
        if (c == '%') {
            if (i + 2 >= part.size())
                return std::nullopt;
            const int hi = hexValue(part[i + 1]);
            const int lo = hexValue(part[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            c = static_cast<unsigned char>(hi * 16 + lo);
            i += 2;
        }
        if (c <= ' ' || c == 0x7F || c == ',')
            return std::nullopt;
        bytes += static_cast<char>(c);
    }
    return fromUtf8(bytes);
}

bool validHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool isFlag(std::string_view word, std::string_view flag)
{
    return word.size() == flag.size() && startsWithNoCase(word, flag);
}

} // namespace

std::optional<IrcUrl> parseIrcUrl(std::string_view url)
{
    IrcUrl out;
    if (startsWithNoCase(url, "ircs://")) {
        out.tls = true;
        out.port = 6697;
        url.remove_prefix(7);
    } else if (startsWithNoCase(url, "irc://")) {
        url.remove_prefix(6);
    } else {
        return std::nullopt;
    }

    const std::size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);

    // The host: an IPv6 address in brackets, or a name.
    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        const std::string_view address = authority.substr(1, close - 1);
        for (char c : address)
            if (hexValue(c) < 0 && c != ':' && c != '.')
                return std::nullopt;
        out.host = std::string(address);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = authority.find(':');
        const std::string_view name = authority.substr(0, colon);
        if (name.empty())
            return std::nullopt;
        for (char c : name)
            if (!validHostChar(c))
                return std::nullopt;
        out.host = std::string(name);
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        int port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() || port < 1 ||
            port > 65535)
            return std::nullopt;
        out.port = port;
        out.portGiven = true;
    }

    // A '#' is a fragment mark to a browser, but links are written "irc://host/#channel" all the same: only a
    // query ends the target.
    path = path.substr(0, path.find('?'));
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty())
        return out;

    std::vector<std::string> words;
    for (std::size_t start = 0;;) {
        const std::size_t comma = path.find(',', start);
        const std::string_view raw = path.substr(start, comma == std::string_view::npos ? path.npos : comma - start);
        if (!raw.empty()) {
            auto decoded = decodePart(raw);
            if (!decoded)
                return std::nullopt;
            words.push_back(std::move(*decoded));
        } else if (start == 0) {
            return std::nullopt; // "irc://host/,key"
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }

    bool isNick = false;
    for (std::size_t i = 1; i < words.size(); ++i)
        isNick = isNick || isFlag(words[i], "isnick");
    if (isNick) {
        if (words[0].front() == '#' || words[0].front() == '&')
            return std::nullopt;
        out.nickTarget = words[0];
        return out;
    }

    const auto asChannel = [](std::string name) {
        return name.front() == '#' || name.front() == '&' ? name : "#" + name;
    };
    out.channels.emplace_back(asChannel(words[0]), std::string());
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (isFlag(w, "needkey") || isFlag(w, "needpass") || isFlag(w, "isserver") || isFlag(w, "ischannel"))
            continue;
        if (w.front() == '#' || w.front() == '&')
            out.channels.emplace_back(w, std::string());
        else if (out.channels.back().second.empty())
            out.channels.back().second = w;
        else
            return std::nullopt; // two keys for one channel
    }
    return out;
}

} // namespace morva::text
