// A session's handlers of member events: names replies, nick changes, channel modes and kicks.
#include "engine/TIdIRCChannel.h"
#include "engine/TIdIRCUser.h"
#include "engine/TIdIRCUsers.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "ui/main/EventText.h"
#include "ui/main/NickList.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/Session.h"
#include "ui/main/SessionHost.h"
#include "view/AppendLine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QTabWidget>

namespace morva {

using events::cat;
using events::isChannel;
using events::kHead;
using events::kPlain;
using events::words;

// :server 366 <me> <channel> :End of NAMES list: the channel's nick list rebuilt from the channel's members
void Session::IdIRC1Names(TIdIRC* /*Sender*/, TIdIRCUsers* AUsers, TIdIRCChannel* AChannel)
{
    events::guarded([&] {
        if (!AUsers || !AChannel)
            return;
        const std::string channelName = AChannel->Name();
        const std::string listName = text::upper(channelName);
        NickList* list = userListAt(FindUserList(listName));
        if (!list)
            return;
        list->Clear();
        const ServerRules& rules = IdIRC1.Rules();
        // The whole list is built in one go, without letting other work run: the lines after this one (another
        // channel's JOIN and its names) wait behind it and keep their order.
        try {
            for (int m = 0; m < AChannel->NamesCount(); ++m) {
                const std::string& nick = AChannel->NameAt(m);
                // One entry per member, with the highest of its privileges.
                const char prefix = rules.highestPrefix(static_cast<std::uint32_t>(AChannel->FlagsAt(m)));
                if (prefix)
                    list->Add(cat({std::string_view(&prefix, 1), nick}));
                else
                    list->Add(nick);
            }
        } catch (...) {
            // The entries added so far stay.
        }
    });
}

void Session::renameNickForms(int list, int view, const std::string& oldNick, const std::string& newNick,
                              std::string_view line)
{
    NickList* nicks = userListAt(list);
    if (!nicks)
        return;
    std::string form;
    const std::string_view prefixes = StatusPrefixes();
    for (std::size_t rank = 0; rank <= prefixes.size(); ++rank) {
        const std::string_view prefix = rank == 0 ? std::string_view() : prefixes.substr(rank - 1, 1);
        form = cat({prefix, oldNick});
        const int e = nicks->IndexOf(form);
        if (e < 0)
            continue;
        nicks->Replace(e, cat({prefix, newNick}));
        AppendLine(memoAt(view), line);
    }
}

// :old!ident@host NICK :<new>, someone else
void Session::IdIRC1NickChange(TIdIRC* /*Sender*/, TIdIRCUser* AUser, const std::string& ANewNick)
{
    events::guarded([&] {
        if (!AUser)
            return;
        const std::string old = AUser->Nick();
        const std::string line = cat({kHead, timeStamp(), kPlain,
                                      "\x03"
                                      "2",
                                      old, " [", AUser->Address(), "] ", words().nowKnownAs, ANewNick, "\x03"});
        // The window names are compared as the registry keeps them: the system window never matches a nick.
        const std::string oldWindow = events::queryWindow(old);
        const std::string renamed = events::queryWindow(text::upper(ANewNick));
        for (const int view : windowViews()) {
            if (view < 0)
                continue;
            const std::string name = m_registry.nameAt(view);
            if (text::sameText(name, oldWindow)) {
                const int existing = m_registry.IndexOf(renamed, WindowRegistry::Kind::View);
                if (existing >= 0 && existing != view) {
                    // Two tabs never share a name: the conversation goes on in the tab already open under the new
                    // nick, and the renamer's tab keeps its own history under the old one. Both say so.
                    AppendLine(memoAt(existing), line);
                    AppendLine(memoAt(view), line);
                    continue;
                }
                // The private window follows the other party to the new nick.
                m_registry.setNameAt(view, renamed);
                m_registry.setNameAt(view + 1, renamed + std::string(WindowRegistry::kTabsSuffix));
                m_registry.setNameAt(view + 2, renamed + std::string(WindowRegistry::kListSuffix));
                m_host.refreshTab(tabAt(view + 1));
                AppendLine(memoAt(view), line);
            }
            if (isChannel(name)) {
                renameNickForms(view + 2, view, old, ANewNick, line);
                m_host.refreshNickBox();
            }
        }
    });
}

// :old!ident@host NICK :<new>, ourselves; the engine's nick is the new one already
void Session::IdIRC1NickChanged(TIdIRC* /*Sender*/, const std::string& AOldNick)
{
    events::guarded([&] {
        const std::string now = IdIRC1.Nick();
        const std::string line = cat({kHead, timeStamp(), kPlain,
                                      "\x03"
                                      "2",
                                      AOldNick, words().nowKnownAs, now, "\x03"});
        for (const int view : windowViews()) {
            if (view < 0 || !isChannel(m_registry.nameAt(view)))
                continue;
            renameNickForms(view + 2, view, AOldNick, now, line);
            m_host.refreshNickBox();
        }
    });
}

// :nick!ident@host MODE <channel> <modes> [<params>...], and the answer to our query:
// :server 324 <me> <channel> <modes> [<params>...]
void Session::IdIRC1ChannelMode(TIdIRC* /*Sender*/, TIdIRCUser* AUser, TIdIRCChannel* AChannel,
                                const std::string& /*AChanName*/, const std::string& AModes)
{
    events::guarded([&] {
        if (!AChannel)
            return;
        const std::string channel = AChannel->Name();
        const std::string upper = text::upper(channel);
        // The settings dialog took this reply to its own query: its window does not show it.
        const bool taken = AUser == nullptr && text::sameText(m_modesTakenFor, channel);
        m_modesTakenFor.clear();
        const std::string modesLine = cat({kHead, timeStamp(),
                                           " \x03"
                                           "15",
                                           words().channelModes, AModes, "\x03"});
        const std::size_t space = AModes.find(' ');
        if (space == std::string::npos) {
            if (AModes.size() >= 2 && !taken)
                showIn(upper, modesLine);
            m_host.refreshNickBoxSoon();
            return;
        }

        // The letters and their parameters paired by the server's rules. A member keeps every status mode they
        // hold and the entry shows the highest: the engine's record has them as they were before this line, and
        // the changes are played over them in order.
        const ServerRules& rules = IdIRC1.Rules();
        std::vector<std::pair<std::string, std::uint32_t>> held; // nick, status bits, for the members changed here
        for (const ModeChange& m : rules.parseModes(AModes)) {
            if (!rules.isPrefixMode(m.letter) || m.param.empty())
                continue;
            NickList* list = userListAt(FindUserList(upper));
            const int e = FindNickEntry(m.param, channel);
            if (e < 0 || !list)
                continue;
            auto it =
                std::find_if(held.begin(), held.end(), [&](const auto& h) { return text::sameText(h.first, m.param); });
            const char shown = !(*list)[e].empty() && PrefixRank((*list)[e].front()) > 0 ? (*list)[e].front() : '\0';
            if (it == held.end()) {
                std::uint32_t bits = 0;
                if (const int r = AChannel->Find(m.param); r >= 0)
                    bits = static_cast<std::uint32_t>(AChannel->FlagsAt(r));
                else if (const std::size_t i = rules.prefixChars().find(shown); shown && i != std::string::npos)
                    bits = rules.memberBit(rules.prefixModes()[i]);
                held.emplace_back(m.param, bits);
                it = held.end() - 1;
            }
            const std::uint32_t bit = rules.memberBit(m.letter);
            it->second = m.adding ? (it->second | bit) : (it->second & ~bit);
            const char prefix = rules.highestPrefix(it->second);
            const std::string entry = prefix ? cat({std::string_view(&prefix, 1), m.param}) : m.param;
            if ((*list)[e] != entry) {
                // A grant moves the member to the end of the list as a new entry does; a loss keeps the place.
                if (m.adding && PrefixGrantReplaces(shown, prefix)) {
                    DelNick(upper, m.param);
                    AddNick(upper, entry);
                } else {
                    list->Replace(e, entry);
                }
            }
        }

        if (AUser) {
            showIn(upper,
                   cat({kHead, timeStamp(),
                        "\x03"
                        "3 ",
                        AUser->Nick(), "[", AUser->Address(), "]", words().modeSet, AModes}),
                   TabActivity::Level::Event);
        } else if (!taken) {
            // The answer to a mode query names no setter; with a key or a limit it is still the channel's modes.
            showIn(upper, modesLine);
        }
        m_host.refreshNickBoxSoon();
    });
}

// :kicker!ident@host KICK <channel> <victim> :<comment>, someone else kicked
void Session::IdIRC1Kick(TIdIRC* /*Sender*/, TIdIRCUser* AUser, TIdIRCUser* AVictim, TIdIRCChannel* AChannel)
{
    events::guarded([&] {
        if (!AUser || !AVictim || !AChannel)
            return;
        const std::string upper = text::upper(AChannel->Name());
        for (const int view : windowViews()) {
            if (view < 0 || !text::sameText(m_registry.nameAt(view), upper))
                continue;
            DelNick(upper, AVictim->Nick());
            AppendLine(memoAt(view), cat({kHead, timeStamp(), kPlain,
                                          "\x03"
                                          "4",
                                          AUser->Nick(), words().kicked, AVictim->Nick(), " [", AVictim->Address(),
                                          "] ", words().because, AVictim->Reason()}));
            noteActivity(view, TabActivity::Level::Event);
            m_host.refreshNickBoxSoon();
        }
    });
}

// :kicker!ident@host KICK <channel> <me> :<comment>. The channel's window stays, with its history and where the
// user was reading it, says who kicked and why, and lists no one; a join of the channel goes on in it.
void Session::IdIRC1Kicked(TIdIRC* /*Sender*/, TIdIRCUser* AUser, TIdIRCChannel* AChannel)
{
    events::guarded([&] {
        if (!AUser || !AChannel)
            return;
        const std::string upper = text::upper(AChannel->Name());
        const std::string line =
            cat({kHead, timeStamp(), kPlain,
                 "\x03"
                 "4",
                 AUser->Nick(), words().kickedYou, AChannel->Name(), " ", words().because, AUser->Reason()});
        const int view = m_registry.IndexOf(upper, WindowRegistry::Kind::View);
        if (view < 0) {
            showIn(words().system, line);
            return;
        }
        showIn(upper, line, TabActivity::Level::Mention);
        if (NickList* list = userListAt(FindUserList(upper)))
            list->Clear();
        m_host.refreshNickBox();
    });
}

} // namespace morva
