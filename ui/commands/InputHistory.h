// InputHistory: the lines sent from one window, for Up and Down in the input line.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace morva {

// The last kKept lines sent from one window, oldest first, and the walk through them that Up and Down make. The
// line being typed when the walk starts is kept aside and comes back when Down walks past the newest line. Held
// by the window registry per window name, so that it outlives a reconnect; UI thread only.
class InputHistory
{
public:
    static constexpr std::size_t kKept = 100;

    // A sent line; the walk ends. A line equal to the newest one is not kept twice.
    void add(std::string line);
    // One line older than the one shown; current is what the input line holds, kept when the walk starts here.
    // nullopt when there is nothing older (the input line stays as it is).
    std::optional<std::string> older(const std::string& current);
    // One line newer; past the newest, the line kept when the walk started. nullopt outside a walk.
    std::optional<std::string> newer();
    // Forgets the walk (the window in view changed); the kept line goes with it.
    void endWalk();

    bool walking() const { return m_pos < m_lines.size(); }
    const std::deque<std::string>& lines() const { return m_lines; }

private:
    std::deque<std::string> m_lines;
    std::size_t m_pos = 0; // the line shown during a walk; m_lines.size() outside one
    std::string m_draft;
};

} // namespace morva
