// Cutting long messages: where the cuts fall, in UTF-8 and Windows-1251 wire bytes, around formatting codes.
#include "engine/MessageSplitter.h"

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
    {"ColourAfterBlank",  "abc \x03" "4red text",      8, kUtf8,   {"abc", "\x03" "4red", "text"}},
    {"ColourCommaIsText", "ab\x03" "4,x",              4, kUtf8,   {"ab\x03" "4", ",x"}},
    {"HexColour",         "ab\x04" "ff0000xy",         9, kUtf8,   {"ab\x04" "ff0000", "xy"}},
    {"OneByteCodes",      "\x02" "ab\x02\x1f" "cd\x0f",4, kUtf8,   {"\x02" "ab\x02", "\x1f" "cd\x0f"}},
};
// clang-format on

class SplitTable : public ::testing::TestWithParam<SplitCase>
{};

TEST_P(SplitTable, CutsWhereItMay)
{
    const SplitCase& c = GetParam();
    const Pieces pieces = MessageSplitter::split(c.text, c.room, c.encoding);
    EXPECT_EQ(pieces, c.pieces);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_LE(text::wireLength(p, c.encoding), c.room) << p;
        EXPECT_TRUE(text::isValidUtf8(p)) << p;
        joined += p;
    }
    // Nothing is lost but the blanks at the cuts.
    std::string blankless = c.text;
    std::erase(blankless, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, blankless);
}

INSTANTIATE_TEST_SUITE_P(Split, SplitTable, ::testing::ValuesIn(kSplits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageSplitter, RoomIsWhatTheRelayedLineLeaves)
{
    // ":me!~ident@<63> PRIVMSG #chan :" and CR LF take 92 bytes.
    EXPECT_EQ(MessageSplitter::room(2, 6, MessageSplitter::kUnknownHostLength, "PRIVMSG", 5), 420u);
    EXPECT_EQ(MessageSplitter::room(2, 6, 9, "NOTICE", 3), 512u - 35u);
    EXPECT_EQ(MessageSplitter::room(400, 100, 63, "PRIVMSG", 5), 0u);
}

} // namespace
