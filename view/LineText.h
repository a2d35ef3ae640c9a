// Positions in a line's UTF-8 text: character boundaries, UTF-16 indices for QTextLayout, and the classes of
// characters that make up words.
#pragma once

#include "text/Unicode.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace morva::view {

// A character is a code point, or a single byte that starts no valid sequence (as text::nextCodePoint reads it).

// The start of the character that holds byte pos; the text's size for a pos at or past its end.
std::size_t charStart(std::string_view text, std::size_t pos);
// The offset just past the character that starts at pos (pos < text.size()).
std::size_t nextChar(std::string_view text, std::size_t pos);
// The start of the character that ends at pos (0 < pos <= text.size(), pos a character boundary).
std::size_t prevChar(std::string_view text, std::size_t pos);
// The code point starting at pos (pos < text.size()).
inline char32_t charAt(std::string_view text, std::size_t pos)
{
    return text::nextCodePoint(text, pos);
}

// Turns byte offsets of one line into the UTF-16 indices of the same line in QTextLayout and back. A line of
// ASCII costs nothing; otherwise offsets asked in increasing order cost one pass over the line in all.
class Utf16Positions
{
public:
    explicit Utf16Positions(std::string_view text) : m_text(text), m_ascii(text::isAscii(text)) {}

    bool ascii() const { return m_ascii; }
    // The UTF-16 index of the character that holds byte pos (of the end for a pos past it).
    int index(std::size_t pos);
    // The byte offset of the character at UTF-16 index i (its start when i falls inside a surrogate pair).
    std::size_t offset(int i) const;

private:
    std::string_view m_text;
    bool m_ascii;
    std::size_t m_byte = 0;
    std::size_t m_unit = 0;
};

// What a character is to word selection. Words are runs of letters, digits and connectors ("_") of any script;
// a run of other visible characters (punctuation, symbols, emoji) is a word of its own kind; blanks separate.
// Combining marks and joiners belong to the character before them.
enum class CharClass : unsigned char
{
    Blank,
    Word,
    Other,
    Extend,
};
CharClass charClass(char32_t cp);

// The word around byte pos, as [first, second) byte offsets: the run holding the character at pos, or the one
// ending just before pos when pos is at a blank or the end; a blank alone when both are blanks.
std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t pos);

} // namespace morva::view
