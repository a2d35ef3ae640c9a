// The Windows-1251 code page and the wire's encodings.
#include "text/Cp1251.h"

#include <gtest/gtest.h>

using namespace morva::text;

TEST(Cp1251, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = cp1251ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_TRUE(fitsCp1251(utf8));
    EXPECT_EQ(utf8ToCp1251(utf8), all);
    EXPECT_EQ(fromUtf16(toUtf16(utf8)), utf8);
}

TEST(Cp1251, CodePoints)
{
    struct Case
    {
        unsigned char byte;
        char32_t cp;
    };
    const Case cases[] = {
        {'A', U'A'},    {0x80, 0x0402}, {0x88, 0x20AC}, {0x98, 0x0098}, {0xA8, 0x0401}, {0xB8, 0x0451},
        {0xA5, 0x0490}, {0xB4, 0x0491}, {0xB9, 0x2116}, {0xC0, 0x0410}, {0xFF, 0x044F}, {0xA0, 0x00A0},
        {0xAA, 0x0404}, {0xBA, 0x0454}, {0xB2, 0x0406}, {0xB3, 0x0456}, {0xAF, 0x0407}, {0xBF, 0x0457},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUnicode(c.byte), c.cp) << int(c.byte);
        EXPECT_EQ(fromUnicode(c.cp), c.byte) << int(c.byte);
    }
    EXPECT_EQ(fromUnicode(0x4E2D), '?'); // a CJK ideograph has no byte
    EXPECT_FALSE(fitsCp1251("Привет 😀"));
    EXPECT_FALSE(fitsCp1251("Қазақ"));
    EXPECT_EQ(utf8ToCp1251("При 😀 ẞ"), "\xCF\xF0\xE8 ? ?");
}

// One received line through each of the wire's encodings, as the engine sees it afterwards.
struct DecodeCase
{
    const char* name;
    std::string_view wire;
    const char* autoText;   // Auto, and UTF-8: a line that is not UTF-8 is read as Windows-1251
    const char* cp1251Text; // Windows-1251
    bool cut = false;       // UTF-8 cut inside its last character: the broken tail reads as U+FFFD
};

// clang-format off
const DecodeCase kDecodeCases[] = {
    {"Ascii",          "PRIVMSG #a :hello",                          "PRIVMSG #a :hello",                "PRIVMSG #a :hello"},
    {"Utf8Cyrillic",   "PRIVMSG #a :\xD0\x9F\xD1\x80\xD0\xB8",       "PRIVMSG #a :При",                  "PRIVMSG #a :РџСЂРё"},
    {"Cp1251Cyrillic", "PRIVMSG #a :\xCF\xF0\xE8\xE2\xE5\xF2",       "PRIVMSG #a :Привет",               "PRIVMSG #a :Привет"},
    // Both in one line: not valid UTF-8, so the whole line is the 8-bit one.
    {"Mixed",          "PRIVMSG #a :\xD0\x9F \xCF!",                 "PRIVMSG #a :Рџ П!",                 "PRIVMSG #a :Рџ П!"},
    {"Emoji",          "PRIVMSG #a :\xF0\x9F\x98\x80!",              "PRIVMSG #a :😀!",                  "PRIVMSG #a :рџ\xC2\x98Ђ!"},
    {"Invalid",        "PRIVMSG #a :\xC0\xAF x",                     "PRIVMSG #a :АЇ x",                 "PRIVMSG #a :АЇ x"},
    // A server cut a UTF-8 line inside its last character: still UTF-8, the broken tail alone replaced.
    {"CutInCharacter", "PRIVMSG #a :\xD0\x9F\xD1",                   "PRIVMSG #a :П\uFFFD",              "PRIVMSG #a :РџС", true},
    {"CutInEmoji",     "PRIVMSG #a :\xF0\x9F\x98\x80\xF0\x9F\x98",    "PRIVMSG #a :😀\uFFFD",             "PRIVMSG #a :рџ\xC2\x98Ђрџ\xC2\x98", true},
    // Without a whole character past ASCII before it, a last byte is a Windows-1251 letter.
    {"Cp1251LastByte", "PRIVMSG #a :ok \xE0",                         "PRIVMSG #a :ok а",                 "PRIVMSG #a :ok а"},
    // A cut sequence that could never have been valid is no UTF-8.
    {"CutOverlong",    "PRIVMSG #a :\xD0\x9F\xE0\x80",                "PRIVMSG #a :РџаЂ",                 "PRIVMSG #a :РџаЂ"},
    {"Surrogate",      "PRIVMSG #a :\xED\xA0\x80",                   "PRIVMSG #a :н\xC2\xA0Ђ",           "PRIVMSG #a :н\xC2\xA0Ђ"},
};
// clang-format on

class WireDecode : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(WireDecode, EachEncodingReadsTheLineAsItShould)
{
    const DecodeCase& c = GetParam();
    std::string scratch;
    EXPECT_EQ(decodeLine(c.wire, WireEncoding::Auto, scratch), c.autoText);
    EXPECT_EQ(decodeLine(c.wire, WireEncoding::Utf8, scratch), c.autoText);
    EXPECT_EQ(decodeLine(c.wire, WireEncoding::Cp1251, scratch), c.cp1251Text);
    // Never a replacement character but for a cut tail: every byte is some character of the code page.
    EXPECT_EQ(std::string_view(decodeLine(c.wire, WireEncoding::Auto, scratch)).find("\xEF\xBF\xBD") !=
                  std::string_view::npos,
              c.cut);
}

INSTANTIATE_TEST_SUITE_P(Lines, WireDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WireEncode, Cp1251KeepsTheOldBytesAndUtf8SendsUtf8)
{
    EXPECT_EQ(encodeLine("PRIVMSG #a :Привет", WireEncoding::Cp1251), "PRIVMSG #a :\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(encodeLine("PRIVMSG #a :😀 Ёж", WireEncoding::Cp1251), "PRIVMSG #a :? \xA8\xE6");
    EXPECT_EQ(encodeLine("PRIVMSG #a :Привет", WireEncoding::Auto), "PRIVMSG #a :Привет");
    EXPECT_EQ(encodeLine("PRIVMSG #a :Привет", WireEncoding::Utf8), "PRIVMSG #a :Привет");
    EXPECT_EQ(wireLength("Ник😀", WireEncoding::Cp1251), 4u);
    EXPECT_EQ(wireLength("Ник😀", WireEncoding::Utf8), 10u);
}

TEST(WireEncode, StoredNames)
{
    for (WireEncoding e : {WireEncoding::Auto, WireEncoding::Utf8, WireEncoding::Cp1251})
        EXPECT_EQ(encodingNamed(encodingName(e)), e);
    EXPECT_EQ(encodingNamed("utf8"), WireEncoding::Utf8);
    EXPECT_EQ(encodingNamed("CP1251"), WireEncoding::Cp1251);
    EXPECT_EQ(encodingNamed("авто"), WireEncoding::Auto);
    EXPECT_EQ(encodingNamed("koi8-r"), std::nullopt);
    EXPECT_EQ(encodingNamed(""), std::nullopt);
}

TEST(TextFiles, ReadInTheirEncodingAndWrittenBackInIt)
{
    struct Case
    {
        const char* name;
        std::string_view bytes;
        const char* text;
        FileEncoding encoding;
    };
    // clang-format off
    const Case cases[] = {
        {"OldWindows1251", "\xEF\xE2~/me \xEF\xF0\xE8\xE2\xE5\xF2\r\n", "пв~/me привет\r\n", FileEncoding::Cp1251},
        {"AsciiOnly",      "hi~/say hi\r\n",                            "hi~/say hi\r\n",     FileEncoding::Cp1251},
        {"Utf8",           "пв~/me привет 😀\r\n",                      "пв~/me привет 😀\r\n", FileEncoding::Utf8},
        {"Utf8WithBom",    "\xEF\xBB\xBF*!*@хост\r\n",                  "*!*@хост\r\n",       FileEncoding::Utf8Bom},
        {"Empty",          "",                                          "",                   FileEncoding::Cp1251},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedFile f = decodeFile(c.bytes);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.encoding, c.encoding);
        EXPECT_EQ(encodeFile(f.text, f.encoding), c.bytes); // unchanged on the way back
    }
    // An old file that now holds a character the code page lacks becomes UTF-8 with a byte-order mark.
    EXPECT_EQ(encodeFile("пв~/me 😀", FileEncoding::Cp1251), "\xEF\xBB\xBFпв~/me 😀");
    EXPECT_EQ(encodeFile("пв~/me ok", FileEncoding::Cp1251), "\xEF\xE2~/me ok");
}
