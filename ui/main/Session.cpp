// A session: its construction, the bindings of its engine's events, and what it hands on to the main window.
#include "ui/main/Session.h"

#include "engine/Host.h"
#include "ui/main/ChatLog.h"
#include "ui/main/EventText.h"
#include "ui/main/SessionHost.h"

namespace morva {

Session::Session(Host& host, SessionHost& ui, const LinkTimings& timings)
    : IdIRC1(host), m_engineHost(host), m_host(ui), m_timings(timings)
{
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { reconnectTimeout(); });
    IdIRC1.Replies = TIdIRCReplies{"Oo", "MORVA v3.7", "MORVA USER", "MORVA - special irc client for Dawnhall"};
    wireEngineEvents();
}

Session::~Session()
{
    // The engine outlives nothing of ours: no event may reach a half-destroyed session.
    unwireEngineEvents();
}

void Session::wireEngineEvents()
{
    IdIRC1.OnRaw = [this](auto&&... a) { IdIRC1Raw(a...); };
    IdIRC1.OnConnect = [this](TIdIRC*) {
        m_autoJoinDue = true;
        m_inConnectEvent = true;
        m_host.awaitFirstPaint();
        m_inConnectEvent = false;
    };
    IdIRC1.OnNames = [this](auto&&... a) { IdIRC1Names(a...); };
    IdIRC1.OnNickChange = [this](auto&&... a) { IdIRC1NickChange(a...); };
    IdIRC1.OnNickChanged = [this](auto&&... a) { IdIRC1NickChanged(a...); };
    IdIRC1.OnChannelMode = [this](auto&&... a) { IdIRC1ChannelMode(a...); };
    IdIRC1.OnKick = [this](auto&&... a) { IdIRC1Kick(a...); };
    IdIRC1.OnKicked = [this](auto&&... a) { IdIRC1Kicked(a...); };
    IdIRC1.OnSend = [this](auto&&... a) { IdIRC1Send(a...); };
    IdIRC1.OnSystem = [this](auto&&... a) { IdIRC1System(a...); };
    IdIRC1.OnNote = [this](auto&&... a) { IdIRC1Note(a...); };
    IdIRC1.OnTlsRefused = [this](auto&&... a) { IdIRC1TlsRefused(a...); };
    IdIRC1.OnBouncerNetworks = [this](TIdIRC*, const std::vector<BouncerNetwork>& networks) {
        events::guarded([&] { m_host.bouncerNetworks(*this, networks); });
    };
    IdIRC1.OnBouncerNetworkChanged = [this](TIdIRC*, const BouncerNetwork& network, bool removed) {
        events::guarded([&] { m_host.bouncerNetworkChanged(*this, network, removed); });
    };
}

void Session::unwireEngineEvents()
{
    IdIRC1.OnRaw = nullptr;
    // Not while the connect waits inside this very handler (a close during the wait): it does nothing once closed.
    if (!m_inConnectEvent)
        IdIRC1.OnConnect = nullptr;
    IdIRC1.OnNames = nullptr;
    IdIRC1.OnNickChange = nullptr;
    IdIRC1.OnNickChanged = nullptr;
    IdIRC1.OnChannelMode = nullptr;
    IdIRC1.OnKick = nullptr;
    IdIRC1.OnKicked = nullptr;
    IdIRC1.OnSend = nullptr;
    IdIRC1.OnSystem = nullptr;
    IdIRC1.OnNote = nullptr;
    IdIRC1.OnTlsRefused = nullptr;
    IdIRC1.OnBouncerNetworks = nullptr;
    IdIRC1.OnBouncerNetworkChanged = nullptr;
}

void Session::noteActivity(int view, TabActivity::Level level)
{
    if (level == TabActivity::Level::None || view < 0)
        return;
    if (QWidget* tab = tabAt(view + 1))
        m_host.noteActivity(tab, level);
}

void Session::ShowPopUp(const std::string& title, const std::string& text, const std::string& window, bool toUser)
{
    m_host.notify(*this, title, text, window, toUser);
}

} // namespace morva
