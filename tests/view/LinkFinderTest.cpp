// Link recognition in the text of a line.
#include "view/LinkFinder.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

using morva::findLinks;
using morva::LinkRange;

namespace {

// One table row: a test name, the input line, and the links expected in it, in order, as text.
struct Case
{
    const char* name;
    // Inputs may hold multi-byte UTF-8. A control byte written as a hex escape is split from the
    // next literal, because a hex escape would otherwise take in a following hex digit such as the
    // 4.
    std::string_view text;
    // Each expected link is the exact slice of text. An empty list means no range at all may be
    // reported.
    std::vector<std::string_view> links;
};

// clang-format off
const Case kCases[] = {
    {"Http",              "see http://example.org/a?b=1 now",   {"http://example.org/a?b=1"}},
    {"Https",             "https://example.org",                {"https://example.org"}},
    {"Ftp",               "get ftp://files.example/x.zip",      {"ftp://files.example/x.zip"}},
    {"Www",               "at www.example.org.",                {"www.example.org"}},
    {"Mailto",            "mail mailto:a@b.example",            {"mailto:a@b.example"}},
    {"Irc",               "join irc://irc.example/#chan",       {"irc://irc.example/#chan"}},
    {"AnyCase",           "HTTP://EXAMPLE.ORG",                 {"HTTP://EXAMPLE.ORG"}},
    {"TwoLinks",          "http://a.example www.b.example",     {"http://a.example", "www.b.example"}},
    {"TrailingPunctuation", "(http://a.example/x), ok",         {"http://a.example/x"}},
    // A ")" that closes a "(" of the link belongs to it; one more is the sentence's.
    {"ParenthesisInLink", "see http://w.example/Mercury_(planet).", {"http://w.example/Mercury_(planet)"}},
    {"LinkInParentheses", "(see http://w.example/a_(b))",       {"http://w.example/a_(b)"}},
    {"EndsAtAngleBracket", "<http://a.example>",                {"http://a.example"}},
    {"EndsAtControlByte", "http://a.example\x03" "4",           {"http://a.example"}},
    {"PrefixAlone",       "http:// and www.",                   {}},
    {"InsideAWord",       "xhttp://a.example notwww.b.example", {}},
    {"NoPrefix",          "example.org and ftp.example.org",    {}},
    // UTF-8 text: a link ends at a character, never inside one, and the ranges are the bytes of whole characters.
    {"AfterCyrillic",     "смотри http://a.example/x тут",      {"http://a.example/x"}},
    {"CyrillicInPath",    "http://ru.example/путь/файл?q=да.",  {"http://ru.example/путь/файл?q=да"}},
    {"RightAfterCyrillicLetter", "сайтwww.a.example",           {"www.a.example"}},
    {"InGuillemets",      "«http://a.example/x», «www.b.example»", {"http://a.example/x", "www.b.example"}},
    {"InTypographicQuotes", "“http://a.example” „www.b.example“", {"http://a.example", "www.b.example"}},
    {"EndsAtNoBreakSpace", "http://a.example\u00a0далее",      {"http://a.example"}},
    {"EndsAtWideSpace",   "http://a.example\u3000x",           {"http://a.example"}},
    {"EllipsisIsPunctuation", "http://a.example/x…",            {"http://a.example/x"}},
    {"EmojiAfterLink",    "http://a.example 😀 www.b.example😀", {"http://a.example", "www.b.example"}},
};
// clang-format on

class LinkCases : public ::testing::TestWithParam<Case>
{};

// The suite runs each row of the table as its own test.
TEST_P(LinkCases, Found)
{
    const Case& c = GetParam();
    std::vector<LinkRange> ranges;
    findLinks(c.text, ranges);
    std::vector<std::string_view> got;
    for (const LinkRange& r : ranges)
        got.push_back(c.text.substr(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end - r.start)));
    // The whole vectors are compared, so a missing, extra or reordered link fails the test.
    EXPECT_EQ(got, c.links);
}

// Each row's name becomes its test's name, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LinkCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
