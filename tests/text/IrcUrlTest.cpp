// irc:// and ircs:// links: the server, the channels and keys, the nick, and what is refused.
#include "text/IrcUrl.h"

#include <ostream>

#include <gtest/gtest.h>

namespace morva::text {
namespace {

using Channels = std::vector<std::pair<std::string, std::string>>;

struct Case
{
    const char* name;
    const char* url;
    bool valid;
    const char* host = "";
    int port = 0;
    bool tls = false;
    bool portGiven = false;
    Channels channels = {};
    const char* nick = "";
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.url;
}

class IrcUrlTest : public ::testing::TestWithParam<Case>
{};

TEST_P(IrcUrlTest, Parses)
{
    const Case& c = GetParam();
    const std::optional<IrcUrl> url = parseIrcUrl(c.url);
    ASSERT_EQ(url.has_value(), c.valid) << c.url;
    if (!url)
        return;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->tls, c.tls);
    EXPECT_EQ(url->portGiven, c.portGiven);
    EXPECT_EQ(url->channels, c.channels);
    EXPECT_EQ(url->nickTarget, c.nick);
}

// clang-format off
const Case kCases[] = {
    {"BareHost",          "irc://irc.dawnhall.net",               true, "irc.dawnhall.net", 6667, false, false},
    {"TrailingSlash",     "irc://irc.dawnhall.net/",              true, "irc.dawnhall.net", 6667, false, false},
    {"SchemeAnyCase",     "IRC://Irc.Example.org/x",              true, "Irc.Example.org",  6667, false, false, {{"#x", ""}}},
    {"TlsDefaultPort",    "ircs://irc.libera.chat/#morva",        true, "irc.libera.chat",  6697, true,  false, {{"#morva", ""}}},
    {"TlsOwnPort",        "ircs://h.net:7000/#a",                 true, "h.net",            7000, true,  true,  {{"#a", ""}}},
    {"PlainOwnPort",      "irc://h.net:6697",                     true, "h.net",            6697, false, true},
    {"EscapedHash",       "irc://h.net/%23Dawnhall",              true, "h.net",            6667, false, false, {{"#Dawnhall", ""}}},
    {"NoPrefixGetsHash",  "irc://h.net/Dawnhall",                 true, "h.net",            6667, false, false, {{"#Dawnhall", ""}}},
    {"Ampersand",         "irc://h.net/%26local",                 true, "h.net",            6667, false, false, {{"&local", ""}}},
    {"ChannelKey",        "irc://h.net/%23secret,pa55",           true, "h.net",            6667, false, false, {{"#secret", "pa55"}}},
    {"NeedKeyFlag",       "irc://h.net/secret,needkey",           true, "h.net",            6667, false, false, {{"#secret", ""}}},
    {"KeyAndFlag",        "irc://h.net/secret,needkey,k3y",       true, "h.net",            6667, false, false, {{"#secret", "k3y"}}},
    {"TwoChannels",       "irc://h.net/#a,ka,#b",                 true, "h.net",            6667, false, false, {{"#a", "ka"}, {"#b", ""}}},
    {"NickFlag",          "irc://h.net/Vasya,isnick",             true, "h.net",            6667, false, false, {}, "Vasya"},
    {"CyrillicUtf8",      "irc://h.net/%D0%94%D0%BE%D0%BC",       true, "h.net",            6667, false, false, {{"#Дом", ""}}},
    {"Cyrillic1251",      "irc://h.net/%23%C4%EE%EC",             true, "h.net",            6667, false, false, {{"#Дом", ""}}},
    {"QueryIgnored",      "irc://h.net/#a?key=1",                 true, "h.net",            6667, false, false, {{"#a", ""}}},
    {"Ipv6",              "ircs://[::1]:6697/#a",                 true, "::1",              6697, true,  true,  {{"#a", ""}}},
    {"Ipv6NoPort",        "irc://[2001:db8::5]",                  true, "2001:db8::5",      6667, false, false},
    {"OtherScheme",       "http://h.net/#a",                      false},
    {"NoScheme",          "h.net/#a",                             false},
    {"NoHost",            "irc:///#a",                            false},
    {"EmptyPort",         "irc://h.net:/#a",                      false},
    {"PortZero",          "irc://h.net:0",                        false},
    {"PortTooBig",        "irc://h.net:65536",                    false},
    {"PortNotNumber",     "irc://h.net:66a7",                     false},
    {"HostWithBlank",     "irc://h net/#a",                       false},
    {"UserInfo",          "irc://me@h.net/#a",                    false},
    {"BadEscape",         "irc://h.net/%2G",                      false},
    {"CutEscape",         "irc://h.net/%2",                       false},
    {"EscapedBlank",      "irc://h.net/%23a%20b",                 false},
    {"EscapedComma",      "irc://h.net/%23a%2Cb",                 false},
    {"OnlyKey",           "irc://h.net/,key",                     false},
    {"TwoKeys",           "irc://h.net/#a,k1,k2",                 false},
    {"Ipv6Unclosed",      "irc://[::1:6697/",                     false},
    {"Ipv6JunkAfter",     "irc://[::1]x/",                        false},
    {"NickWithHash",      "irc://h.net/%23a,isnick",              false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Links, IrcUrlTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace morva::text
