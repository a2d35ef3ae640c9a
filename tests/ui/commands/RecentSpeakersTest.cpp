// Who spoke lately in a channel: the latest first, one entry per nick as the server folds it, a bounded list.
#include "ui/commands/RecentSpeakers.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace morva {
namespace {

using Strings = std::vector<std::string>;

struct SpeakCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> said; // channel, nick, in order
    text::CaseMapping mapping;
    const char* channel; // asked for
    Strings expected;
};

void PrintTo(const SpeakCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const SpeakCase kSpeakCases[] = {
    {"LatestFirst",         {{"#a", "ann"}, {"#a", "bob"}, {"#a", "cid"}}, text::CaseMapping::Rfc1459, "#a", {"cid", "bob", "ann"}},
    {"AgainMovesToFront",   {{"#a", "ann"}, {"#a", "bob"}, {"#a", "ann"}}, text::CaseMapping::Rfc1459, "#a", {"ann", "bob"}},
    {"SameSpeakerTwice",    {{"#a", "ann"}, {"#a", "ann"}},                text::CaseMapping::Rfc1459, "#a", {"ann"}},
    {"NewSpellingKept",     {{"#a", "Ann"}, {"#a", "bob"}, {"#a", "ANN"}}, text::CaseMapping::Rfc1459, "#a", {"ANN", "bob"}},
    {"ServerFoldsBrackets", {{"#a", "[x]"}, {"#a", "bob"}, {"#a", "{X}"}}, text::CaseMapping::Rfc1459, "#a", {"{X}", "bob"}},
    {"AsciiKeepsBrackets",  {{"#a", "[x]"}, {"#a", "{X}"}},                text::CaseMapping::Ascii,   "#a", {"{X}", "[x]"}},
    {"CyrillicCase",        {{"#a", "Олег"}, {"#a", "bob"}, {"#a", "олег"}}, text::CaseMapping::Rfc1459, "#a", {"олег", "bob"}},
    {"ChannelsApart",       {{"#a", "ann"}, {"#b", "bob"}},                text::CaseMapping::Rfc1459, "#a", {"ann"}},
    {"ChannelCaseBlind",    {{"#Ру", "ann"}, {"#рУ", "bob"}},              text::CaseMapping::Rfc1459, "#РУ", {"bob", "ann"}},
    {"NobodySpoke",         {{"#a", "ann"}},                               text::CaseMapping::Rfc1459, "#b", {}},
    {"EmptyNickIgnored",    {{"#a", "ann"}, {"#a", ""}},                   text::CaseMapping::Rfc1459, "#a", {"ann"}},
};
// clang-format on

class SpeakTable : public ::testing::TestWithParam<SpeakCase>
{};

TEST_P(SpeakTable, KeepsTheLatestFirst)
{
    const SpeakCase& c = GetParam();
    RecentSpeakers r;
    for (const auto& [channel, nick] : c.said)
        r.spoke(channel, nick, c.mapping);
    EXPECT_EQ(r.of(c.channel), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Speakers, SpeakTable, ::testing::ValuesIn(kSpeakCases),
                         [](const ::testing::TestParamInfo<SpeakCase>& i) { return std::string(i.param.name); });

// A busy channel keeps the latest kKept speakers: the one who spoke longest ago goes, and one who spoke again
// before the list filled up stays.
TEST(RecentSpeakers, KeepsABoundedList)
{
    RecentSpeakers r;
    r.spoke("#a", "early", text::CaseMapping::Rfc1459);
    r.spoke("#a", "keeper", text::CaseMapping::Rfc1459);
    for (std::size_t i = 0; i + 2 < RecentSpeakers::kKept; ++i)
        r.spoke("#a", "n" + std::to_string(i), text::CaseMapping::Rfc1459);
    r.spoke("#a", "KEEPER", text::CaseMapping::Rfc1459);
    ASSERT_EQ(r.of("#a").size(), RecentSpeakers::kKept);
    r.spoke("#a", "late", text::CaseMapping::Rfc1459);
    const Strings& list = r.of("#a");
    ASSERT_EQ(list.size(), RecentSpeakers::kKept);
    EXPECT_EQ(list[0], "late");
    EXPECT_EQ(list[1], "KEEPER");
    EXPECT_EQ(list.back(), "n0");
    EXPECT_EQ(std::count(list.begin(), list.end(), "early"), 0);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const std::string& n) { return n == "keeper"; }), 0);
}

} // namespace
} // namespace morva
