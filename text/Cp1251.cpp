// Windows-1251 code page tables and the wire's encodings.
#include "text/Cp1251.h"

#include <array>

namespace morva::text {
namespace {

// clang-format off
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// clang-format on

struct Back
{
    std::array<unsigned char, 0x2200> byte{}; // code point -> byte, 0 where none (except U+0000 itself)

    constexpr Back()
    {
        for (int i = 0; i < 128; ++i)
            byte[i] = static_cast<unsigned char>(i);
        for (int i = 0; i < 128; ++i)
            byte[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

constexpr Back kBack;

} // namespace

char32_t toUnicode(unsigned char byte)
{
    return byte < 0x80 ? char32_t(byte) : char32_t(kHigh[byte - 0x80]);
}

bool inCp1251(char32_t cp)
{
    return cp < 0x80 || (cp < kBack.byte.size() && kBack.byte[cp] != 0);
}

unsigned char fromUnicode(char32_t cp)
{
    return inCp1251(cp) ? kBack.byte[cp] : '?';
}

std::string cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else
            appendUtf8(out, toUnicode(b));
    }
    return out;
}

std::string utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(fromUnicode(nextCodePoint(utf8, i))));
    }
    return out;
}

bool fitsCp1251(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!inCp1251(nextCodePoint(utf8, i)))
            return false;
    }
    return true;
}

const char* encodingName(WireEncoding e)
{
    switch (e) {
    case WireEncoding::Utf8: return "UTF-8";
    case WireEncoding::Cp1251: return "Windows-1251";
    case WireEncoding::Auto: break;
    }
    return "Auto";
}

std::optional<WireEncoding> encodingNamed(std::string_view name)
{
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            n.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    if (n == "auto" || sameText(name, "Авто"))
        return WireEncoding::Auto;
    if (n == "utf8")
        return WireEncoding::Utf8;
    if (n == "windows1251" || n == "cp1251")
        return WireEncoding::Cp1251;
    return std::nullopt;
}

std::string_view decodeLine(std::string_view bytes, WireEncoding e, std::string& scratch)
{
    if (isAscii(bytes))
        return bytes;
    if (e != WireEncoding::Cp1251) {
        if (isValidUtf8(bytes))
            return bytes;
        // A UTF-8 line cut inside its last character is still UTF-8: only the broken tail is lost.
        if (const std::size_t whole = validUtf8BeforeCut(bytes); whole != std::string_view::npos) {
            scratch.assign(bytes.substr(0, whole));
            appendUtf8(scratch, 0xFFFD);
            return scratch;
        }
    }
    scratch = cp1251ToUtf8(bytes);
    return scratch;
}

std::string encodeLine(std::string_view utf8, WireEncoding e)
{
    if (e == WireEncoding::Cp1251 && !isAscii(utf8))
        return utf8ToCp1251(utf8);
    return std::string(utf8);
}

DecodedFile decodeFile(std::string_view bytes)
{
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
        return {fromUtf8(bytes), FileEncoding::Utf8Bom};
    }
    if (isAscii(bytes))
        return {std::string(bytes), FileEncoding::Cp1251};
    if (isValidUtf8(bytes))
        return {std::string(bytes), FileEncoding::Utf8};
    return {cp1251ToUtf8(bytes), FileEncoding::Cp1251};
}

std::string encodeFile(std::string_view utf8, FileEncoding readAs)
{
    switch (readAs) {
    case FileEncoding::Utf8: return std::string(utf8);
    case FileEncoding::Utf8Bom: return "\xEF\xBB\xBF" + std::string(utf8);
    case FileEncoding::Cp1251: break;
    }
    if (fitsCp1251(utf8))
        return utf8ToCp1251(utf8);
    return "\xEF\xBB\xBF" + std::string(utf8);
}

std::size_t wireLength(std::string_view utf8, WireEncoding e)
{
    return e == WireEncoding::Cp1251 ? charCount(utf8) : utf8.size();
}

} // namespace morva::text
