// TabActivity.
#include "ui/main/TabActivity.h"

#include <algorithm>

namespace morva {

bool TabActivity::note(const void* tab, Level level)
{
    if (level == Level::None)
        return false;
    State& s = m_tabs[tab];
    const bool rises = level > s.level;
    s.level = std::max(s.level, level);
    if (level == Level::Mention)
        ++s.count;
    return rises || level == Level::Mention;
}

TabActivity::Level TabActivity::level(const void* tab) const
{
    const auto it = m_tabs.find(tab);
    return it == m_tabs.end() ? Level::None : it->second.level;
}

int TabActivity::count(const void* tab) const
{
    const auto it = m_tabs.find(tab);
    return it == m_tabs.end() ? 0 : it->second.count;
}

int TabActivity::total() const
{
    int n = 0;
    for (const auto& [tab, s] : m_tabs)
        n += s.count;
    return n;
}

} // namespace morva
