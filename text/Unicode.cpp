// UTF-8 and UTF-16 handling and the Unicode case rules.
#include "text/Unicode.h"

#include "text/CaseTables.h"
#include "text/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace morva::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Lengths of a sequence by its first byte: 0 for a byte that cannot start one.
constexpr std::array<unsigned char, 256> makeLengths()
{
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 0x80; ++b)
        t[b] = 1;
    for (int b = 0xC2; b < 0xE0; ++b)
        t[b] = 2;
    for (int b = 0xE0; b < 0xF0; ++b)
        t[b] = 3;
    for (int b = 0xF0; b < 0xF5; ++b)
        t[b] = 4;
    return t;
}
constexpr std::array<unsigned char, 256> kLengths = makeLengths();

// The valid sequence at s[i] as a code point and its length; length 0 when none starts there.
inline char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    len = kLengths[b];
    if (len <= 1 || i + len > s.size()) {
        if (len > 1)
            len = 0;
        return b;
    }
    const unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
    if ((b1 & 0xC0) != 0x80) {
        len = 0;
        return b;
    }
    if (len == 2)
        return (char32_t(b & 0x1F) << 6) | (b1 & 0x3F);
    // Second-byte limits rule out overlong forms, surrogates and code points past U+10FFFF.
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
        (b == 0xF4 && b1 >= 0x90)) {
        len = 0;
        return b;
    }
    const unsigned char b2 = static_cast<unsigned char>(s[i + 2]);
    if ((b2 & 0xC0) != 0x80) {
        len = 0;
        return b;
    }
    if (len == 3)
        return (char32_t(b & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
    const unsigned char b3 = static_cast<unsigned char>(s[i + 3]);
    if ((b3 & 0xC0) != 0x80) {
        len = 0;
        return b;
    }
    return (char32_t(b & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(b2 & 0x3F) << 6) | (b3 & 0x3F);
}

char32_t lookup(const CasePair* table, std::size_t size, char32_t cp)
{
    const CasePair* end = table + size;
    const CasePair* it = std::lower_bound(table, end, cp, [](const CasePair& p, char32_t c) { return p.from < c; });
    return it != end && it->from == cp ? it->to : cp;
}

// The folding of the Cyrillic block and Latin-1, the characters most names above ASCII are made of, without a
// search.
struct QuickFold
{
    std::array<char16_t, 0x500> fold{};
    QuickFold()
    {
        for (char32_t c = 0; c < fold.size(); ++c)
            fold[c] = static_cast<char16_t>(lookup(kFoldTable, kFoldTableSize, c));
    }
};

const QuickFold& quickFold()
{
    static const QuickFold q;
    return q;
}

inline char32_t asciiLower(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// ASCII as each nick case mapping folds it, indexed by the mapping.
constexpr std::array<std::array<unsigned char, 128>, 3> kAsciiNickFold = [] {
    std::array<std::array<unsigned char, 128>, 3> t{};
    for (std::size_t m = 0; m < t.size(); ++m)
        for (unsigned c = 0; c < 128; ++c)
            t[m][c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (std::size_t m :
         {static_cast<std::size_t>(CaseMapping::Rfc1459), static_cast<std::size_t>(CaseMapping::StrictRfc1459)}) {
        t[m]['['] = '{';
        t[m][']'] = '}';
        t[m]['\\'] = '|';
    }
    t[static_cast<std::size_t>(CaseMapping::Rfc1459)]['~'] = '^';
    return t;
}();

inline std::uint64_t fnv(std::uint64_t h, char32_t c)
{
    // FNV-1a, a code point at a time.
    h ^= c;
    return h * 1099511628211ull;
}
constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;

} // namespace

char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    std::size_t len = 0;
    const char32_t cp = decodeAt(s, i, len);
    if (len == 0) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        if (cp >= 0xD800 && cp < 0xE000)
            cp = kReplacement;
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        appendUtf8(out, kReplacement);
    }
}

bool isAscii(std::string_view s)
{
    // Eight bytes at a time: most lines are mostly ASCII.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        decodeAt(s, i, len);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t validUtf8BeforeCut(std::string_view s)
{
    bool multiByte = false;
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        decodeAt(s, i, len);
        if (len > 0) {
            multiByte = true;
            i += len;
            continue;
        }
        // Only a lead byte whose sequence runs into the end, with nothing but its continuation bytes after it.
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (!multiByte || kLengths[b] < 2 || i + kLengths[b] <= s.size())
            return std::string_view::npos;
        for (std::size_t j = i + 1; j < s.size(); ++j)
            if ((static_cast<unsigned char>(s[j]) & 0xC0) != 0x80)
                return std::string_view::npos;
        if (i + 1 < s.size()) {
            const unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
                (b == 0xF4 && b1 >= 0x90))
                return std::string_view::npos;
        }
        return i;
    }
    return std::string_view::npos;
}

std::size_t charCount(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n)
        nextCodePoint(s, i);
    return n;
}

std::string_view cutAtChar(std::string_view s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t next = i;
        nextCodePoint(s, next);
        if (next > maxBytes)
            break;
        end = i = next;
    }
    return s.substr(0, end);
}

std::u16string toUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const char32_t cp = nextCodePoint(s, i);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::size_t utf16Index(std::string_view s, std::size_t byteOffset)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size() && i < byteOffset;) {
        std::size_t next = i;
        const char32_t cp = nextCodePoint(s, next);
        if (next > byteOffset)
            break;
        units += cp >= 0x10000 ? 2 : 1;
        i = next;
    }
    return units;
}

std::size_t byteOffset(std::string_view s, std::size_t utf16Index)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t next = i;
        const char32_t cp = nextCodePoint(s, next);
        const std::size_t width = cp >= 0x10000 ? 2 : 1;
        if (units + width > utf16Index)
            break;
        units += width;
        i = next;
    }
    return i;
}

std::string fromUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return cp1251ToUtf8(bytes);
}

char32_t foldCase(char32_t cp)
{
    if (cp < 0x80)
        return asciiLower(cp);
    if (cp < 0x500)
        return quickFold().fold[cp];
    return lookup(kFoldTable, kFoldTableSize, cp);
}

char32_t upperCase(char32_t cp)
{
    if (cp < 0x80)
        return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    return lookup(kUpperTable, kUpperTableSize, cp);
}

namespace {

// The text with every character mapped; an invalid byte stays as it was.
template <typename Map> std::string mapChars(std::string_view s, Map map)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(map(b)));
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(s, i);
        if (cp == kReplacement && i == start + 1)
            out.push_back(static_cast<char>(b));
        else
            appendUtf8(out, map(cp));
    }
    return out;
}

} // namespace

std::string upper(std::string_view s)
{
    return mapChars(s, [](char32_t c) { return upperCase(foldCase(c)); });
}

std::string lower(std::string_view s)
{
    return mapChars(s, foldCase);
}

namespace {

// The character at s[i], i moved past it. An invalid byte gets a key of its own above every code point, so that
// two different invalid bytes never compare equal.
inline char32_t keyAt(std::string_view s, std::size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t len = 0;
    const char32_t cp = decodeAt(s, i, len);
    if (len == 0) {
        ++i;
        return 0x110000 + b;
    }
    i += len;
    return cp;
}

inline char32_t foldedAt(std::string_view s, std::size_t& i)
{
    const char32_t k = keyAt(s, i);
    return k < 0x110000 ? foldCase(k) : k;
}

inline char32_t nickFoldedAt(std::string_view s, std::size_t& i, CaseMapping m)
{
    const char32_t k = keyAt(s, i);
    return k < 0x110000 ? foldNick(k, m) : k;
}

} // namespace

int compareText(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = foldedAt(a, i);
        const char32_t y = foldedAt(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool sameText(std::string_view a, std::string_view b)
{
    // Equal bytes are the common case and need no folding; unequal sizes may still fold alike (Kelvin sign, "k").
    if (a == b)
        return true;
    return compareText(a, b) == 0;
}

std::size_t findText(std::string_view hay, std::string_view needle, std::size_t from)
{
    for (std::size_t i = from; i <= hay.size();) {
        std::size_t h = i, n = 0;
        bool match = true;
        while (match && n < needle.size())
            match = h < hay.size() && foldedAt(hay, h) == foldedAt(needle, n);
        if (match)
            return i;
        if (i == hay.size())
            break;
        nextCodePoint(hay, i);
    }
    return std::string_view::npos;
}

TextFinder::TextFinder(std::string_view needle) : m_needle(needle)
{
    for (std::size_t i = 0; i < needle.size();)
        m_folded.push_back(foldedAt(needle, i));
    if (m_folded.empty() || m_folded.front() >= 0x110000)
        return;
    m_scan = true;
    // A character matches the first one when it folds to it: the ASCII letters of either case, the first character
    // itself, and every character the folding table maps onto it (the Kelvin sign onto "k", say).
    const char32_t first = m_folded.front();
    for (char32_t b = 0; b < 0x80; ++b)
        if (asciiLower(b) == first)
            m_starts[b] = true;
    const auto markLead = [this](char32_t cp) {
        if (cp < 0x80)
            return;
        std::string bytes;
        appendUtf8(bytes, cp);
        m_starts[static_cast<unsigned char>(bytes[0])] = true;
    };
    markLead(first);
    for (std::size_t k = 0; k < kFoldTableSize; ++k)
        if (kFoldTable[k].to == first)
            markLead(kFoldTable[k].from);
}

std::size_t TextFinder::find(std::string_view hay, std::size_t from) const
{
    if (!m_scan)
        return findText(hay, m_needle, from);
    // A byte that can start a match is ASCII or the first byte of a sequence, never one inside a character, so
    // every place the scan stops at is where a character starts.
    for (std::size_t i = from; i < hay.size(); ++i) {
        if (!m_starts[static_cast<unsigned char>(hay[i])])
            continue;
        std::size_t h = i;
        bool match = true;
        for (std::size_t n = 0; match && n < m_folded.size(); ++n)
            match = h < hay.size() && foldedAt(hay, h) == m_folded[n];
        if (match)
            return i;
    }
    return std::string_view::npos;
}

std::size_t CaseBlindHash::operator()(std::string_view s) const noexcept
{
    std::uint64_t h = kFnvBasis;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            h = fnv(h, asciiLower(b));
            ++i;
        } else {
            h = fnv(h, foldedAt(s, i));
        }
    }
    return static_cast<std::size_t>(h);
}

CaseMapping caseMappingNamed(std::string_view name)
{
    if (name == "ascii")
        return CaseMapping::Ascii;
    if (name == "strict-rfc1459")
        return CaseMapping::StrictRfc1459;
    return CaseMapping::Rfc1459;
}

char32_t foldNick(char32_t c, CaseMapping m)
{
    if (c < 0x80)
        return kAsciiNickFold[static_cast<std::size_t>(m)][c];
    return foldCase(c);
}

bool sameNick(std::string_view a, std::string_view b, CaseMapping m)
{
    if (a == b)
        return true;
    const auto& ascii = kAsciiNickFold[static_cast<std::size_t>(m)];
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[j]);
        if ((x | y) < 0x80) {
            if (ascii[x] != ascii[y])
                return false;
            ++i;
            ++j;
        } else if (nickFoldedAt(a, i, m) != nickFoldedAt(b, j, m)) {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

std::size_t NickHash::operator()(std::string_view s) const
{
    const auto& ascii = kAsciiNickFold[static_cast<std::size_t>(CaseMapping::Rfc1459)];
    std::uint64_t h = kFnvBasis;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            h = fnv(h, ascii[b]);
            ++i;
        } else {
            h = fnv(h, foldedAt(s, i));
        }
    }
    return static_cast<std::size_t>(h);
}

} // namespace morva::text
