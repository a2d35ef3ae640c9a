// Positions and character classes in a line's UTF-8 text.
#include "view/LineText.h"

#include <algorithm>

#include <QChar>

namespace morva::view {

namespace {

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

CharClass classAt(std::string_view text, std::size_t pos)
{
    return charClass(charAt(text, pos));
}

} // namespace

std::size_t charStart(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    if (!isContinuation(text[pos]))
        return pos;
    // A sequence is at most four bytes: its lead byte is at most three before pos.
    std::size_t lead = pos;
    while (lead > 0 && pos - lead < 3 && isContinuation(text[lead]))
        --lead;
    if (!isContinuation(text[lead]) && nextChar(text, lead) > pos)
        return lead;
    return pos; // a stray continuation byte, a character of its own
}

std::size_t nextChar(std::string_view text, std::size_t pos)
{
    text::nextCodePoint(text, pos);
    return pos;
}

std::size_t prevChar(std::string_view text, std::size_t pos)
{
    std::size_t lead = pos - 1;
    while (lead > 0 && pos - lead < 4 && isContinuation(text[lead]))
        --lead;
    return nextChar(text, lead) == pos ? lead : pos - 1;
}

int Utf16Positions::index(std::size_t pos)
{
    pos = std::min(pos, m_text.size());
    if (m_ascii)
        return static_cast<int>(pos);
    if (pos < m_byte)
        m_byte = m_unit = 0;
    while (m_byte < pos) {
        std::size_t next = m_byte;
        const char32_t cp = text::nextCodePoint(m_text, next);
        if (next > pos)
            break;
        m_unit += cp >= 0x10000 ? 2 : 1;
        m_byte = next;
    }
    return static_cast<int>(m_unit);
}

std::size_t Utf16Positions::offset(int i) const
{
    const auto units = static_cast<std::size_t>(std::max(0, i));
    return m_ascii ? std::min(units, m_text.size()) : text::byteOffset(m_text, units);
}

CharClass charClass(char32_t cp)
{
    if (cp < 0x80) {
        if (cp <= 0x20 || cp == 0x7F)
            return CharClass::Blank;
        const bool word = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
        return word ? CharClass::Word : CharClass::Other;
    }
    switch (QChar::category(cp)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control: return CharClass::Blank;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector: return CharClass::Word;
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format: return CharClass::Extend;
    default: return CharClass::Other;
    }
}

std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t pos)
{
    // A word is everything between blanks, as it always was: a double click takes a whole address, link or
    // nick!user@host, in any script.
    pos = charStart(text, pos);
    std::size_t at;
    if (pos < text.size() && classAt(text, pos) != CharClass::Blank)
        at = pos;
    else if (pos > 0 && classAt(text, prevChar(text, pos)) != CharClass::Blank)
        at = prevChar(text, pos);
    else
        return {pos, pos < text.size() ? nextChar(text, pos) : pos};
    std::size_t from = at;
    while (from > 0 && classAt(text, prevChar(text, from)) != CharClass::Blank)
        from = prevChar(text, from);
    std::size_t to = nextChar(text, at);
    while (to < text.size() && classAt(text, to) != CharClass::Blank)
        to = nextChar(text, to);
    return {from, to};
}

} // namespace morva::view
