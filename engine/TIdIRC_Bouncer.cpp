// A bouncer that keeps several networks for the user: binding this connection to one of them, or listing them and
// following their changes.
#include "engine/MessageTags.h"
#include "engine/TIdIRC.h"

#include <algorithm>
#include <utility>

namespace morva {
namespace {

constexpr std::string_view kNetworksCap = "soju.im/bouncer-networks";
constexpr std::string_view kNotifyCap = "soju.im/bouncer-networks-notify";

// Raises an event when the host has attached a handler to it.
template <class Event, class... Args> void raise(const Event& event, Args&&... args)
{
    if (event)
        event(std::forward<Args>(args)...);
}

bool hasWord(std::string_view list, std::string_view word)
{
    while (!list.empty()) {
        const std::size_t b = list.find(' ');
        const std::string_view w = list.substr(0, b);
        if (w.substr(0, w.find('=')) == word)
            return true;
        if (b == std::string_view::npos)
            break;
        list.remove_prefix(b + 1);
    }
    return false;
}

std::vector<BouncerNetwork>::iterator findNetwork(std::vector<BouncerNetwork>& list, std::string_view id)
{
    return std::find_if(list.begin(), list.end(), [&](const BouncerNetwork& n) { return n.id == id; });
}

} // namespace

// A bound connection is one network's: the notifications (and the listing the bouncer sends with them) belong to the
// bouncer's own connection. The list comes as a batch, which is asked for only from a bouncer that offers it.
bool TIdIRC::bouncerCapWanted(std::string_view cap, std::string_view offered) const
{
    if (cap == kNotifyCap)
        return BouncerNetId.empty();
    if (cap == "batch")
        return BouncerNetId.empty() && (hasWord(offered, kNetworksCap) || CapEnabled(kNetworksCap));
    return true;
}

// BOUNCER BIND <netid>: only while registering, after the login (the bouncer binds only a known account).
void TIdIRC::bouncerBeforeCapEnd()
{
    if (!BouncerNetId.empty() && CapEnabled(kNetworksCap))
        SendRaw("BOUNCER BIND " + BouncerNetId);
}

void TIdIRC::bouncerRegistered()
{
    if (!BouncerNetId.empty() || !CapEnabled(kNetworksCap) || m_bouncerListAsked)
        return;
    m_bouncerListAsked = true;
    SendRaw("BOUNCER LISTNETWORKS");
}

// One network, within the listing's batch or, outside it, a change: its attributes, or "*" when it is gone. A change
// names only the attributes that changed.
void TIdIRC::bouncerNetworkLine(std::string_view id, std::string_view attributes)
{
    const bool removed = attributes == "*";
    if (!m_bouncerBatch.empty() && tagValue(m_lineTags, "batch") == m_bouncerBatch) {
        auto it = findNetwork(m_bouncerListing, id);
        if (removed) {
            if (it != m_bouncerListing.end())
                m_bouncerListing.erase(it);
            return;
        }
        if (it == m_bouncerListing.end())
            it = m_bouncerListing.insert(it, BouncerNetwork{std::string(id), {}, {}, {}, {}});
        else
            *it = BouncerNetwork{std::string(id), {}, {}, {}, {}};
        applyBouncerAttributes(*it, attributes);
        return;
    }
    auto it = findNetwork(m_bouncerNetworks, id);
    BouncerNetwork network;
    if (removed) {
        if (it != m_bouncerNetworks.end()) {
            network = std::move(*it);
            m_bouncerNetworks.erase(it);
        } else {
            network.id = id;
        }
    } else {
        if (it == m_bouncerNetworks.end())
            it = m_bouncerNetworks.insert(it, BouncerNetwork{std::string(id), {}, {}, {}, {}});
        applyBouncerAttributes(*it, attributes);
        network = *it;
    }
    // The handler gets its own copy: it may reconnect, which starts the records afresh.
    raise(OnBouncerNetworkChanged, this, std::as_const(network), removed);
}

// BATCH +<ref> soju.im/bouncer-networks opens the listing, BATCH -<ref> closes it. False for any other batch.
bool TIdIRC::bouncerBatch(std::string_view ref, std::string_view type)
{
    if (ref.size() < 2)
        return false;
    if (ref.front() == '+' && type == kNetworksCap) {
        m_bouncerBatch.assign(ref.substr(1));
        m_bouncerListing.clear();
        return true;
    }
    if (ref.front() != '-' || m_bouncerBatch.empty() || ref.substr(1) != m_bouncerBatch)
        return false;
    m_bouncerBatch.clear();
    m_bouncerNetworks = std::move(m_bouncerListing);
    m_bouncerListing.clear();
    const std::vector<BouncerNetwork> networks = m_bouncerNetworks;
    raise(OnBouncerNetworks, this, networks);
    return true;
}

void TIdIRC::bouncerFailed(const std::string& text)
{
    raise(OnNote, this, TIdIRCNote::BouncerError, text);
}

} // namespace morva
