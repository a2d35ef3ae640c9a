// RecentSpeakers: who spoke lately in each channel, for the order of nick completion.
#pragma once

#include "text/Unicode.h"

#include <cstddef>
#include <cstdint>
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
    // The speakers in no order, each with its hash and when it last spoke: a line of a flood compares its speaker
    // with the others' hashes (folding nicks only where one is equal) and sets a number, and only a completion
    // puts the list in order.
    struct Speakers
    {
        std::vector<std::string> nicks;
        std::vector<std::size_t> hashes;
        std::vector<std::uint64_t> spokeAt;
        std::uint64_t clock = 0;
        std::size_t last = 0; // of the latest speaker
        mutable std::vector<std::string> latestFirst;
        mutable bool ordered = true;
    };
    std::unordered_map<std::string, Speakers, text::CaseBlindHash, text::CaseBlindEqual> m_channels;
};

} // namespace morva
