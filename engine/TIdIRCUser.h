// One user the engine knows of.
#pragma once

#include <cstdint>
#include <memory>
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
    const std::string& Reason() const { return details().reason; }
    void SetReason(std::string reason) { store(&Details::reason, std::move(reason)); }
    // What the server tells of the user beyond the prefix, where it announces it (account-notify, away-notify,
    // extended-join, setname): the account logged in to ("" none known), the away text, the real name.
    const std::string& Account() const { return details().account; }
    void SetAccount(std::string account) { store(&Details::account, std::move(account)); }
    bool Away() const { return m_away; }
    const std::string& AwayText() const { return details().awayText; }
    void SetAway(bool away, std::string text)
    {
        m_away = away;
        store(&Details::awayText, std::move(text));
    }
    const std::string& RealName() const { return details().realName; }
    void SetRealName(std::string name) { store(&Details::realName, std::move(name)); }
    void SetAddress(std::string address) { m_address = std::move(address); }
    int RefCount() const { return m_refCount; }

private:
    friend class TIdIRCUsers;
    TIdIRCUser(TIdIRC* owner, std::string nick, std::string address, std::uint64_t seq)
        : m_owner(owner), m_nick(std::move(nick)), m_address(std::move(address)), m_seq(seq)
    {}

    // What most users of a big channel never have, kept apart: a names reply of ten thousand makes ten thousand
    // records, and every byte of them is memory touched for the first time.
    struct Details
    {
        std::string reason;
        std::string account;
        std::string awayText;
        std::string realName;
    };
    const Details& details() const
    {
        static const Details none;
        return m_details ? *m_details : none;
    }
    // An empty value needs no details of its own.
    void store(std::string Details::*field, std::string value)
    {
        if (!m_details) {
            if (value.empty())
                return;
            m_details = std::make_unique<Details>();
        }
        (*m_details).*field = std::move(value);
    }

    TIdIRC* m_owner;
    std::string m_nick;
    std::string m_address;
    std::unique_ptr<Details> m_details;
    bool m_away = false;
    int m_refCount = 1;
    std::uint64_t m_seq; // creation order, so that the first match of a nick is the oldest record
};

} // namespace morva
