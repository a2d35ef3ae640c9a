// Who spoke lately in each channel.
#include "ui/commands/RecentSpeakers.h"

#include <algorithm>

namespace morva {

void RecentSpeakers::spoke(std::string_view channel, std::string_view nick, text::CaseMapping mapping)
{
    if (nick.empty())
        return;
    auto it = m_channels.find(channel);
    if (it == m_channels.end())
        it = m_channels.emplace(std::string(channel), std::vector<std::string>()).first;
    std::vector<std::string>& list = it->second;
    const auto same =
        std::find_if(list.begin(), list.end(), [&](const std::string& n) { return text::sameNick(n, nick, mapping); });
    if (same != list.end())
        list.erase(same);
    list.insert(list.begin(), std::string(nick));
    if (list.size() > kKept)
        list.pop_back();
}

const std::vector<std::string>& RecentSpeakers::of(std::string_view channel) const
{
    static const std::vector<std::string> none;
    const auto it = m_channels.find(channel);
    return it == m_channels.end() ? none : it->second;
}

} // namespace morva
