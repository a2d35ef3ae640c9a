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

// The most of a multi-line LS offer kept (about forty full lines; real offers take one to three): a server that
// never ends its offer must not fill the memory, so past it the offer counts as complete.
constexpr std::size_t kMaxCapOffered = 16 * 1024;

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
        if (more && m_capOffered.size() < kMaxCapOffered)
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
        noteSaslOffer(offered);
        // A required login the list rules out ends the link before anything else is sent.
        if (SaslRequired && (!m_saslOffered || saslMechanism().empty())) {
            capEnd();
            return;
        }
        // The server holds the registration until CAP END: the lines that waited for the list may go now.
        if (m_registrationHeld)
            sendNickUser();
        capRequestWanted(offered);
        if (m_capRequests == 0)
            capEnd();
    } else if (sub == "NEW") {
        noteSaslOffer(list);
        capRequestWanted(list);
    } else if (sub == "DEL") {
        forEachWord(list, [&](std::string_view cap) {
            std::erase(m_caps, std::string(capName(cap)));
            if (capName(cap) == "sasl")
                m_saslOffered = false;
        });
    } else if (sub == "ACK" || sub == "NAK") {
        if (m_capRequests > 0)
            --m_capRequests;
        if (sub == "ACK") {
            forEachWord(list, [&](std::string_view cap) {
                if (cap.front() == '-') {
                    std::erase(m_caps, std::string(capName(cap.substr(1))));
                } else if (!CapEnabled(capName(cap))) {
                    m_caps.emplace_back(capName(cap));
                    if (capName(cap) == "sasl" && m_state == TIdIRCState::Registering && !m_saslDone)
                        saslStart();
                }
            });
        }
        if (m_capRequests == 0 && !m_saslRunning)
            capEnd();
    }
}

// sasl=<mechanisms> lists what the server takes; sasl alone says nothing about them.
void TIdIRC::noteSaslOffer(std::string_view offered)
{
    forEachWord(offered, [&](std::string_view cap) {
        if (capName(cap) != "sasl")
            return;
        m_saslOffered = true;
        m_saslMechanisms.assign(cap.size() > 5 ? cap.substr(5) : std::string_view());
    });
}

// Asks for every wanted capability the list offers that is not granted yet, in lines that stay short.
void TIdIRC::capRequestWanted(std::string_view offered)
{
    const bool login = !saslMechanism().empty();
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
    // Every way to the end of the negotiation passes here: without the login a required one stops it.
    if (SaslRequired && !m_saslDone && m_state == TIdIRCState::Registering) {
        if (!m_saslOffered)
            endUnidentified("no-sasl");
        else if (saslMechanism().empty())
            endUnidentified("mechanisms " + m_saslMechanisms);
        else if (!CapEnabled("sasl"))
            endUnidentified("refused");
        else
            endUnidentified("failed");
        return;
    }
    m_capEnded = true;
    if (m_state == TIdIRCState::Registering) {
        bouncerBeforeCapEnd();
        SendRaw("CAP END");
    }
}

// 421 or 451 for our CAP LS: the server knows no capabilities, so no login either.
void TIdIRC::capUnknown()
{
    if (SaslRequired && !m_saslDone && m_state == TIdIRCState::Registering) {
        endUnidentified("no-cap");
        return;
    }
    m_capEnded = true;
    if (m_registrationHeld)
        sendNickUser();
}

void TIdIRC::endUnidentified(const std::string& why)
{
    m_capEnded = true;
    m_saslRunning = false;
    if (OnNote)
        OnNote(this, TIdIRCNote::SaslMissing, why);
    Disconnect(true);
}

std::string TIdIRC::saslMechanism() const
{
    // A mechanism is offered when the server lists it, or lists none (an older server, or one that asks for
    // nothing but "sasl").
    auto listed = [&](std::string_view mechanism) {
        if (m_saslMechanisms.empty())
            return true;
        std::string_view list = m_saslMechanisms;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            if (list.substr(0, comma) == mechanism)
                return true;
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
        return false;
    };
    if (!SaslAccount.empty() && !SaslPassword.empty() && listed("PLAIN"))
        return "PLAIN";
    if (SaslExternal && listed("EXTERNAL"))
        return "EXTERNAL";
    return {};
}

void TIdIRC::saslStart()
{
    const std::string mechanism = saslMechanism();
    if (mechanism.empty())
        return;
    m_saslRunning = true;
    SendRaw("AUTHENTICATE " + mechanism);
}

// AUTHENTICATE +: the server waits for the credentials, sent in pieces of 400 and closed by "+" when the last
// piece was a whole one.
void TIdIRC::saslContinue()
{
    if (!m_saslRunning)
        return;
    if (saslMechanism() == "EXTERNAL") {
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
        m_saslDone = true;
        if (OnNote)
            OnNote(this, TIdIRCNote::SaslDone, text);
        return;
    }
    if (!m_saslRunning)
        return;
    m_saslRunning = false;
    if (code == 903)
        m_saslDone = true;
    else if (OnNote)
        OnNote(this, TIdIRCNote::SaslFailed, text);
    // A failed login that was required ends the connection here, whatever requests are still open.
    if (m_capRequests == 0 || (SaslRequired && !m_saslDone))
        capEnd();
}

} // namespace morva
