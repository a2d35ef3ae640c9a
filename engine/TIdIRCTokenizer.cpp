// Splitting a received line into tokens.
#include "engine/TIdIRCTokenizer.h"

namespace morva {
namespace {

// At most kMaxContent characters, never ending inside one: the wire's bytes for a line that came in the 8-bit code
// page, and never fewer than them for UTF-8.
std::string_view capContent(std::string_view w)
{
    if (w.size() <= TIdIRCTokens::kMaxContent)
        return w;
    std::size_t i = 0;
    for (std::size_t chars = 0; i < w.size() && chars < TIdIRCTokens::kMaxContent; ++chars) {
        const unsigned char b = static_cast<unsigned char>(w[i]);
        std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        ++i;
        // Continuation bytes belong to the character; a short or broken sequence ends where they stop.
        while (--len > 0 && i < w.size() && (static_cast<unsigned char>(w[i]) & 0xC0) == 0x80)
            ++i;
    }
    return w.substr(0, i);
}

} // namespace

void tokenizeLine(std::string_view line, TIdIRCTokens& t)
{
    t = TIdIRCTokens{};
    std::string_view w = line;
    if (!w.empty() && w.front() == ':') {
        const std::size_t p = w.find(' ');
        if (p != std::string_view::npos) {
            t.token[0] = w.substr(1, p - 1);
            w = capContent(w.substr(p + 1));
        }
        const std::string_view prefix = t.token[0];
        const std::size_t bang = prefix.find('!');
        if (bang != std::string_view::npos) {
            t.senderNick = prefix.substr(0, bang);
            t.senderAddress = prefix.substr(bang + 1);
        } else {
            t.senderAddress = prefix;
        }
    }
    const std::size_t b = w.find(' ');
    if (b != std::string_view::npos) {
        t.command = w.substr(0, b);
        w = capContent(w.substr(b + 1));
    }
    t.token[1] = t.command;
    t.content = w;
    for (int i = 2; i < TIdIRCTokens::kCount && !w.empty(); ++i) {
        if (w.front() == ':') {
            t.token[i] = w.substr(1);
            break;
        }
        const std::size_t s = w.find(' ');
        if (s == std::string_view::npos) {
            t.token[i] = w;
            break;
        }
        t.token[i] = w.substr(0, s);
        w = w.substr(s + 1);
    }
}

std::string_view paramAt(std::string_view w, int n)
{
    for (int i = 0; !w.empty(); ++i) {
        if (w.front() == ':')
            return i == n ? w.substr(1) : std::string_view{};
        const std::size_t s = w.find(' ');
        if (i == n)
            return w.substr(0, s);
        if (s == std::string_view::npos)
            break;
        w.remove_prefix(s + 1);
    }
    return {};
}

} // namespace morva
