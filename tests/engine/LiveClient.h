// An engine on a real server, for the integration tests: its event log, and the server time, the tags and the
// arrival time of every message it was told of.
#pragma once

#include "engine/TIdIRC.h"
#include "tests/support/LoopHost.h"
#include "tools/EventPrinter.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace morva::test {

inline std::int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct LiveClient
{
    LiveClient(LoopHost& host, int port, const std::string& nick) : irc(host)
    {
        irc.Host = "127.0.0.1";
        irc.Port = port;
        irc.SetNick(nick);
        irc.Username = nick;
        irc.RealName = nick + " tester";
        probe::attachPrinter(irc, [this](const std::string& l) { log.push_back(l); });
        auto printed = irc.OnMessage;
        irc.OnMessage = [this, printed](TIdIRC* s, TIdIRCUser* u, TIdIRCChannel* c, const std::string& text) {
            times.push_back(irc.LineTime());
            arrivals.push_back(wallClockMs());
            texts.push_back(text);
            tags.emplace_back(irc.LineTags());
            printed(s, u, c, text);
        };
    }
    bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    bool hasPrefix(const std::string& p) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(p, 0) == 0; });
    }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind("OnSend\t", 0) == 0)
                out.push_back(l.substr(7));
        return out;
    }
    std::string dump() const
    {
        std::string s;
        for (const auto& l : log)
            s += "  " + l + "\n";
        return s;
    }
    // This engine's record of another user.
    TIdIRCUser* user(const std::string& nick) { return irc.Users().FindUser(nick); }

    std::vector<std::string> log;
    std::vector<std::optional<std::int64_t>> times;
    std::vector<std::string> tags;
    std::vector<std::int64_t> arrivals;
    std::vector<std::string> texts;
    TIdIRC irc;
};

} // namespace morva::test
