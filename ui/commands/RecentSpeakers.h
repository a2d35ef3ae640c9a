// RecentSpeakers: who spoke lately in each channel, for the order of nick completion.
#pragma once

#include "text/Unicode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morva {

// Per channel, the nicks of the last kKept different speakers, the latest first. Channels compare case-blind,
// nicks as the server folds them. Fed by the main window where a channel's messages are shown; owned by it, UI
// thread only.
class RecentSpeakers
{
public:
    static constexpr std::size_t kKept = 50;

    void spoke(std::string_view channel, std::string_view nick, text::CaseMapping mapping);
    // The speakers of the channel, the latest first; empty for a channel nobody spoke in.
    const std::vector<std::string>& of(std::string_view channel) const;

private:
    // The nicks, the latest first, and beside each its hash, so that a line of a flood compares its speaker with
    // the others' hashes and folds nicks only where one is equal.
    struct Speakers
    {
        std::vector<std::string> nicks;
        std::vector<std::size_t> hashes;
    };
    std::unordered_map<std::string, Speakers, text::CaseBlindHash, text::CaseBlindEqual> m_channels;
};

} // namespace morva
