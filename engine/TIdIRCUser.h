// One user the engine knows of.
#pragma once

#include <cstdint>
#include <string>

namespace morva {

class TIdIRC;
class TIdIRCUsers;

// A user record, owned by the engine's user collection. Touched on the UI thread only. A record handed to an event
// is valid while the event runs; it may be released right after the line has been handled, so hosts copy what
// they need.
class TIdIRCUser
{
public:
    TIdIRC* Owner() const { return m_owner; }
    const std::string& Nick() const { return m_nick; }
    const std::string& Address() const { return m_address; }
    const std::string& Reason() const { return m_reason; }
    void SetReason(std::string reason) { m_reason = std::move(reason); }
    // What the server tells of the user beyond the prefix, where it announces it (account-notify, away-notify,
    // extended-join, setname): the account logged in to ("" none known), the away text, the real name.
    const std::string& Account() const { return m_account; }
    void SetAccount(std::string account) { m_account = std::move(account); }
    bool Away() const { return m_away; }
    const std::string& AwayText() const { return m_awayText; }
    void SetAway(bool away, std::string text)
    {
        m_away = away;
        m_awayText = std::move(text);
    }
    const std::string& RealName() const { return m_realName; }
    void SetRealName(std::string name) { m_realName = std::move(name); }
    void SetAddress(std::string address) { m_address = std::move(address); }
    int RefCount() const { return m_refCount; }

private:
    friend class TIdIRCUsers;
    TIdIRCUser(TIdIRC* owner, std::string nick, std::string address, std::uint64_t seq)
        : m_owner(owner), m_nick(std::move(nick)), m_address(std::move(address)), m_seq(seq)
    {}

    TIdIRC* m_owner;
    std::string m_nick;
    std::string m_address;
    std::string m_reason;
    std::string m_account;
    std::string m_awayText;
    std::string m_realName;
    bool m_away = false;
    int m_refCount = 1;
    std::uint64_t m_seq; // creation order, so that the first match of a nick is the oldest record
};

} // namespace morva
