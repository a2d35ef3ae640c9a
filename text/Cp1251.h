// Windows-1251 text: conversion to and from Unicode, and the case rules used for every case-blind comparison.
#pragma once

#include <string>
#include <string_view>

namespace morva::text {

// Unicode code point of a Windows-1251 byte. The one undefined byte, 0x98, maps to U+0098 so that it survives a
// round trip through a widget unchanged.
char32_t toUnicode(unsigned char byte);
// Windows-1251 byte of a code point, or '?' when the code page has none.
unsigned char fromUnicode(char32_t cp);

std::u16string toUtf16(std::string_view cp1251);
std::string fromUtf16(std::u16string_view utf16);
std::string toUtf8(std::string_view cp1251);
std::string fromUtf8(std::string_view utf8);

// Case rules of the code page: Latin, Russian and the other Cyrillic letters (Ё/ё, Ў/ў, Є/є, І/і, Ї/ї, Ґ/ґ, Ђ/ђ,
// Ѓ/ѓ, Ј/ј, Љ/љ, Њ/њ, Ќ/ќ, Ћ/ћ, Џ/џ, Ѕ/ѕ). Every other byte is its own upper and lower case.
unsigned char upperByte(unsigned char c);
unsigned char lowerByte(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Case-blind comparison: <0, 0, >0 like strcmp, comparing the lower-case forms byte by byte.
int compareText(std::string_view a, std::string_view b);
bool sameText(std::string_view a, std::string_view b);
// Case-blind search: position of needle in hay at or after from, or npos.
std::size_t findText(std::string_view hay, std::string_view needle, std::size_t from = 0);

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
// takes []\~ for the upper case of {}|^, "strict-rfc1459" the same without ~ and ^. Letters above 127 fold by the
// code page's rules under every mapping.
enum class CaseMapping : unsigned char
{
    Ascii,
    Rfc1459,
    StrictRfc1459
};
// The mapping a CASEMAPPING value names; Rfc1459 for any value not known.
CaseMapping caseMappingNamed(std::string_view name);
unsigned char foldNickByte(unsigned char c, CaseMapping m);
bool sameNick(std::string_view a, std::string_view b, CaseMapping m);

// Hash and equality of nicks under a server's mapping, read through a pointer so that the mapping may change while
// a container is in use. The hash folds by the widest mapping, so that every pair equal under any mapping hashes
// alike and a change of mapping never needs a rehash.
struct NickHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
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
