// The server's announced rules and the mode-line parser that follows them.
#include "engine/ServerRules.h"

#include "text/TextUtil.h"

namespace morva {

void ServerRules::reset()
{
    m_prefixModes = "qaohv";
    m_prefixChars = "~&@%+";
    m_listModes = "beI";
    m_keyModes = "k";
    m_setModes = "l";
    m_chanTypes = "#&";
    m_caseMapping = text::CaseMapping::Rfc1459;
    m_nickLen = 0;
    m_network.clear();
    m_utf8Only = false;
}

// PREFIX=(qaohv)~&@%+  CHANMODES=beI,k,l,imnpst  CHANTYPES=#&  CASEMAPPING=rfc1459  NICKLEN=30  NETWORK=Name
// UTF8ONLY
// A token "-NAME" takes back what an earlier one announced.
void ServerRules::applyToken(std::string_view token)
{
    const bool negated = !token.empty() && token.front() == '-';
    if (negated)
        token.remove_prefix(1);
    const std::size_t eq = token.find('=');
    const std::string_view name = token.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : token.substr(eq + 1);
    if (name == "PREFIX") {
        if (negated) {
            m_prefixModes = "qaohv";
            m_prefixChars = "~&@%+";
            return;
        }
        // "(modes)prefixes" of equal length; an empty value means the server has no status modes at all.
        if (value.empty()) {
            m_prefixModes.clear();
            m_prefixChars.clear();
            return;
        }
        const std::size_t close = value.find(')');
        if (value.front() != '(' || close == std::string_view::npos)
            return;
        const std::string_view modes = value.substr(1, close - 1);
        const std::string_view chars = value.substr(close + 1);
        if (modes.size() != chars.size())
            return;
        m_prefixModes.assign(modes);
        m_prefixChars.assign(chars);
    } else if (name == "CHANMODES") {
        if (negated) {
            m_listModes = "beI";
            m_keyModes = "k";
            m_setModes = "l";
            return;
        }
        std::string* kinds[] = {&m_listModes, &m_keyModes, &m_setModes};
        std::string_view rest = value;
        for (std::string* kind : kinds) {
            const std::size_t comma = rest.find(',');
            kind->assign(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    } else if (name == "CHANTYPES") {
        m_chanTypes = negated ? "#&" : std::string(value);
    } else if (name == "CASEMAPPING") {
        m_caseMapping = negated ? text::CaseMapping::Rfc1459 : text::caseMappingNamed(value);
    } else if (name == "NICKLEN" || name == "MAXNICKLEN") {
        m_nickLen = negated ? 0 : text::toIntDef(value, 0);
    } else if (name == "UTF8ONLY") {
        m_utf8Only = !negated;
    } else if (name == "NETWORK") {
        m_network = negated ? std::string() : std::string(value);
    }
}

bool ServerRules::isChannel(std::string_view name) const
{
    return !name.empty() && m_chanTypes.find(name.front()) != std::string::npos;
}

char ServerRules::prefixOfMode(char mode) const
{
    const std::size_t i = mode ? m_prefixModes.find(mode) : std::string::npos;
    return i == std::string::npos ? '\0' : m_prefixChars[i];
}

bool ServerRules::takesParam(char letter, bool adding) const
{
    auto in = [letter](const std::string& s) { return s.find(letter) != std::string::npos; };
    if (isPrefixMode(letter) || in(m_listModes) || in(m_keyModes))
        return true;
    return adding && in(m_setModes);
}

std::uint32_t ServerRules::memberBit(char mode) const
{
    switch (mode) {
    case 'o': return 1;
    case 'v': return 2;
    case 'h': return 4;
    case 'a': return 8;
    case 'q': return 16;
    default: break;
    }
    const std::size_t i = mode ? m_prefixModes.find(mode) : std::string::npos;
    return i == std::string::npos || i >= 26 ? 0 : std::uint32_t{32} << i;
}

char ServerRules::highestPrefix(std::uint32_t flags) const
{
    for (std::size_t i = 0; i < m_prefixModes.size(); ++i)
        if (flags & memberBit(m_prefixModes[i]))
            return m_prefixChars[i];
    return '\0';
}

std::uint32_t ServerRules::splitPrefixes(std::string_view word, std::string_view& rest) const
{
    std::uint32_t flags = 0;
    while (!word.empty()) {
        const std::size_t i = m_prefixChars.find(word.front());
        if (i == std::string::npos)
            break;
        flags |= memberBit(m_prefixModes[i]);
        word.remove_prefix(1);
    }
    rest = word;
    return flags;
}

std::vector<ModeChange> ServerRules::parseModes(std::string_view letters,
                                                const std::vector<std::string_view>& params) const
{
    std::vector<ModeChange> out;
    std::size_t next = 0;
    bool adding = true;
    for (char c : letters) {
        if (c == '+' || c == '-') {
            adding = c == '+';
            continue;
        }
        ModeChange m;
        m.adding = adding;
        m.letter = c;
        if (takesParam(c, adding)) {
            m.hasParam = true;
            if (next < params.size())
                m.param.assign(params[next]);
            ++next;
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<ModeChange> ServerRules::parseModes(std::string_view modeText) const
{
    std::vector<std::string_view> words;
    std::string_view letters;
    bool first = true;
    while (!modeText.empty()) {
        const std::size_t b = modeText.find(' ');
        const std::string_view w = modeText.substr(0, b);
        if (!w.empty()) {
            if (first)
                letters = w;
            else
                words.push_back(w);
            first = false;
        }
        if (b == std::string_view::npos)
            break;
        modeText.remove_prefix(b + 1);
    }
    return parseModes(letters, words);
}

} // namespace morva
