// Capability negotiation and SASL: what the client asks the server for while registering, and the login.
#include "engine/MessageTags.h"
#include "engine/TIdIRC.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace morva {
namespace {

// The capabilities the client asks for when the server offers them, and what each is for here.
// clang-format off
constexpr std::string_view kWantedCaps[] = {
    "multi-prefix",      // names replies and WHO list every status prefix of a member
    "userhost-in-names", // names replies carry each member's address
    "away-notify",       // AWAY lines keep the members' away state
    "account-notify",    // ACCOUNT lines keep the members' accounts
    "extended-join",     // JOIN lines carry the account and the real name
    "chghost",           // CHGHOST lines keep addresses right when a host changes
    "server-time",       // lines carry the time they were said (a bouncer's playback above all)
    "message-tags",      // tags on any line
    "cap-notify",        // the server says when it offers or withdraws a capability
    "invite-notify",     // invitations to channels we are on
    "setname",           // real-name changes
    "sasl",              // the login while registering, asked for only with an account or a certificate
    "soju.im/bouncer-networks",        // a bouncer's networks: listed, or this link bound to one (TIdIRC_Bouncer.cpp)
    "soju.im/bouncer-networks-notify", // the bouncer says when a network comes, changes or goes
    "batch",             // the bouncer's list of networks comes as one batch; asked for from such a bouncer only
};
// clang-format on

// The name of "name=value".
std::string_view capName(std::string_view cap)
{
    return cap.substr(0, cap.find('='));
}

template <class F> void forEachWord(std::string_view list, F f)
{
    while (!list.empty()) {
        const std::size_t b = list.find(' ');
        if (const std::string_view w = list.substr(0, b); !w.empty())
            f(w);
        if (b == std::string_view::npos)
            break;
        list.remove_prefix(b + 1);
    }
}

} // namespace

bool TIdIRC::CapEnabled(std::string_view cap) const
{
    return std::find(m_caps.begin(), m_caps.end(), cap) != m_caps.end();
}

// CAP * LS [*] :<caps>, CAP * ACK :<caps>, CAP * NAK :<caps>, CAP * NEW :<caps>, CAP * DEL :<caps>
void TIdIRC::capLine(std::string_view sub, std::string_view list, bool more)
{
    if (sub == "LS") {
        if (!m_capOffered.empty())
            m_capOffered += ' ';
        m_capOffered.append(list);
        if (more)
            return; // a multi-line reply goes on
        const std::string offered = std::move(m_capOffered);
        m_capOffered.clear();
        forEachWord(offered, [&](std::string_view cap) {
            if (capName(cap) == "sts" && OnNote)
                OnNote(this, TIdIRCNote::StsPolicy, std::string(cap.substr(std::min(cap.size(), std::size_t{4}))));
        });
        // The host may have left this link for a secure one.
        if (!Connected())
            return;
        capRequestWanted(offered);
        if (m_capRequests == 0)
            capEnd();
    } else if (sub == "NEW") {
        capRequestWanted(list);
    } else if (sub == "DEL") {
        forEachWord(list, [&](std::string_view cap) { std::erase(m_caps, std::string(capName(cap))); });
    } else if (sub == "ACK" || sub == "NAK") {
        if (m_capRequests > 0)
            --m_capRequests;
        if (sub == "ACK") {
            forEachWord(list, [&](std::string_view cap) {
                if (cap.front() == '-') {
                    std::erase(m_caps, std::string(capName(cap.substr(1))));
                } else if (!CapEnabled(capName(cap))) {
                    m_caps.emplace_back(capName(cap));
                    if (capName(cap) == "sasl" && m_state == TIdIRCState::Registering)
                        saslStart();
                }
            });
        }
        if (m_capRequests == 0 && !m_saslRunning)
            capEnd();
    }
}

// Asks for every wanted capability the list offers that is not granted yet, in lines that stay short.
void TIdIRC::capRequestWanted(std::string_view offered)
{
    const bool login = (!SaslAccount.empty() && !SaslPassword.empty()) || SaslExternal;
    std::string req;
    auto flush = [&] {
        if (req.empty())
            return;
        ++m_capRequests;
        SendRaw("CAP REQ :" + req);
        req.clear();
    };
    forEachWord(offered, [&](std::string_view cap) {
        const std::string_view name = capName(cap);
        if (CapEnabled(name) || (name == "sasl" && !login) || !bouncerCapWanted(name, offered))
            return;
        if (std::find(std::begin(kWantedCaps), std::end(kWantedCaps), name) == std::end(kWantedCaps))
            return;
        if (req.size() + name.size() > 400)
            flush();
        if (!req.empty())
            req += ' ';
        req.append(name);
    });
    flush();
}

void TIdIRC::capEnd()
{
    if (m_capEnded)
        return;
    m_capEnded = true;
    if (m_state == TIdIRCState::Registering) {
        bouncerBeforeCapEnd();
        SendRaw("CAP END");
    }
}

void TIdIRC::saslStart()
{
    m_saslRunning = true;
    SendRaw(SaslExternal && SaslPassword.empty() ? "AUTHENTICATE EXTERNAL" : "AUTHENTICATE PLAIN");
}

// AUTHENTICATE +: the server waits for the credentials, sent in pieces of 400 and closed by "+" when the last
// piece was a whole one.
void TIdIRC::saslContinue()
{
    if (!m_saslRunning)
        return;
    if (SaslExternal && SaslPassword.empty()) {
        SendRaw("AUTHENTICATE +");
        return;
    }
    std::string plain = SaslAccount;
    plain += '\0';
    plain += SaslAccount;
    plain += '\0';
    plain += SaslPassword;
    const std::string payload = base64(plain);
    std::size_t at = 0;
    for (; at + 400 <= payload.size(); at += 400)
        SendRaw("AUTHENTICATE " + payload.substr(at, 400));
    SendRaw(at < payload.size() ? "AUTHENTICATE " + payload.substr(at) : std::string("AUTHENTICATE +"));
}

// 900/903 the login went through; 902, 904-907 it did not. Either way registration goes on, unless the login was
// required.
void TIdIRC::saslResult(int code, const std::string& text)
{
    if (code == 900) {
        if (OnNote)
            OnNote(this, TIdIRCNote::SaslDone, text);
        return;
    }
    if (!m_saslRunning)
        return;
    m_saslRunning = false;
    if (code != 903) {
        if (OnNote)
            OnNote(this, TIdIRCNote::SaslFailed, text);
        if (SaslRequired) {
            Disconnect(true);
            return;
        }
    }
    if (m_capRequests == 0)
        capEnd();
}

} // namespace morva
