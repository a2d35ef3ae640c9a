// Text inside the program: UTF-8 in std::string. Code points, UTF-16 for the widgets, and the case rules of every
// case-blind comparison (nicks, window names, aliases, masks).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace morva::text {

// The code point starting at s[i], and i moved past it. A byte that starts no valid sequence (a stray
// continuation byte, an overlong form, a surrogate, a sequence cut short) counts as one character of its own and
// decodes as U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i);
void appendUtf8(std::string& out, char32_t cp);

bool isAscii(std::string_view s);
bool isValidUtf8(std::string_view s);
// A text that is UTF-8 with at least one character past ASCII, but whose last character was cut short (a server cut
// the line at its length inside a character): the length of the whole part. npos for any other text, valid ones
// included.
std::size_t validUtf8BeforeCut(std::string_view s);
// Characters (code points) in s, each invalid byte counting as one.
std::size_t charCount(std::string_view s);
// The longest prefix of s of at most maxBytes bytes that does not end inside a character.
std::string_view cutAtChar(std::string_view s, std::size_t maxBytes);

// UTF-16 for the widgets. Invalid bytes become U+FFFD; a lone surrogate on the way back becomes U+FFFD too.
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);
// Positions between the two forms of the same text: the UTF-16 index of a byte offset and the byte offset of a
// UTF-16 index. An offset inside a character gives the character's start.
std::size_t utf16Index(std::string_view utf8, std::size_t byteOffset);
std::size_t byteOffset(std::string_view utf8, std::size_t utf16Index);

// Text that arrives as UTF-8 from outside (a certificate's names, a file, a player): valid UTF-8 stays as it is;
// anything else is taken as Windows-1251, which every byte is.
std::string fromUtf8(std::string_view bytes);

// Simple case folding (one character to one character) and upper case of a code point.
char32_t foldCase(char32_t cp);
char32_t upperCase(char32_t cp);
// Upper and lower case of a whole text. upper() maps every spelling of a name to one form (it goes through the
// folding), so it serves as a key of case-blind containers.
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Case-blind comparison: <0, 0, >0 like strcmp, comparing the folded code points.
int compareText(std::string_view a, std::string_view b);
bool sameText(std::string_view a, std::string_view b);
// Case-blind search: byte position of needle in hay at or after from, or npos.
std::size_t findText(std::string_view hay, std::string_view needle, std::size_t from = 0);

// The case-blind search for one needle, prepared once for many texts (a nick looked for in every line of a flood):
// the bytes that can start a match are known in advance, so a text is scanned a byte at a time and compared in
// full only where such a byte stands. Finds what findText finds.
class TextFinder
{
public:
    explicit TextFinder(std::string_view needle = {});
    const std::string& needle() const { return m_needle; }
    std::size_t find(std::string_view hay, std::size_t from = 0) const;

private:
    std::string m_needle;
    std::u32string m_folded;
    // False when the needle starts with an invalid byte, which only the plain search matches as it should.
    bool m_scan = false;
    std::array<bool, 256> m_starts{};
};

// Hash and equality of the case-blind form, for unordered containers keyed by nick or window name.
struct CaseBlindHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};
struct CaseBlindEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return sameText(a, b); }
};

// How a server folds nicks and channel names (its CASEMAPPING): "ascii" folds the letters only, "rfc1459" also
// takes []\~ for the upper case of {}|^, "strict-rfc1459" the same without ~ and ^. Characters above ASCII fold
// by Unicode's simple case folding under every mapping.
enum class CaseMapping : unsigned char
{
    Ascii,
    Rfc1459,
    StrictRfc1459
};
// The mapping a CASEMAPPING value names; Rfc1459 for any value not known.
CaseMapping caseMappingNamed(std::string_view name);
char32_t foldNick(char32_t cp, CaseMapping m);
bool sameNick(std::string_view a, std::string_view b, CaseMapping m);

// Hash and equality of nicks under a server's mapping, read through a pointer so that the mapping may change while
// a container is in use. The hash folds by the widest mapping, so that every pair equal under any mapping hashes
// alike and a change of mapping never needs a rehash.
struct NickHash
{
    using is_transparent = void;
    // Deliberately not noexcept: the standard library then keeps each key's hash in its node, so that growing a
    // table of ten thousand members and walking a bucket never fold a nick again.
    std::size_t operator()(std::string_view s) const;
};
struct NickEqual
{
    using is_transparent = void;
    const CaseMapping* mapping = nullptr; // null: Rfc1459
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        return sameNick(a, b, mapping ? *mapping : CaseMapping::Rfc1459);
    }
};

} // namespace morva::text
