// One channel the client has joined: its modes, topic and members.
#include "engine/TIdIRCChannel.h"

#include "engine/TIdIRC.h"

#include <algorithm>

namespace morva {

const char* updateTypeName(TIdIRCChannelUpdateType t)
{
    static const char* const names[] = {"cuMode", "cuTopic", "cuUser", "cuNames", "cuNick",
                                        "cuJoin", "cuPart",  "cuKick", "cuQuit"};
    return names[static_cast<int>(t)];
}

TIdIRCChannel::TIdIRCChannel(TIdIRC* owner, std::string name, TIdIRCOnChannelUpdate onUpdate)
    : m_owner(owner), m_name(std::move(name)), m_onUpdate(std::move(onUpdate)),
      m_index(0, text::NickHash{}, text::NickEqual{owner ? owner->Rules().caseMappingPtr() : nullptr})
{}

TIdIRCChannel::~TIdIRCChannel()
{
    if (!m_owner)
        return;
    try {
        TIdIRCUsers& users = m_owner->Users();
        std::vector<TIdIRCUser*> members;
        members.reserve(m_names.size());
        for (const Entry& e : m_names)
            if (TIdIRCUser* u = users.FindUser(e.nick))
                members.push_back(u);
        users.ReleaseAll(members);
    } catch (...) {
        // Out of memory: the records stay until the session ends.
    }
}

void TIdIRCChannel::Reindex()
{
    m_index.clear();
    for (const Entry& e : m_names)
        m_index[e.nick].insert(e.id);
}

void TIdIRCChannel::notify(TIdIRCChannelUpdateType t, TIdIRCUser* user, int info)
{
    if (m_onUpdate)
        m_onUpdate(this, t, user, info);
}

int TIdIRCChannel::indexOfId(std::uint64_t id) const
{
    if (m_names.empty() || id < m_names.front().id)
        return -1;
    // Ids grow by one with each entry and a removal only moves the later ones down, so an entry stands at most as
    // far from the front as its id says: right there while nobody has left (a names reply being read).
    const std::size_t most =
        static_cast<std::size_t>(std::min<std::uint64_t>(id - m_names.front().id, m_names.size() - 1));
    if (m_names[most].id == id)
        return static_cast<int>(most);
    const auto end = m_names.begin() + static_cast<std::ptrdiff_t>(most) + 1;
    auto it = std::lower_bound(m_names.begin(), end, id, [](const Entry& e, std::uint64_t v) { return e.id < v; });
    return it != end && it->id == id ? static_cast<int>(it - m_names.begin()) : -1;
}

int TIdIRCChannel::Find(std::string_view nick) const
{
    auto it = m_index.find(nick);
    return it == m_index.end() ? -1 : indexOfId(it->second.front());
}

void TIdIRCChannel::append(std::string_view nick, int flags)
{
    const std::uint64_t id = m_nextId;
    m_names.push_back(Entry{std::string(nick), flags, id});
    try {
        m_index[m_names.back().nick].insert(id);
    } catch (...) {
        m_names.pop_back();
        throw;
    }
    ++m_nextId;
}

void TIdIRCChannel::unindex(const Entry& e)
{
    auto it = m_index.find(e.nick);
    if (it != m_index.end()) {
        it->second.erase(e.id);
        if (it->second.empty())
            m_index.erase(it);
    }
}

void TIdIRCChannel::removeAt(int index)
{
    unindex(m_names[static_cast<std::size_t>(index)]);
    m_names.erase(m_names.begin() + index);
}

void TIdIRCChannel::SetTopic(std::string_view topic)
{
    if (m_topic != topic)
        m_topic = std::string(topic);
    notify(TIdIRCChannelUpdateType::cuTopic, nullptr, 0);
}

void TIdIRCChannel::SetMode(std::uint8_t mode)
{
    if (m_mode != mode) {
        m_mode = mode;
        notify(TIdIRCChannelUpdateType::cuMode, nullptr, 0);
    }
}

void TIdIRCChannel::SetLimit(int limit)
{
    m_limit = limit;
    notify(TIdIRCChannelUpdateType::cuMode, nullptr, 0);
}

void TIdIRCChannel::SetKey(std::string_view key)
{
    if (m_key != key)
        m_key = std::string(key);
    notify(TIdIRCChannelUpdateType::cuMode, nullptr, 0);
}

void TIdIRCChannel::AddMember(std::string_view name, std::string_view address)
{
    const ServerRules& rules = m_owner->Rules();
    int flags = static_cast<int>(rules.splitPrefixes(name, name));
    // Some servers write an operator with voice as "@nick+".
    if ((flags & mfOperator) && name.size() > 1 && name.back() == '+') {
        name.remove_suffix(1);
        flags |= mfVoice;
    }
    // With userhost-in-names a word is nick!user@host.
    if (const std::size_t bang = name.find('!'); bang != std::string_view::npos) {
        address = name.substr(bang + 1);
        name = name.substr(0, bang);
    }
    if (name.empty())
        return;
    // One lookup tells a member already listed and makes the place of a new one.
    auto [it, fresh] = m_index.try_emplace(std::string(name));
    if (!fresh) {
        // A names reply is the server's word on a member's status: it replaces what the mode lines made of it.
        if (const int i = indexOfId(it->second.front()); i >= 0)
            m_names[static_cast<std::size_t>(i)].flags = flags;
        return;
    }
    const std::uint64_t id = m_nextId;
    try {
        m_names.push_back(Entry{it->first, flags, id});
        m_owner->Users().Add(name, address);
    } catch (...) {
        if (!m_names.empty() && m_names.back().id == id)
            m_names.pop_back();
        m_index.erase(it);
        throw;
    }
    it->second.insert(id);
    ++m_nextId;
}

void TIdIRCChannel::Joined(TIdIRCUser* user)
{
    if (!user || Find(user->Nick()) >= 0)
        return;
    append(user->Nick(), 0);
    // A member keeps a record like the members of a names reply do, with the address the JOIN carried.
    m_owner->Users().Add(user->Nick(), user->Address());
    notify(TIdIRCChannelUpdateType::cuJoin, user, NamesCount() - 1);
}

void TIdIRCChannel::removeMember(TIdIRCUser* user, TIdIRCChannelUpdateType t)
{
    if (!user)
        return;
    const int i = Find(user->Nick());
    if (i < 0)
        return;
    notify(t, user, i);
    // The handler may have changed the list; look the entry up again before deleting it.
    const std::string nick = user->Nick();
    const int j = Find(nick);
    if (j < 0)
        return;
    removeAt(j);
    // The member's reference goes with it; a user in no other channel we share leaves the records.
    if (m_owner)
        m_owner->Users().Release(m_owner->Users().FindUser(nick));
}

void TIdIRCChannel::Parted(TIdIRCUser* user)
{
    removeMember(user, TIdIRCChannelUpdateType::cuPart);
}

void TIdIRCChannel::Kicked(TIdIRCUser* user)
{
    removeMember(user, TIdIRCChannelUpdateType::cuKick);
}

void TIdIRCChannel::Quit(TIdIRCUser* user)
{
    removeMember(user, TIdIRCChannelUpdateType::cuQuit);
}

void TIdIRCChannel::ChangedNick(TIdIRCUser* user, std::string_view newNick)
{
    if (!user)
        return;
    const int i = Find(user->Nick());
    if (i < 0)
        return;
    Entry& e = m_names[static_cast<std::size_t>(i)];
    unindex(e);
    e.nick = std::string(newNick);
    m_index[e.nick].insert(e.id);
    notify(TIdIRCChannelUpdateType::cuNick, user, i);
}

void TIdIRCChannel::setFlag(TIdIRCUser* user, int flag, bool on)
{
    if (!user || flag == 0)
        return;
    const int i = Find(user->Nick());
    if (i < 0)
        return;
    Entry& e = m_names[static_cast<std::size_t>(i)];
    e.flags = on ? (e.flags | flag) : (e.flags & ~flag);
    notify(TIdIRCChannelUpdateType::cuUser, user, e.flags);
}

} // namespace morva
