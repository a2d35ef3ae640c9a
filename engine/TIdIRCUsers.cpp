// The engine's collection of user records.
#include "engine/TIdIRCUsers.h"

#include "engine/TIdIRC.h"

#include <algorithm>
#include <functional>

namespace morva {

void TIdIRCUsers::indexAdd(TIdIRCUser* u)
{
    m_index[u->m_nick].insert(u);
}

void TIdIRCUsers::indexRemove(TIdIRCUser* u)
{
    auto it = m_index.find(u->m_nick);
    if (it == m_index.end())
        return;
    it->second.erase(u);
    if (it->second.empty())
        m_index.erase(it);
}

TIdIRCUser* TIdIRCUsers::FindUser(std::string_view nick) const
{
    auto it = m_index.find(nick);
    return it == m_index.end() ? nullptr : it->second.front();
}

int TIdIRCUsers::Find(std::string_view nick) const
{
    const TIdIRCUser* u = FindUser(nick);
    if (!u)
        return -1;
    for (std::size_t i = m_items.size(); i-- > 0;)
        if (m_items[i].get() == u)
            return static_cast<int>(i);
    return -1;
}

TIdIRCUser* TIdIRCUsers::Add(std::string_view nick, std::string_view address)
{
    // One lookup finds the record or makes the place for a new one (a names reply adds thousands in a row).
    auto [it, fresh] = m_index.try_emplace(std::string(nick));
    if (!fresh) {
        TIdIRCUser* u = it->second.front();
        if (!address.empty() && u->m_address != address)
            u->m_address = std::string(address);
        ++u->m_refCount;
        return u;
    }
    try {
        m_items.push_back(
            std::unique_ptr<TIdIRCUser>(new TIdIRCUser(m_owner, it->first, std::string(address), m_nextSeq++)));
    } catch (...) {
        m_index.erase(it);
        throw;
    }
    TIdIRCUser* u = m_items.back().get();
    it->second.insert(u);
    return u;
}

void TIdIRCUsers::retire(std::unique_ptr<TIdIRCUser> u)
{
    if (m_lineDepth > 0)
        m_retired.push_back(std::move(u));
}

void TIdIRCUsers::dropReference(TIdIRCUser* u)
{
    if (!u || (u == m_pinned && u->m_refCount <= 1) || --u->m_refCount > 0)
        return;
    // m_items is in creation order, which is the order of the sequence numbers. A record not found there has left
    // already (a stale one a rename retired).
    const auto it =
        std::lower_bound(m_items.begin(), m_items.end(), u->m_seq,
                         [](const std::unique_ptr<TIdIRCUser>& p, std::uint64_t seq) { return p->m_seq < seq; });
    if (it == m_items.end() || it->get() != u)
        return;
    indexRemove(u);
    m_leaving.push_back(u);
}

void TIdIRCUsers::removeLeaving()
{
    if (m_leaving.empty())
        return;
    // One record (a line's sender that is in no channel, a member who left): found by its place, usually the last.
    if (m_leaving.size() == 1) {
        const auto it =
            std::lower_bound(m_items.begin(), m_items.end(), m_leaving.front()->m_seq,
                             [](const std::unique_ptr<TIdIRCUser>& p, std::uint64_t seq) { return p->m_seq < seq; });
        m_leaving.clear();
        retire(std::move(*it));
        m_items.erase(it);
        return;
    }
    // One pass over the collection, however many leave at once (our part of a channel of thousands).
    std::sort(m_leaving.begin(), m_leaving.end(), std::less<>());
    for (auto& p : m_items)
        if (std::binary_search(m_leaving.begin(), m_leaving.end(), p.get(), std::less<>()))
            retire(std::move(p));
    std::erase_if(m_items, [](const std::unique_ptr<TIdIRCUser>& p) { return !p; });
    m_leaving.clear();
}

void TIdIRCUsers::Release(TIdIRCUser* user)
{
    dropReference(user);
    removeLeaving();
}

void TIdIRCUsers::ReleaseAll(const std::vector<TIdIRCUser*>& users)
{
    for (TIdIRCUser* u : users)
        dropReference(u);
    removeLeaving();
}

void TIdIRCUsers::EndLine()
{
    if (m_lineDepth > 0 && --m_lineDepth == 0)
        m_retired.clear();
}

void TIdIRCUsers::Clear()
{
    ++m_generation;
    m_pinned = nullptr;
    m_index.clear();
    for (auto& u : m_items)
        retire(std::move(u));
    m_items.clear();
    if (m_lineDepth == 0)
        m_retired.clear();
}

void TIdIRCUsers::Rename(TIdIRCUser* user, std::string_view newNick)
{
    if (!user || user->m_nick == newNick)
        return;
    indexRemove(user);
    // Records of the new nick other than this one describe somebody who is no longer there.
    if (auto it = m_index.find(newNick); it != m_index.end()) {
        std::vector<TIdIRCUser*> stale;
        for (TIdIRCUser* u = it->second.front(); u; u = it->second.front()) {
            stale.push_back(u);
            it->second.erase(u);
        }
        m_index.erase(it);
        for (TIdIRCUser* u : stale) {
            // The engine's own record is never stale: it is only renamed.
            if (m_owner && u == m_owner->MyUser()) {
                indexAdd(u);
                continue;
            }
            for (std::size_t i = m_items.size(); i-- > 0;) {
                if (m_items[i].get() == u) {
                    retire(std::move(m_items[i]));
                    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
    }
    user->m_nick = std::string(newNick);
    indexAdd(user);
}

void TIdIRCUsers::Reindex()
{
    m_index.clear();
    for (const auto& u : m_items)
        indexAdd(u.get());
}

} // namespace morva
