// LinePacer: the pace at which pasted lines go out, so that no server's flood limit is reached.
#pragma once

#include <cstdint>

namespace morva {

// A token bucket: burst lines may go at once, then one per interval. Servers commonly let a client send a few
// lines at once and then about one line a second or two before they end the connection for flooding; one every
// 500 ms after a burst of 4 stays below what they count, with the user's own typing besides. Times are
// milliseconds of any clock that does not go back; the owner passes them in, so that tests need no waiting.
// Owned by the main window; UI thread only.
class LinePacer
{
public:
    static constexpr int kBurst = 4;
    static constexpr int kIntervalMs = 500;

    explicit LinePacer(int burst = kBurst, int intervalMs = kIntervalMs);

    // Whether a line may go now; a line that may is counted.
    bool take(std::int64_t nowMs);
    // How long until the next line may go (0: now).
    std::int64_t waitMs(std::int64_t nowMs);
    // A line that went without asking (the further pieces of a long line): counted, even into debt.
    void charge(std::int64_t nowMs);
    // A full bucket again (nothing has gone for long).
    void refill(std::int64_t nowMs);

private:
    void update(std::int64_t nowMs);

    int m_burst;
    int m_interval;
    std::int64_t m_credit; // milliseconds of sending earned, at most burst * interval
    std::int64_t m_last = 0;
    bool m_started = false;
};

} // namespace morva
