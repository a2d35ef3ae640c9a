// Cutting a long message into pieces that fit the relayed line.
#include "engine/MessageSplitter.h"

#include <algorithm>
#include <utility>

namespace morva {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// After i: up to max characters that pass the test.
std::size_t skip(std::string_view text, std::size_t i, std::size_t max, bool (*test)(char))
{
    const std::size_t end = std::min(text.size(), i + max);
    while (i < end && test(text[i]))
        ++i;
    return i;
}

// A colour code's parameters: a foreground of up to width characters, then "," and a background only when the
// background is there ("^C4," followed by text keeps its comma as text).
std::size_t colourEnd(std::string_view text, std::size_t i, std::size_t width, bool (*test)(char))
{
    const std::size_t fg = skip(text, i, width, test);
    if (fg == i)
        return i;
    if (fg + 1 < text.size() && text[fg] == ',' && test(text[fg + 1]))
        return skip(text, fg + 1, width, test);
    return fg;
}

} // namespace

std::size_t MessageSplitter::room(std::size_t nickBytes, std::size_t userBytes, std::size_t hostBytes,
                                  std::string_view command, std::size_t targetBytes)
{
    // ":" nick "!" user "@" host " " command " " target " :" ... CR LF
    const std::size_t taken =
        1 + nickBytes + 1 + userBytes + 1 + hostBytes + 1 + command.size() + 1 + targetBytes + 2 + 2;
    return taken >= kLineLimit ? 0 : kLineLimit - taken;
}

std::size_t MessageSplitter::unitEnd(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x03)
        return colourEnd(text, i + 1, 2, isDigit);
    if (c == 0x04)
        return colourEnd(text, i + 1, 6, isHex);
    std::size_t length = 1;
    if (c >= 0xF0)
        length = 4;
    else if (c >= 0xE0)
        length = 3;
    else if (c >= 0xC0)
        length = 2;
    std::size_t end = i + 1;
    // Only continuation bytes belong to the character; a broken sequence ends where they stop.
    while (end < text.size() && end < i + length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

namespace {

// The formatting in force at some point of a text, as the codes before it left it.
struct Formatting
{
    bool bold = false, italic = false, strike = false, underline = false, reverse = false, mono = false;
    std::string colour; // the colour code in force with its parameters ("\x03" "04,12"), or empty

    void apply(std::string_view unit)
    {
        switch (unit.front()) {
        case 0x02: bold = !bold; break;
        case 0x1D: italic = !italic; break;
        case 0x1E: strike = !strike; break;
        case 0x1F: underline = !underline; break;
        case 0x16: reverse = !reverse; break;
        case 0x11: mono = !mono; break;
        case 0x0F: *this = Formatting{}; break;
        case 0x03: colour = unit.size() > 1 ? colourCode(unit) : std::string(); break;
        // A hex colour is carried only with all six digits of each colour, so that no text is read into it.
        case 0x04: colour = unit.size() == 7 || unit.size() == 14 ? std::string(unit) : std::string(); break;
        default: break;
        }
    }

    // The codes that bring a piece starting afresh to this formatting; next is the text they go in front of.
    std::string codes(std::string_view next) const
    {
        std::string out;
        for (auto [on, code] : {std::pair{bold, '\x02'}, std::pair{italic, '\x1D'}, std::pair{strike, '\x1E'},
                                std::pair{underline, '\x1F'}, std::pair{reverse, '\x16'}, std::pair{mono, '\x11'}})
            if (on)
                out += code;
        if (colour.empty())
            return out;
        // The text's own characters must not read as part of the code: in front of a "," and a digit a colour
        // without a background takes the default one ("99"); a hex colour is then left out.
        const bool mirc = colour.front() == '\x03';
        if (colour.find(',') == std::string::npos && next.size() > 1 && next[0] == ',' &&
            (mirc ? isDigit(next[1]) : isHex(next[1]))) {
            if (mirc)
                out += colour + ",99";
            return out;
        }
        return out + colour;
    }

    // "^C4" and "^C04,2" alike as two digits a colour, so that a digit after it stays text.
    static std::string colourCode(std::string_view unit)
    {
        std::string out = "\x03";
        std::size_t i = 1;
        for (bool first = true;; first = false) {
            const std::size_t start = i;
            while (i < unit.size() && isDigit(unit[i]))
                ++i;
            if (i - start == 1)
                out += '0';
            out.append(unit.substr(start, i - start));
            if (!first || i >= unit.size() || unit[i] != ',')
                break;
            out += ',';
            ++i;
        }
        return out;
    }
};

} // namespace

std::vector<std::string> MessageSplitter::split(std::string_view text, std::size_t room, text::WireEncoding encoding,
                                                std::size_t minRoom)
{
    room = std::max(room, minRoom);
    std::vector<std::string> pieces;
    Formatting formatting;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A piece after a cut starts with the formatting in force there, when that leaves most of the room.
        std::string carry = formatting.codes(text.substr(pos));
        if (carry.size() * 2 > room)
            carry.clear();
        const std::size_t budget = room - carry.size();
        std::size_t used = 0;
        std::size_t i = pos;
        std::size_t lastBlank = std::string_view::npos;
        while (i < text.size()) {
            const std::size_t end = unitEnd(text, i);
            const std::size_t width = text::wireLength(text.substr(i, end - i), encoding);
            if (used + width > budget)
                break;
            if (text[i] == ' ' && i > pos)
                lastBlank = i;
            used += width;
            i = end;
        }
        std::size_t cut = i;
        std::size_t next = i;
        if (i >= text.size()) {
            cut = next = text.size();
        } else if (i == pos) {
            // One unit wider than the whole room still goes, alone: the text always moves on.
            cut = next = unitEnd(text, i);
        } else if (text[i] == ' ') {
            next = i + 1;
        } else if (lastBlank != std::string_view::npos) {
            cut = lastBlank;
            next = lastBlank + 1;
        }
        for (std::size_t u = pos; u < cut; u = unitEnd(text, u))
            formatting.apply(text.substr(u, unitEnd(text, u) - u));
        pieces.push_back(carry + std::string(text.substr(pos, cut - pos)));
        pos = next;
    }
    return pieces;
}

} // namespace morva
