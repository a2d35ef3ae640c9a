// The wire's encoding: every received line decoded once, before it is parsed, and every sent line encoded, as the
// server's setting says.
#include "tests/engine/EngineFixture.h"

#include <string>

namespace morva::test {
namespace {

using text::WireEncoding;

class Encoding : public EngineFixture
{
protected:
    // Connects with the encoding and records the messages as the engine hands them out.
    void connectWith(WireEncoding e)
    {
        irc.Encoding = e;
        irc.OnMessage = [this](TIdIRC*, TIdIRCUser* u, TIdIRCChannel* c, const std::string& text) {
            (void)c;
            shown.push_back((u ? u->Nick() : "?") + " " + text);
        };
        connect();
        server.send(":srv 001 me :Welcome\r\n");
        ASSERT_TRUE(host.runUntil([&] { return irc.State() == TIdIRCState::Registered; }));
    }

    // The server sends bytes; the test waits until the engine has handed out a message for them.
    std::string receive(std::string_view bytes)
    {
        shown.clear();
        server.send(std::string(bytes) + "\r\n");
        host.runUntil([&] { return !shown.empty(); });
        return shown.empty() ? std::string("(nothing)") : shown.front();
    }

    // What the engine writes for a call, as bytes on the wire.
    template <typename F> std::string sent(F call, std::string_view end)
    {
        const std::size_t mark = server.received().size();
        call();
        host.runUntil([&] {
            const std::string r = server.received();
            return r.size() > mark && r.ends_with(end);
        });
        return server.received().substr(mark);
    }

    std::vector<std::string> shown;
};

struct Case
{
    const char* name;
    std::string_view wire; // a private message, from a user with a Cyrillic nick for most
    const char* autoShown; // Auto and UTF-8
    const char* cp1251Shown;
};

// clang-format off
const Case kCases[] = {
    {"Utf8Cyrillic",   ":\xD0\x92\xD0\xB0\xD1\x81\xD1\x8F!u@h PRIVMSG me :\xD0\x9F\xD1\x80\xD0\xB8",
                       "Вася При", "Р’Р°СЃСЏ РџСЂРё"},
    {"Cp1251Cyrillic", ":\xC2\xE0\xF1\xFF!u@h PRIVMSG me :\xCF\xF0\xE8",             "Вася При", "Вася При"},
    {"Mixed",          ":\xC2\xE0\xF1\xFF!u@h PRIVMSG me :\xD0\x9F\xCF",            "Вася РџП", "Вася РџП"},
    {"Emoji",          ":bob!u@h PRIVMSG me :\xF0\x9F\x98\x80",                       "bob 😀", "bob рџ\xC2\x98Ђ"},
    {"InvalidSequence",":bob!u@h PRIVMSG me :\xC0\xAF",                               "bob АЇ", "bob АЇ"},
    {"CutInCharacter", ":bob!u@h PRIVMSG me :\xD0\x9F\xD1",                           "bob П\uFFFD", "bob РџС"},
};
// clang-format on

TEST_F(Encoding, EachSettingReadsEveryKindOfLineAndWritesItsOwnBytes)
{
    for (WireEncoding e : {WireEncoding::Auto, WireEncoding::Utf8, WireEncoding::Cp1251}) {
        SCOPED_TRACE(text::encodingName(e));
        irc.CloseConnection();
        const int before = server.connections();
        events.clear();
        if (before > 0) {
            irc.Encoding = e;
            irc.Connect(10);
            ASSERT_TRUE(waitReconnected(before));
            server.send(":srv 001 me :Welcome\r\n");
            ASSERT_TRUE(host.runUntil([&] { return irc.State() == TIdIRCState::Registered; }));
        } else {
            connectWith(e);
        }
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(receive(c.wire), e == WireEncoding::Cp1251 ? c.cp1251Shown : c.autoShown);
        }
        // A reply, a message and a nick change, as bytes.
        const bool eight = e == WireEncoding::Cp1251;
        EXPECT_EQ(sent([&] { irc.SendPrivmsg("#К", "Привет 😀"); }, "\r\n"),
                  eight ? "PRIVMSG #\xCA :\xCF\xF0\xE8\xE2\xE5\xF2 ?\r\n" : "PRIVMSG #К :Привет 😀\r\n");
        EXPECT_EQ(sent([&] { irc.SendNotice("Вася", "Ёж"); }, "\r\n"),
                  eight ? "NOTICE \xC2\xE0\xF1\xFF :\xA8\xE6\r\n" : "NOTICE Вася :Ёж\r\n");
        EXPECT_EQ(sent([&] { irc.SetNick("Ёжик"); }, "\r\n"), eight ? "NICK \xA8\xE6\xE8\xEA\r\n" : "NICK Ёжик\r\n");
        // The automatic CTCP reply goes back in the same encoding.
        irc.Replies.Version = "МОРВА";
        EXPECT_EQ(sent([&] { server.send(":Вася!u@h PRIVMSG me :\x01VERSION\x01\r\n"); }, "\x01\r\n"),
                  eight ? "NOTICE \xD0\x92\xD0\xB0\xD1\x81\xD1\x8F :\x01VERSION \xCC\xCE\xD0\xC2\xC0\x01\r\n"
                        : "NOTICE Вася :\x01VERSION МОРВА\x01\r\n")
            << "a nick that came as UTF-8 reads wrong under Windows-1251, but the reply still goes to its very bytes";
    }
}

TEST_F(Encoding, ServerThatTakesOnlyUtf8GetsUtf8WhateverTheSetting)
{
    connectWith(WireEncoding::Cp1251);
    server.send(":srv 005 me UTF8ONLY NICKLEN=30 :are supported\r\n");
    ASSERT_TRUE(waitEvent("OnNote\tUtf8Only\tWindows-1251")) << dump();
    EXPECT_EQ(irc.WireEncoding(), WireEncoding::Utf8);
    EXPECT_EQ(sent([&] { irc.SendPrivmsg("#a", "Привет"); }, "\r\n"), "PRIVMSG #a :Привет\r\n");
    EXPECT_EQ(receive(":bob!u@h PRIVMSG me :\xD0\x9F\xD1\x80\xD0\xB8"), "bob При");
    // The next connection starts from the setting again.
    reconnect();
    EXPECT_EQ(irc.WireEncoding(), WireEncoding::Cp1251);
}

// NICKLEN counts the wire's bytes: a Cyrillic nick takes two a letter in UTF-8 and one in Windows-1251, and a
// form is never cut inside a letter.
TEST_F(Encoding, NickLengthIsCountedInTheWiresBytes)
{
    struct NickCase
    {
        WireEncoding e;
        std::vector<std::string> tried;
    };
    const NickCase cases[] = {
        {WireEncoding::Auto, {"Ёжи_", "Ёж__", "Ёжи1"}},
        {WireEncoding::Cp1251, {"Ёжик_", "Ёжик__", "Ёжик1"}},
    };
    irc.MaxNickTries = 3;
    for (const NickCase& c : cases) {
        SCOPED_TRACE(text::encodingName(c.e));
        irc.CloseConnection();
        irc.Encoding = c.e;
        irc.SetNick("Ёжик");
        const int before = server.connections();
        irc.Connect(10);
        ASSERT_TRUE(waitReconnected(before));
        irc.InjectLine(":srv 005 * NICKLEN=7 :are supported");
        std::string current = "Ёжик";
        std::string expected;
        for (const std::string& next : c.tried) {
            EXPECT_EQ(
                sent([&] { irc.InjectLine(":srv 433 * " + text::encodeLine(current, c.e) + " :in use"); }, "\r\n"),
                "NICK " + text::encodeLine(next, c.e) + "\r\n");
            EXPECT_LE(irc.WireLength(next), 7u);
            current = next;
        }
    }
}

} // namespace
} // namespace morva::test
