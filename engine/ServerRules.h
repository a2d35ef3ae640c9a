// What the server announces about itself (its 005 tokens): status prefixes, channel mode kinds, channel types,
// case mapping, nick length and network name.
#pragma once

#include "text/Cp1251.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

// One letter of a mode change, with its parameter when the letter takes one.
struct ModeChange
{
    bool adding = true;
    char letter = '\0';
    bool hasParam = false;
    std::string param;
};

// The rules of the server the engine talks to. Owned by the engine, UI thread only; reset to the defaults at every
// connect and filled from 005 while registering. The defaults are those of a server that announces nothing: the
// five status prefixes ~&@%+ for q, a, o, h, v, the list modes b, e, I, the key k, the limit l, channel types # and
// &, and the rfc1459 case mapping.
class ServerRules
{
public:
    ServerRules() { reset(); }
    void reset();
    // Reads the tokens of one 005 reply: every parameter between the own nick and the trailing text.
    void applyToken(std::string_view token);

    // Status modes by descending rank ("qaohv") and their prefixes in the same order ("~&@%+").
    const std::string& prefixModes() const { return m_prefixModes; }
    const std::string& prefixChars() const { return m_prefixChars; }
    text::CaseMapping caseMapping() const { return m_caseMapping; }
    // The mapping's address, for containers that compare nicks by it.
    const text::CaseMapping* caseMappingPtr() const { return &m_caseMapping; }
    int nickLen() const { return m_nickLen; }
    const std::string& network() const { return m_network; }
    const std::string& chanTypes() const { return m_chanTypes; }
    // UTF8ONLY: the server takes UTF-8 and nothing else.
    bool utf8Only() const { return m_utf8Only; }

    bool isChannel(std::string_view name) const;
    bool isPrefixChar(char c) const { return c != '\0' && m_prefixChars.find(c) != std::string::npos; }
    bool isPrefixMode(char m) const { return m != '\0' && m_prefixModes.find(m) != std::string::npos; }
    char prefixOfMode(char mode) const;
    // Whether a channel mode letter takes a parameter when set (adding) or unset.
    bool takesParam(char letter, bool adding) const;

    // Member flag bits: o 1 and v 2 as the records have always kept them, h 4, a 8, q 16, any other status mode
    // of PREFIX a bit of its own from 32 on; 0 for a letter that is no status mode.
    std::uint32_t memberBit(char mode) const;
    // The highest prefix a member with these flags shows, or '\0'.
    char highestPrefix(std::uint32_t flags) const;
    // The flags of the status prefixes at the start of a names word (several with multi-prefix); rest is the nick.
    std::uint32_t splitPrefixes(std::string_view word, std::string_view& rest) const;

    // The changes of one mode line: the letters ("+o-v") and the parameters in order. A parameter goes only with a
    // letter that takes one by these rules; a letter that wants one past the last gets an empty one.
    std::vector<ModeChange> parseModes(std::string_view letters, const std::vector<std::string_view>& params) const;
    // The same, from "letters param param ..." as one text.
    std::vector<ModeChange> parseModes(std::string_view modeText) const;

private:
    std::string m_prefixModes;
    std::string m_prefixChars;
    std::string m_listModes; // always a parameter (b, e, I)
    std::string m_keyModes;  // always a parameter (k)
    std::string m_setModes;  // a parameter when set only (l)
    std::string m_chanTypes;
    text::CaseMapping m_caseMapping = text::CaseMapping::Rfc1459;
    int m_nickLen = 0; // 0: not announced
    std::string m_network;
    bool m_utf8Only = false;
};

} // namespace morva
