// Cutting a long message into pieces that fit the relayed line.
#include "engine/MessageSplitter.h"

#include <algorithm>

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

std::vector<std::string> MessageSplitter::split(std::string_view text, std::size_t room, text::WireEncoding encoding)
{
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t used = 0;
        std::size_t i = pos;
        std::size_t lastBlank = std::string_view::npos;
        while (i < text.size()) {
            const std::size_t end = unitEnd(text, i);
            const std::size_t width = text::wireLength(text.substr(i, end - i), encoding);
            if (used + width > room)
                break;
            if (text[i] == ' ' && i > pos)
                lastBlank = i;
            used += width;
            i = end;
        }
        if (i >= text.size()) {
            pieces.emplace_back(text.substr(pos));
            break;
        }
        // One unit wider than the whole room still goes, alone: the text always moves on.
        if (i == pos)
            i = unitEnd(text, i);
        std::size_t cut = i;
        std::size_t next = i;
        if (text[i] == ' ') {
            next = i + 1;
        } else if (lastBlank != std::string_view::npos) {
            cut = lastBlank;
            next = lastBlank + 1;
        }
        pieces.emplace_back(text.substr(pos, cut - pos));
        pos = next;
    }
    return pieces;
}

} // namespace morva
