// Tab completion: nicks (speakers first, case-blind by the server's mapping), channels after "#", commands and
// aliases after "/", and the cycle of repeated Tabs.
#include "ui/commands/NickCompleter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morva {
namespace {

using Strings = std::vector<std::string>;

// "|" marks the caret.
struct Marked
{
    std::string line;
    std::size_t caret;
};
Marked unmark(std::string marked)
{
    const std::size_t bar = marked.find('|');
    const std::size_t caret = bar == std::string::npos ? marked.size() : bar;
    if (bar != std::string::npos)
        marked.erase(bar, 1);
    return {marked, caret};
}
std::string mark(const NickCompleter::Result& r)
{
    return r.line.substr(0, r.caret) + "|" + r.line.substr(r.caret);
}

struct CompleteCase
{
    const char* name;
    const char* typed; // with "|" at the caret
    Strings tabs;      // the line after each Tab, "|" at the caret; "-" for no completion (the line stays)
};

void PrintTo(const CompleteCase& c, std::ostream* os)
{
    *os << c.name;
}

CompletionSources sources()
{
    CompletionSources s;
    s.nicks = {"alice", "Alfred", "bob", "Вася", "василий", "me", "mike", "[guard]"};
    s.speakers = {"bob", "Alfred", "stranger"}; // the latest first; one is no longer a member
    s.ownNick = "me";
    s.channels = {"#other", "#chat", "#CHAN"};
    s.commands = {"join", "me", "msg", "query", "quit", "qq"}; // "qq": an alias
    s.mapping = text::CaseMapping::Rfc1459;
    return s;
}

// clang-format off
const CompleteCase kCompletions[] = {
    {"StartAddsColon",      "b|",         {"bob: |"}},
    {"MiddleAddsBlank",     "hi b|",      {"hi bob |"}},
    {"CaretInsideLine",     "b| there",   {"bob:| there"}},
    {"SpeakerFirstThenAbc", "al|",        {"Alfred: |", "alice: |", "Alfred: |"}},
    {"CycleMidLine",        "hi AL|",     {"hi Alfred |", "hi alice |"}},
    {"OwnNickLast",         "m|",         {"mike: |", "me: |", "mike: |"}},
    {"CyrillicCaseBlind",   "ВАС|",       {"василий: |", "Вася: |"}},
    {"CyrillicLowerPrefix", "вася|",      {"Вася: |"}},
    {"Rfc1459Brackets",     "{G|",        {"[guard]: |"}},
    {"NoMatchLeavesLine",   "zed|",       {"-"}},
    {"NothingBeforeCaret",  "hi |",       {"-"}},
    {"FormerSpeakerNotNick","str|",       {"-"}},
    {"Channels",            "join #ch|",  {"join #CHAN |", "join #chat |", "join #CHAN |"}},
    {"ChannelAtStart",      "#o|",        {"#other |"}},
    {"Commands",            "/qu|",       {"/query |", "/quit |"}},
    {"CommandsAndAliases",  "/Q|",        {"/qq |", "/query |", "/quit |"}},
    {"SlashMidLineIsNoCmd", "say /j|",    {"-"}},
};
// clang-format on

class CompleteTable : public ::testing::TestWithParam<CompleteCase>
{};

TEST_P(CompleteTable, CompletesAndCycles)
{
    const CompleteCase& c = GetParam();
    NickCompleter completer;
    Marked now = unmark(c.typed);
    Strings after;
    for (std::size_t i = 0; i < c.tabs.size(); ++i) {
        const auto r = completer.complete(now.line, now.caret, sources());
        if (!r) {
            after.push_back("-");
            continue;
        }
        after.push_back(mark(*r));
        now = {r->line, r->caret};
    }
    EXPECT_EQ(after, c.tabs);
}

INSTANTIATE_TEST_SUITE_P(Complete, CompleteTable, ::testing::ValuesIn(kCompletions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NickCompleter, AnEditedLineStartsAfresh)
{
    NickCompleter completer;
    auto r = completer.complete("al", 2, sources());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->line, "Alfred: ");
    // The user typed on: the next Tab completes the new word instead of cycling.
    r = completer.complete("Alfred: b", 9, sources());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->line, "Alfred: bob ");
}

} // namespace
} // namespace morva
