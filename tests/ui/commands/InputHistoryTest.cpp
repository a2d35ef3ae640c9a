// The input line's history: walking with Up and Down, the line kept while walking, the lines kept.
#include "ui/commands/InputHistory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morva {
namespace {

using Strings = std::vector<std::string>;

struct WalkCase
{
    const char* name;
    Strings sent;
    const char* typed; // in the input line when the walk starts
    const char* keys;  // 'U' for Up, 'D' for Down
    Strings shown;     // the input line after each key
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const WalkCase kWalks[] = {
    {"UpShowsNewest",       {"one", "two", "three"}, "draft", "U",     {"three"}},
    {"UpWalksOlder",        {"one", "two", "three"}, "draft", "UUU",   {"three", "two", "one"}},
    {"UpPastOldestStays",   {"one", "two"},          "draft", "UUU",   {"two", "one", "one"}},
    {"DownBringsDraftBack", {"one", "two", "three"}, "draft", "UUDD",  {"three", "two", "three", "draft"}},
    {"DownOutsideWalk",     {"one"},                 "draft", "D",     {"draft"}},
    {"DownPastDraftStays",  {"one"},                 "draft", "UDD",   {"one", "draft", "draft"}},
    {"EmptyDraft",          {"one"},                 "",      "UD",    {"one", ""}},
    {"NothingSent",         {},                      "draft", "UD",    {"draft", "draft"}},
    {"RepeatKeptOnce",      {"a", "a", "b", "a"},    "",      "UUUU",  {"a", "b", "a", "a"}},
    {"WalkAgainAfterDraft", {"one", "two"},          "x",     "UDU",   {"two", "x", "two"}},
};
// clang-format on

class WalkTable : public ::testing::TestWithParam<WalkCase>
{};

TEST_P(WalkTable, ShowsTheLines)
{
    const WalkCase& c = GetParam();
    InputHistory h;
    for (const std::string& line : c.sent)
        h.add(line);
    std::string shown = c.typed;
    Strings after;
    for (const char* k = c.keys; *k; ++k) {
        const auto line = *k == 'U' ? h.older(shown) : h.newer();
        if (line)
            shown = *line;
        after.push_back(shown);
    }
    EXPECT_EQ(after, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Walk, WalkTable, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputHistory, KeepsTheLatestHundred)
{
    InputHistory h;
    for (int i = 0; i < 105; ++i)
        h.add(std::to_string(i));
    ASSERT_EQ(h.lines().size(), InputHistory::kKept);
    EXPECT_EQ(h.lines().front(), "5");
    EXPECT_EQ(h.lines().back(), "104");
}

TEST(InputHistory, SendingOrSwitchingEndsTheWalk)
{
    InputHistory h;
    h.add("one");
    h.add("two");
    ASSERT_EQ(h.older("draft"), "two");
    h.add("three");
    EXPECT_FALSE(h.walking());
    EXPECT_EQ(h.older(""), "three");
    h.endWalk();
    // The kept line went with the walk: Down has nothing to bring back.
    EXPECT_EQ(h.newer(), std::nullopt);
    EXPECT_EQ(h.older("new draft"), "three");
    EXPECT_EQ(h.newer(), "new draft");
}

} // namespace
} // namespace morva
