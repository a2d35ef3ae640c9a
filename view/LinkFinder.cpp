// Link recognition.
#include "view/LinkFinder.h"

#include "view/LineText.h"

#include <array>

namespace morva {

namespace {

constexpr std::array<std::string_view, 6> kPrefixes = {"http://", "https://", "ftp://", "www.", "mailto:", "irc://"};

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAlnumAscii(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool endsLink(char32_t c)
{
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) // controls, C1 controls, the no-break space
        return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case 0x00AB: // « »
    case 0x00BB:
    case 0x2039: // ‹ ›
    case 0x203A:
    case 0x201C: // “ ” „ ‟
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x1680: // the other blanks
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default:
        // The other blanks, and the pictographs (emoji) that readers put right after a link.
        return (c >= 0x2000 && c <= 0x200B) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF);
    }
}

bool isTrailingPunctuation(char32_t c)
{
    switch (c) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case ')':
    case ']':
    case '}':
    case '\'':
    case 0x2019: // ’
    case 0x2026: // …
    case 0x3001: // 、 。
    case 0x3002:
    case 0xFF01: // full-width ! ) , : ; ?
    case 0xFF09:
    case 0xFF0C:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F: return true;
    default: return false;
    }
}

// Whether link holds more "(" than ")".
bool closesAnOpenParenthesis(std::string_view link)
{
    int open = 0;
    for (char c : link)
        open += c == '(' ? 1 : c == ')' ? -1 : 0;
    return open > 0;
}

std::size_t prefixAt(std::string_view text, std::size_t i)
{
    for (std::string_view p : kPrefixes) {
        if (text.size() - i < p.size())
            continue;
        std::size_t k = 0;
        while (k < p.size() && lowerAscii(text[i + k]) == p[k])
            ++k;
        if (k == p.size())
            return p.size();
    }
    return 0;
}

} // namespace

void findLinks(std::string_view text, std::vector<LinkRange>& links)
{
    links.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        // The prefixes are ASCII, and a byte of a longer character is never ASCII, so the candidates can be
        // looked for byte by byte.
        const char c = lowerAscii(text[i]);
        const bool candidate = (c == 'h' || c == 'f' || c == 'w' || c == 'm' || c == 'i') &&
                               (i == 0 || (!isAlnumAscii(text[i - 1]) && text[i - 1] != '.'));
        const std::size_t prefix = candidate ? prefixAt(text, i) : 0;
        if (prefix == 0) {
            ++i;
            continue;
        }
        // The rest goes by characters, so that a link never ends inside one.
        std::size_t end = i + prefix;
        while (end < text.size() && !endsLink(view::charAt(text, end)))
            end = view::nextChar(text, end);
        while (end > i + prefix) {
            const std::size_t last = view::prevChar(text, end);
            const char32_t cp = view::charAt(text, last);
            if (!isTrailingPunctuation(cp))
                break;
            // A closing parenthesis that closes one opened inside the link is part of it
            // (https://en.wikipedia.org/wiki/Mercury_(planet)).
            if (cp == ')' && closesAnOpenParenthesis(text.substr(i, last - i)))
                break;
            end = last;
        }
        if (end > i + prefix)
            links.push_back(LinkRange{static_cast<int>(i), static_cast<int>(end)});
        i = end > i + prefix ? end : i + prefix;
    }
}

} // namespace morva
