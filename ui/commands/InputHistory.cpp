// The lines sent from one window and the walk through them.
#include "ui/commands/InputHistory.h"

#include <utility>

namespace morva {

void InputHistory::add(std::string line)
{
    endWalk();
    if (line.empty() || (!m_lines.empty() && m_lines.back() == line))
        return;
    m_lines.push_back(std::move(line));
    if (m_lines.size() > kKept)
        m_lines.pop_front();
    m_pos = m_lines.size();
}

std::optional<std::string> InputHistory::older(const std::string& current)
{
    if (m_lines.empty() || m_pos == 0)
        return std::nullopt;
    if (!walking())
        m_draft = current;
    --m_pos;
    return m_lines[m_pos];
}

std::optional<std::string> InputHistory::newer()
{
    if (!walking())
        return std::nullopt;
    ++m_pos;
    if (m_pos == m_lines.size())
        return std::exchange(m_draft, std::string());
    return m_lines[m_pos];
}

void InputHistory::endWalk()
{
    m_pos = m_lines.size();
    m_draft.clear();
}

} // namespace morva
