// Passwords typed into commands, masked in what the windows show and the logs keep.
#include "ui/main/SecretMask.h"

#include "text/Unicode.h"

#include <vector>

namespace morva {
namespace {

// Where each blank-separated word of s begins.
std::vector<std::size_t> wordStarts(std::string_view s)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != ' ' && (i == 0 || s[i - 1] == ' '))
            out.push_back(i);
    return out;
}

// s with its word number index replaced by the mask; the words after it stay unless toEnd.
std::string maskWord(std::string_view s, std::size_t index, bool toEnd)
{
    const std::vector<std::size_t> starts = wordStarts(s);
    if (index >= starts.size())
        return std::string(s);
    const std::size_t from = starts[index];
    const std::size_t end = toEnd ? s.size() : std::min(s.size(), s.find(' ', from));
    std::string out(s.substr(0, from));
    out.append(kMaskedSecret);
    out.append(s.substr(end));
    return out;
}

// A command to NickServ, its words from the command on: IDENTIFY [account] <password>, REGISTER <password>
// [email], GHOST|RECOVER|RELEASE|REGAIN <nick> [password], GROUP <nick> <password>, SET PASSWORD <password>.
std::string maskServiceCommand(std::string_view text)
{
    const std::vector<std::size_t> starts = wordStarts(text);
    if (starts.size() < 2)
        return std::string(text);
    const std::string_view command = text.substr(starts[0], text.find(' ', starts[0]) - starts[0]);
    auto is = [&](std::string_view word) { return text::sameText(command, word); };
    if (is("IDENTIFY") || is("ID") || is("LOGIN"))
        return maskWord(text, starts.size() == 2 ? 1 : 2, true);
    if (is("REGISTER"))
        return maskWord(text, 1, false);
    if (is("GHOST") || is("RECOVER") || is("RELEASE") || is("REGAIN") || is("GROUP"))
        return maskWord(text, 2, true);
    if (is("SET") || is("SASET")) {
        const std::string_view what = text.substr(starts[1], text.find(' ', starts[1]) - starts[1]);
        if (text::sameText(what, "PASSWORD") || text::sameText(what, "PASS"))
            return maskWord(text, 2, true);
    }
    return std::string(text);
}

bool isNickServ(std::string_view target)
{
    // "NickServ" or "NickServ@services.host".
    return text::sameText(target.substr(0, target.find('@')), "NickServ");
}

} // namespace

std::string maskMessageText(std::string_view target, std::string_view text)
{
    return isNickServ(target) ? maskServiceCommand(text) : std::string(text);
}

std::string maskSentLine(std::string_view line)
{
    const std::vector<std::size_t> starts = wordStarts(line);
    if (starts.empty() || starts[0] != 0)
        return std::string(line);
    const std::string_view command = line.substr(0, line.find(' '));
    auto is = [&](std::string_view word) { return text::sameText(command, word); };
    // OPER <name> <password>
    if (is("OPER"))
        return maskWord(line, 2, true);
    // NS <command> ..., NICKSERV <command> ...: the servers' own short ways to the service.
    if ((is("NS") || is("NICKSERV")) && starts.size() > 1)
        return std::string(line.substr(0, starts[1])) + maskServiceCommand(line.substr(starts[1]));
    // PRIVMSG <target> :<text>
    if ((is("PRIVMSG") || is("NOTICE")) && starts.size() > 2) {
        const std::string_view target = line.substr(starts[1], line.find(' ', starts[1]) - starts[1]);
        if (!isNickServ(target))
            return std::string(line);
        std::size_t from = starts[2];
        if (line[from] == ':')
            ++from;
        return std::string(line.substr(0, from)) + maskServiceCommand(line.substr(from));
    }
    return std::string(line);
}

} // namespace morva
