// The main window's view of the numeric server replies: the welcome block, whois, the administrative lines, and
// the replies that feed the channel list and the channel settings dialog.
#include "text/Cp1251.h"
#include "text/TextUtil.h"
#include "ui/dialogs/TForm9.h"
#include "ui/main/EventText.h"
#include "ui/main/RawLine.h"
#include "ui/main/TForm1.h"

#include <string>
#include <string_view>
#include <vector>

namespace morva {

using events::afterOrAll;
using events::beforeOrEmpty;
using events::cat;
using events::kHead;
using events::kPlain;

namespace {

// The words of the whois lines, built once.
struct WhoisWords
{
    std::string is;       // "^B является "
    std::string realName; // "^B реальное имя: "
    std::string channels; // "^B каналы: "
    std::string server;   // "^B сервер: "
    std::string idle;     // "^B время простоя: "
    std::string seconds;  // "сек."
};

const WhoisWords& whoisWords()
{
    static const WhoisWords w{
        std::string("\x02 является "), std::string("\x02 реальное имя: "),  std::string("\x02 каналы: "),
        std::string("\x02 сервер: "),  std::string("\x02 время простоя: "), std::string("сек."),
    };
    return w;
}

// After the time stamp: plain, then dark blue, the colour of every server reply line.
constexpr std::string_view kReply = "\x03 \x03"
                                    "02";

// Word n (1-based) of a reply, the words cut at single blanks: the text after n - 1 blanks, up to the next blank.
// A last word with no blank after it comes out empty, as do missing words; the reply lines always carry a
// trailing parameter after the words they are read for, so no word that matters is lost that way.
std::string_view replyWord(std::string_view s, int n)
{
    for (int i = 1; i < n; ++i)
        s = afterOrAll(s, ' ');
    return beforeOrEmpty(s, ' ');
}

// The parameters of a reply after our own nick: the middle ones, and the trailing one (after " :").
struct ReplyParams
{
    std::vector<std::string_view> middle;
    std::string_view trailing;
};

ReplyParams replyParams(std::string_view content)
{
    ReplyParams p;
    // The trailing parameter starts at the first word that begins with ":"; a ":" inside a word ("CHANLIMIT=#:10")
    // is part of it.
    bool first = true;
    while (!content.empty()) {
        while (!content.empty() && content.front() == ' ')
            content.remove_prefix(1);
        if (content.empty())
            break;
        if (content.front() == ':') {
            p.trailing = content.substr(1);
            break;
        }
        const std::size_t end = content.find(' ');
        const std::string_view word = content.substr(0, end);
        if (!first)
            p.middle.push_back(word);
        first = false;
        content = end == std::string_view::npos ? std::string_view() : content.substr(end);
    }
    return p;
}

std::string joined(const std::vector<std::string_view>& words)
{
    std::string out;
    for (std::string_view w : words) {
        if (!out.empty())
            out += ' ';
        out.append(w);
    }
    return out;
}

// The words of the server description lines, built once.
struct ServerWords
{
    std::string server = std::string("Сервер ");
    std::string version = std::string(", версия ");
    std::string userModes = std::string(", режимы пользователей: ");
    std::string channelModes = std::string(", режимы каналов: ");
    std::string supports = std::string("Сервер поддерживает: ");
};
const ServerWords& serverWords()
{
    static const ServerWords w;
    return w;
}

} // namespace

// :server 004 <me> <server> <version> <user modes> <channel modes> [<modes with a parameter>]
void TForm1::rawServerInfo(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const ServerWords& w = serverWords();
    const auto at = [&](std::size_t i) { return i < p.middle.size() ? p.middle[i] : std::string_view(); };
    std::string text = cat({w.server, at(0)});
    if (!at(1).empty())
        text += cat({w.version, at(1)});
    if (!at(2).empty())
        text += cat({w.userModes, at(2)});
    if (!at(3).empty())
        text += cat({w.channelModes, at(3)});
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, text}));
}

// :server 005 <me> <token>... :are supported by this server. The tokens, not the closing words.
void TForm1::rawSupported(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    if (p.middle.empty())
        return;
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, serverWords().supports, joined(p.middle)}));
}

// :server 375 <me> :- <server> Message of the day -, 372 (a line of it), 376 (its end), 422 (there is none), and the
// user counts: 251 :There are <n> users..., 255 :I have <n> clients..., 265/266 [<n> <max>] :Current users...
void TForm1::rawServerNews(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const std::string text = p.trailing.empty() ? joined(p.middle) : std::string(p.trailing);
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, text}));
}

// :server 252 <me> <n> :operator(s) online, 253 (unknown connections), 254 (channels formed): the number leads.
void TForm1::rawServerCount(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    std::string text = joined(p.middle);
    if (!p.trailing.empty())
        text += cat({text.empty() ? "" : " ", p.trailing});
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, text}));
}

// :server 001 <me> :Welcome to the network <me>!<ident>@<host>, and 002, 003, 006 to 008 alike
void TForm1::rawWelcome(const RawLine& l)
{
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, afterOrAll(l.content, ':')}));
}

// :server 311 <me> <nick> <ident> <host> * :<real name>
void TForm1::rawWhoisUser(const RawLine& l)
{
    const std::string window = activeWindowName();
    const std::string_view nick = replyWord(l.content, 2);
    showIn(window, cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().is, nick, "!", replyWord(l.content, 3),
                        "@", replyWord(l.content, 4)}));
    showIn(window, cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().realName, afterOrAll(l.content, ':')}));
}

// :server 312 <me> <nick> <server> :<server info>
void TForm1::rawWhoisServer(const RawLine& l)
{
    const std::string_view nick = replyWord(l.content, 2);
    showIn(activeWindowName(),
           cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().server, replyWord(l.content, 3)}));
}

// :server 317 <me> <nick> <seconds> <signon> :seconds idle, signon time
void TForm1::rawWhoisIdle(const RawLine& l)
{
    const std::string_view nick = replyWord(l.content, 2);
    showIn(activeWindowName(), cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().idle,
                                    replyWord(l.content, 3), whoisWords().seconds}));
}

// :server 319 <me> <nick> :<channels, each with its status prefix>
void TForm1::rawWhoisChannels(const RawLine& l)
{
    const std::string_view nick = replyWord(l.content, 2);
    showIn(activeWindowName(),
           cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().channels, afterOrAll(l.content, ':')}));
}

// :server 321 <me> Channel :Users  Name. A new list starts: the old rows go, the window comes up.
void TForm1::rawListStart(const RawLine& /*l*/)
{
    if (!Form9)
        return;
    Form9->clearRows();
    Form9->show();
}

// :server 322 <me> <channel> <users> :<topic>. Rows are added whether the list is visible or not.
void TForm1::rawListItem(const RawLine& l)
{
    if (Form9)
        Form9->AddNewQ(std::string(replyWord(l.content, 2)), std::string(replyWord(l.content, 3)),
                       std::string(afterOrAll(l.content, ':')));
}

// :server 324 <me> <channel> +<modes> [<params>]. Only the settings dialog's own query is answered here; the mode
// event shows the reply in the channel's window otherwise. The letters are the word after the channel: what
// follows are the parameters of the modes that take one (a key, a limit), whose characters are no modes.
void TForm1::rawChannelModes(const RawLine& l)
{
    m_modesTakenFor.clear();
    if (!channelSettingsShowing())
        return;
    const std::string_view content = text::trim(l.content);
    const std::string channel(text::word(content, 2));
    std::string_view modes = text::word(content, 3);
    if (!modes.empty() && modes.front() == ':')
        modes.remove_prefix(1);
    if (!modes.empty() && modes.front() == '+')
        modes.remove_prefix(1);
    if (m_channelSettings->modesLoaded(channel, std::string(modes)))
        m_modesTakenFor = channel;
}

// :server 367 <me> <channel> <mask> [<setter> <time>]
void TForm1::rawBan(const RawLine& l)
{
    if (!channelSettingsShowing())
        return;
    const std::string_view content = text::trim(l.content);
    m_channelSettings->banLoaded(std::string(text::word(content, 2)), std::string(text::word(content, 3)));
}

// :server 256 <me> <server> :Administrative info, and 257, 258: everything after our own nick.
void TForm1::rawAdmin(const RawLine& l)
{
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, afterOrAll(l.content, ' ')}));
}

} // namespace morva
