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
    if (!s.nicks.empty() && s.nicks[s.last] == nick)
        return;
    const std::size_t hash = text::NickHash()(nick);
    std::size_t at = 0;
    while (at < s.nicks.size() && !(s.hashes[at] == hash && text::sameNick(s.nicks[at], nick, mapping)))
        ++at;
    if (at == s.nicks.size()) {
        if (s.nicks.size() < kKept) {
            s.nicks.emplace_back();
            s.hashes.push_back(0);
            s.spokeAt.push_back(0);
        } else {
            // A new speaker takes the place of the one who spoke longest ago.
            at = static_cast<std::size_t>(std::min_element(s.spokeAt.begin(), s.spokeAt.end()) - s.spokeAt.begin());
        }
    }
    s.nicks[at].assign(nick); // spelt as now: a nick may have changed case
    s.hashes[at] = hash;
    s.spokeAt[at] = ++s.clock;
    s.last = at;
    s.ordered = false;
}

const std::vector<std::string>& RecentSpeakers::of(std::string_view channel) const
{
    static const std::vector<std::string> none;
    const auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return none;
    const Speakers& s = it->second;
    if (!s.ordered) {
        std::vector<std::size_t> order(s.nicks.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&s](std::size_t a, std::size_t b) { return s.spokeAt[a] > s.spokeAt[b]; });
        s.latestFirst.clear();
        for (const std::size_t i : order)
            s.latestFirst.push_back(s.nicks[i]);
        s.ordered = true;
    }
    return s.latestFirst;
}

} // namespace morva
