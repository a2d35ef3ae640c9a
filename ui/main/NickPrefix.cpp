// Status prefixes and their ranks.
#include "ui/main/NickPrefix.h"

#include "engine/ServerRules.h"

namespace morva {
namespace {

const ServerRules& defaultRules()
{
    static const ServerRules rules;
    return rules;
}

const ServerRules* g_rules = nullptr;
// The prefixes by ascending rank, made again when the rules' own text changes.
std::string g_ascending;
std::string g_source;

const ServerRules& rules()
{
    return g_rules ? *g_rules : defaultRules();
}

} // namespace

void SetPrefixRules(const ServerRules* r)
{
    g_rules = r;
}

std::string_view StatusPrefixes()
{
    const std::string& chars = rules().prefixChars();
    if (chars != g_source) {
        g_source = chars;
        g_ascending.assign(chars.rbegin(), chars.rend());
    }
    return g_ascending;
}

text::CaseMapping NickCaseMapping()
{
    return rules().caseMapping();
}

char ModePrefix(char letter)
{
    return rules().prefixOfMode(letter);
}

int PrefixRank(char c)
{
    if (c == '\0')
        return 0;
    const std::size_t i = StatusPrefixes().find(c);
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

bool PrefixGrantReplaces(char current, char granted)
{
    if (PrefixRank(granted) == 0)
        return false;
    return PrefixRank(granted) > PrefixRank(current);
}

std::string GetClearNick(std::string_view entry)
{
    if (!entry.empty() && PrefixRank(entry.front()) > 0)
        entry.remove_prefix(1);
    return std::string(entry);
}

std::string ClearName(std::string_view entry)
{
    return GetClearNick(entry);
}

} // namespace morva
