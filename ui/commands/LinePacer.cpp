// The token bucket that paces pasted lines.
#include "ui/commands/LinePacer.h"

#include <algorithm>

namespace morva {

LinePacer::LinePacer(int burst, int intervalMs)
    : m_burst(std::max(1, burst)), m_interval(std::max(1, intervalMs)),
      m_credit(static_cast<std::int64_t>(m_burst) * m_interval)
{}

void LinePacer::update(std::int64_t nowMs)
{
    if (!m_started) {
        m_started = true;
        m_last = nowMs;
        return;
    }
    if (nowMs > m_last)
        m_credit = std::min<std::int64_t>(m_credit + (nowMs - m_last), static_cast<std::int64_t>(m_burst) * m_interval);
    m_last = std::max(m_last, nowMs);
}

bool LinePacer::take(std::int64_t nowMs)
{
    update(nowMs);
    if (m_credit < m_interval)
        return false;
    m_credit -= m_interval;
    return true;
}

void LinePacer::charge(std::int64_t nowMs)
{
    update(nowMs);
    m_credit -= m_interval;
}

std::int64_t LinePacer::waitMs(std::int64_t nowMs)
{
    update(nowMs);
    return m_credit >= m_interval ? 0 : m_interval - m_credit;
}

void LinePacer::refill(std::int64_t nowMs)
{
    m_started = true;
    m_last = nowMs;
    m_credit = static_cast<std::int64_t>(m_burst) * m_interval;
}

} // namespace morva
