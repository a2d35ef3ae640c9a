// TabActivity: what happened in each window while it was out of view.
#pragma once

#include <unordered_map>

namespace morva {

// The unread state of every window out of view, keyed by the window's tab (which survives a rename of the window).
// A window only rises: events (joins, parts, quits, modes), then messages, then lines that speak to the user (a
// mention, anything said in a private window), which are also counted. Coming into view clears a window; the
// total of the counts is what the title shows. Held by the main window; UI thread only. The keys are only
// compared, never followed; a tab that goes away is forgotten first.
class TabActivity
{
public:
    enum class Level
    {
        None,
        Event,
        Message,
        Mention,
    };

    // Notes a line in a window out of view; a mention also adds one to the window's count. True when what the tab
    // shows changed (its level rose, or its count).
    bool note(const void* tab, Level level);
    void seen(const void* tab) { m_tabs.erase(tab); }
    void forget(const void* tab) { m_tabs.erase(tab); }
    void clear() { m_tabs.clear(); }

    Level level(const void* tab) const;
    int count(const void* tab) const;
    // The unread mentions of all windows.
    int total() const;

private:
    struct State
    {
        Level level = Level::None;
        int count = 0;
    };
    std::unordered_map<const void*, State> m_tabs;
};

} // namespace morva
