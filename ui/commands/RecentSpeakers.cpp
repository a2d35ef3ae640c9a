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
        it = m_channels.emplace(std::string(channel), Speakers()).first;
    Speakers& s = it->second;
    if (!s.nicks.empty() && s.nicks.front() == nick)
        return;
    const std::size_t hash = text::NickHash()(nick);
    std::size_t at = 0;
    while (at < s.nicks.size() && !(s.hashes[at] == hash && text::sameNick(s.nicks[at], nick, mapping)))
        ++at;
    if (at == s.nicks.size()) {
        // A new speaker takes the place of the one who spoke longest ago once the list is full.
        if (s.nicks.size() < kKept) {
            s.nicks.emplace_back();
            s.hashes.push_back(0);
        }
        at = s.nicks.size() - 1;
    }
    // Moved to the front, spelt as now (a nick may have changed case).
    std::rotate(s.nicks.begin(), s.nicks.begin() + static_cast<std::ptrdiff_t>(at),
                s.nicks.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    std::rotate(s.hashes.begin(), s.hashes.begin() + static_cast<std::ptrdiff_t>(at),
                s.hashes.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    s.nicks.front().assign(nick);
    s.hashes.front() = hash;
}

const std::vector<std::string>& RecentSpeakers::of(std::string_view channel) const
{
    static const std::vector<std::string> none;
    const auto it = m_channels.find(channel);
    return it == m_channels.end() ? none : it->second.nicks;
}

} // namespace morva
