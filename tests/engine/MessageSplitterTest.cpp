// Cutting long messages: where the cuts fall, in UTF-8 and Windows-1251 wire bytes, around formatting codes.
#include "engine/MessageSplitter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace morva;

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase
{
    const char* name;
    std::string text;
    std::size_t room;
    text::WireEncoding encoding;
    Pieces pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr auto kUtf8 = text::WireEncoding::Utf8;
constexpr auto kCp1251 = text::WireEncoding::Cp1251;

// clang-format off
const SplitCase kSplits[] = {
    {"Fits",              "hello there",              20, kUtf8,   {"hello there"}},
    {"ExactlyFits",       "0123456789",               10, kUtf8,   {"0123456789"}},
    {"Empty",             "",                         10, kUtf8,   {}},
    {"LatinAtBlank",      "aaaa bbbb cccc",           10, kUtf8,   {"aaaa bbbb", "cccc"}},
    {"BlankRightAtCut",   "aaaa bbbb",                 4, kUtf8,   {"aaaa", "bbbb"}},
    {"OnlyOneBlankGoes",  "aaa  bbb",                  4, kUtf8,   {"aaa ", "bbb"}},
    {"WordLongerThanRoom","a verylongword b",          5, kUtf8,   {"a", "veryl", "ongwo", "rd b"}},
    // Two bytes a letter in UTF-8, one in Windows-1251: the same text cuts elsewhere.
    {"CyrillicUtf8",      "Привет, мир!",             10, kUtf8,   {"Приве", "т,", "мир!"}},
    {"CyrillicCp1251",    "Привет, мир!",             10, kCp1251, {"Привет,", "мир!"}},
    {"CyrillicNoBlank",   "приветмир",                 7, kUtf8,   {"при", "вет", "мир"}},
    {"CyrillicNoBlank1251","приветмир",                7, kCp1251, {"приветм", "ир"}},
    {"FourByteCharacter", "ab😀cd",                    4, kUtf8,   {"ab", "😀", "cd"}},
    // A colour code with both its colours stays whole: the cut falls before it.
    {"ColourAtCut",       "abcd\x03" "12,04xy",        6, kUtf8,   {"abcd", "\x03" "12,04", "xy"}},
    {"ColourAfterBlank",  "abc \x03" "4red text",      8, kUtf8,   {"abc", "\x03" "4red", "\x03" "04text"}},
    {"ColourCommaIsText", "ab\x03" "4,x",              4, kUtf8,   {"ab\x03" "4", ",x"}},
    {"HexColour",         "ab\x04" "ff0000xy",         9, kUtf8,   {"ab\x04" "ff0000", "xy"}},
    {"OneByteCodes",      "\x02" "ab\x02\x1f" "cd\x0f",4, kUtf8,   {"\x02" "ab\x02", "\x1f" "cd\x0f"}},
    // The formatting in force at a cut starts the next piece, a colour with two digits so that the text's own
    // digits stay text; what a plain code ended is not carried.
    {"BoldCarried",       "\x02" "bold text here",     10, kUtf8,   {"\x02" "bold text", "\x02" "here"}},
    {"ColourBeforeDigits","\x03" "4ab 12",              6, kUtf8,   {"\x03" "4ab", "\x03" "0412"}},
    {"ColourBeforeComma", "\x03" "4abcdefghij ,5",     14, kUtf8,   {"\x03" "4abcdefghij", "\x03" "04,99,5"}},
    {"BackgroundCarried", "\x03" "4,12abc defgh",      12, kUtf8,   {"\x03" "4,12abc", "\x03" "04,12defgh"}},
    {"EveryToggle",       "\x02\x1d\x1e\x1f\x16" "abcdefgh ij", 14, kUtf8, {"\x02\x1d\x1e\x1f\x16" "abcdefgh", "\x02\x1d\x1e\x1f\x16" "ij"}},
    {"PlainEndsCarry",    "\x02" "ab\x0f cd",           4, kUtf8,   {"\x02" "ab\x0f", "cd"}},
    {"ToggledOffNotCarried", "\x02" "a\x02" "b cd",     4, kUtf8,   {"\x02" "a\x02" "b", "cd"}},
    {"HexColourCarried",  "\x04" "ff0000ab cdefg",     14, kUtf8,   {"\x04" "ff0000ab", "\x04" "ff0000cdefg"}},
};
// clang-format on

class SplitTable : public ::testing::TestWithParam<SplitCase>
{};

// The characters a text shows: without its formatting codes and blanks.
std::string visible(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = MessageSplitter::unitEnd(text, i);
        if (static_cast<unsigned char>(text[i]) >= 0x20 && text[i] != ' ')
            out.append(text.substr(i, end - i));
        i = end;
    }
    return out;
}

TEST_P(SplitTable, CutsWhereItMay)
{
    const SplitCase& c = GetParam();
    // The cutting rules, shown on small rooms.
    const Pieces pieces = MessageSplitter::split(c.text, c.room, c.encoding, 1);
    EXPECT_EQ(pieces, c.pieces);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_LE(text::wireLength(p, c.encoding), c.room) << p;
        EXPECT_TRUE(text::isValidUtf8(p)) << p;
        joined += p;
    }
    // No visible character is lost but the blanks at the cuts.
    EXPECT_EQ(visible(joined), visible(c.text));
}

INSTANTIATE_TEST_SUITE_P(Split, SplitTable, ::testing::ValuesIn(kSplits),
                         [](const auto& info) { return std::string(info.param.name); });

// A room that a long prefix leaves tiny (or none) still gives pieces of many whole characters each: never a line a
// character.
TEST(MessageSplitter, TinyRoomStillMakesPiecesOfWholeCharacters)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "ж";
    for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(room);
        const Pieces pieces = MessageSplitter::split(text, room, kUtf8);
        ASSERT_EQ(pieces.size(), 4u); // 200 bytes, 32 letters a piece
        for (const std::string& p : pieces) {
            EXPECT_TRUE(text::isValidUtf8(p));
            EXPECT_LE(p.size(), MessageSplitter::kMinRoom);
        }
    }
}

// A last character wider than the room goes alone, and nothing past the text is read to decide it (the text here is
// exactly its bytes on the heap, so that a read past it is caught by the address sanitizer).
TEST(MessageSplitter, WideLastCharacterIsReadWithinTheText)
{
    const std::string_view source = "ab\xF0\x9F\x98\x80";
    const auto bytes = std::make_unique<char[]>(source.size());
    std::copy(source.begin(), source.end(), bytes.get());
    EXPECT_EQ(MessageSplitter::split(std::string_view(bytes.get(), source.size()), 2, kUtf8, 1),
              (Pieces{"ab", "\xF0\x9F\x98\x80"}));
}

TEST(MessageSplitter, RoomIsWhatTheRelayedLineLeaves)
{
    // ":me!~ident@<63> PRIVMSG #chan :" and CR LF take 92 bytes.
    EXPECT_EQ(MessageSplitter::room(2, 6, MessageSplitter::kUnknownHostLength, "PRIVMSG", 5), 420u);
    EXPECT_EQ(MessageSplitter::room(2, 6, 9, "NOTICE", 3), 512u - 35u);
    EXPECT_EQ(MessageSplitter::room(400, 100, 63, "PRIVMSG", 5), 0u);
}

} // namespace
