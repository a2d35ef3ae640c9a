// The main window's view of the numeric server replies: the welcome block, whois, away and invitations, who set a
// topic, the administrative lines, and the replies that feed the channel list and the channel settings dialog.
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "text/Unicode.h"
#include "ui/dialogs/TForm9.h"
#include "ui/main/ChannelSettingsLink.h"
#include "ui/main/EventText.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/RawLine.h"
#include "ui/main/Session.h"
#include "ui/main/SessionHost.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

namespace morva {

using events::afterOrAll;
using events::beforeOrEmpty;
using events::cat;
using events::kHead;
using events::kPlain;

namespace {

// The words of the whois lines and of the other replies about users, built once.
struct WhoisWords
{
    std::string is = "\x02 является ";
    std::string realName = "\x02 реальное имя: ";
    std::string channels = "\x02 каналы: ";
    std::string server = "\x02 сервер: ";
    std::string idle = "\x02 время простоя: ";
    std::string signedOn = ", в сети с ";
    std::string operatorLine = "\x02 — оператор IRC";
    std::string was = "\x02 был ";
    std::string wasRealName = ", реальное имя: ";
    std::string end = "Конец сведений о \x02";
    std::string account = "\x02 учётная запись: ";
    std::string actually = "\x02 настоящий адрес: ";
    std::string secure = "\x02 использует защищённое соединение";
    std::string certificate = "\x02 отпечаток сертификата: ";
    std::string away = "\x02 отсутствует: ";
    std::string back = "Вы больше не отмечены как отсутствующий";
    std::string gone = "Вы отмечены как отсутствующий";
    std::string noTopic = "Тема канала не установлена";
    std::string topicBy = "Тему установил ";
    std::string invited = "\x02 приглашён на канал ";
    std::string invitesYou = "\x02 приглашает вас на канал ";
    std::string invitedOther = "\x02 пригласил ";
    std::string toChannel = " на канал ";
};

const WhoisWords& whoisWords()
{
    static const WhoisWords w;
    return w;
}

// A count of seconds, minutes... with the noun in the form Russian wants after that number.
std::string counted(long long n, const char* one, const char* few, const char* many)
{
    const long long lastTwo = n % 100;
    const long long last = n % 10;
    const char* noun = (lastTwo >= 11 && lastTwo <= 14) ? many
                       : last == 1                      ? one
                       : (last >= 2 && last <= 4)       ? few
                                                        : many;
    return std::to_string(n) + " " + noun;
}

// "1 день 2 часа 5 минут 42 секунды": the parts that are not zero, the seconds when all are.
std::string durationWords(long long seconds)
{
    const long long days = seconds / 86400;
    const long long hours = seconds / 3600 % 24;
    const long long minutes = seconds / 60 % 60;
    const long long rest = seconds % 60;
    std::string out;
    const auto add = [&](long long n, const char* one, const char* few, const char* many) {
        if (n == 0)
            return;
        if (!out.empty())
            out += ' ';
        out += counted(n, one, few, many);
    };
    add(days, "день", "дня", "дней");
    add(hours, "час", "часа", "часов");
    add(minutes, "минута", "минуты", "минут");
    add(rest, "секунда", "секунды", "секунд");
    return out.empty() ? counted(0, "секунда", "секунды", "секунд") : out;
}

// A number of seconds written as the server sends it (digits only).
std::optional<long long> secondsIn(std::string_view s)
{
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0)
        return std::nullopt;
    return v;
}

// A moment given in seconds since 1970, in local time as the lines show dates.
std::string dateOf(long long secondsSince1970)
{
    return text::fromQString(
        QDateTime::fromSecsSinceEpoch(secondsSince1970).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}

// The nick part of "nick!user@host" (a setter as most servers name it); all of it when it names no address.
std::string_view nickOf(std::string_view mask)
{
    return mask.substr(0, mask.find('!'));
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
void Session::rawServerInfo(const RawLine& l)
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
void Session::rawSupported(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    if (p.middle.empty())
        return;
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, serverWords().supports, joined(p.middle)}));
}

// :server 375 <me> :- <server> Message of the day -, 372 (a line of it), 376 (its end), 422 (there is none), and the
// user counts: 251 :There are <n> users..., 255 :I have <n> clients..., 265/266 [<n> <max>] :Current users...
void Session::rawServerNews(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const std::string text = p.trailing.empty() ? joined(p.middle) : std::string(p.trailing);
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, text}));
}

// :server 252 <me> <n> :operator(s) online, 253 (unknown connections), 254 (channels formed): the number leads.
void Session::rawServerCount(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    std::string text = joined(p.middle);
    if (!p.trailing.empty())
        text += cat({text.empty() ? "" : " ", p.trailing});
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, text}));
}

// :server 001 <me> :Welcome to the network <me>!<ident>@<host>, and 002, 003, 006 to 008 alike
void Session::rawWelcome(const RawLine& l)
{
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, afterOrAll(l.content, ':')}));
}

// :server 311 <me> <nick> <ident> <host> * :<real name>
void Session::rawWhoisUser(const RawLine& l)
{
    const std::string window = whereTheUserLooks();
    const std::string_view nick = replyWord(l.content, 2);
    showIn(window, cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().is, nick, "!", replyWord(l.content, 3),
                        "@", replyWord(l.content, 4)}));
    showIn(window, cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().realName, afterOrAll(l.content, ':')}));
}

// :server 312 <me> <nick> <server> :<server info>
void Session::rawWhoisServer(const RawLine& l)
{
    const std::string_view nick = replyWord(l.content, 2);
    showIn(whereTheUserLooks(),
           cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().server, replyWord(l.content, 3)}));
}

// :server 317 <me> <nick> <seconds> [<signon>] :seconds idle, signon time. The idle time in words, the sign-on
// time as a date; a value that is no number is shown as it came.
void Session::rawWhoisIdle(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const auto at = [&](std::size_t i) { return i < p.middle.size() ? p.middle[i] : std::string_view(); };
    const WhoisWords& w = whoisWords();
    const auto idle = secondsIn(at(1));
    std::string text = cat({"\x02", at(0), w.idle, idle ? durationWords(*idle) : std::string(at(1))});
    if (const auto signon = secondsIn(at(2)); signon && *signon > 0)
        text += cat({w.signedOn, dateOf(*signon)});
    showIn(whereTheUserLooks(), cat({kHead, timeStamp(), kReply, text}));
}

// :server 313 <me> <nick> :is an IRC operator
void Session::rawWhoisOperator(const RawLine& l)
{
    showAboutUser(l, whoisWords().operatorLine, {});
}

// :server 314 <me> <nick> <ident> <host> * :<real name>, a user who was here under that nick
void Session::rawWhowasUser(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const auto at = [&](std::size_t i) { return i < p.middle.size() ? p.middle[i] : std::string_view(); };
    const WhoisWords& w = whoisWords();
    showIn(whereTheUserLooks(), cat({kHead, timeStamp(), kReply, "\x02", at(0), w.was, at(0), "!", at(1), "@", at(2),
                                     w.wasRealName, p.trailing}));
}

// :server 318 <me> <nick> :End of WHOIS list
void Session::rawWhoisEnd(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    showIn(whereTheUserLooks(),
           cat({kHead, timeStamp(), kReply, whoisWords().end, p.middle.empty() ? "" : p.middle[0], "\x02"}));
}

// :server 330 <me> <nick> <account> :is logged in as
void Session::rawWhoisAccount(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    showAboutUser(l, whoisWords().account, p.middle.size() > 1 ? p.middle[1] : std::string_view());
}

// :server 338 <me> <nick> [<user@host>] <ip> :actually using host (the servers differ in what comes before the
// text): every word after the nick.
void Session::rawWhoisActually(const RawLine& l)
{
    ReplyParams p = replyParams(l.content);
    if (!p.middle.empty())
        p.middle.erase(p.middle.begin());
    showAboutUser(l, whoisWords().actually, joined(p.middle));
}

// :server 671 <me> <nick> :is using a secure connection
void Session::rawWhoisSecure(const RawLine& l)
{
    showAboutUser(l, whoisWords().secure, {});
}

// :server 276 <me> <nick> :has client certificate fingerprint <fingerprint>. The fingerprint is the text's last
// word.
void Session::rawWhoisCertificate(const RawLine& l)
{
    const std::string_view text = replyParams(l.content).trailing;
    const std::size_t blank = text.rfind(' ');
    showAboutUser(l, whoisWords().certificate, blank == std::string_view::npos ? text : text.substr(blank + 1));
}

// :server 301 <me> <nick> :<away message>, the answer to a message or a whois for a user who is away
void Session::rawAway(const RawLine& l)
{
    showAboutUser(l, whoisWords().away, replyParams(l.content).trailing);
}

// :server 305 <me> :You are no longer marked as being away
void Session::rawUnaway(const RawLine& /*l*/)
{
    showIn(whereTheUserLooks(), cat({kHead, timeStamp(), kReply, whoisWords().back}));
}

// :server 306 <me> :You have been marked as being away
void Session::rawNowAway(const RawLine& /*l*/)
{
    showIn(whereTheUserLooks(), cat({kHead, timeStamp(), kReply, whoisWords().gone}));
}

// :server 341 <me> <nick> <channel>: our invitation went out
void Session::rawInviting(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const auto at = [&](std::size_t i) { return i < p.middle.size() ? p.middle[i] : std::string_view(); };
    // Some servers send the channel as the trailing parameter.
    const std::string_view channel = at(1).empty() ? p.trailing : at(1);
    showIn(whereTheUserLooks(), cat({kHead, timeStamp(), kReply, "\x02", at(0), whoisWords().invited, channel}));
}

// :nick!ident@host INVITE <me> :<channel>, shown where the user looks; and, where the server tells of the
// invitations of others, :nick!ident@host INVITE <other> <channel> in the channel's window when it is open.
void Session::rawInvite(const RawLine& l)
{
    std::string_view rest = text::trim(l.content);
    const std::string_view target = rest.substr(0, rest.find(' '));
    rest = text::trim(rest.substr(target.size()));
    if (!rest.empty() && rest.front() == ':')
        rest.remove_prefix(1);
    const std::string_view channel = rest.substr(0, rest.find(' '));
    if (target.empty() || channel.empty())
        return;
    const WhoisWords& w = whoisWords();
    const std::string_view invite = "\x03 \x03"
                                    "03\x02";
    if (text::sameNick(target, IdIRC1.Nick(), NickCaseMapping())) {
        showIn(whereTheUserLooks(), cat({kHead, timeStamp(), invite, l.nick, w.invitesYou, channel}),
               TabActivity::Level::Mention);
        return;
    }
    const std::string window = text::upper(channel);
    if (m_registry.IndexOf(window, WindowRegistry::Kind::View) >= 0)
        showIn(window, cat({kHead, timeStamp(), invite, l.nick, w.invitedOther, target, w.toChannel, channel}),
               TabActivity::Level::Event);
}

// :server 331 <me> <channel> :No topic is set. The settings dialog waiting for the topic takes it as empty.
void Session::rawNoTopic(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    if (p.middle.empty())
        return;
    const std::string channel = text::upper(p.middle[0]);
    if (channelSettingsShowing() && m_host.channelSettings()->topicLoaded(channel, std::string()))
        return;
    showIn(channel, cat({kHead, timeStamp(),
                         "\x03 \x03"
                         "3",
                         whoisWords().noTopic, "\x03"}));
}

// :server 333 <me> <channel> <setter> <time>, after the topic reply: who set the topic and when. Dropped when the
// settings dialog took that topic.
void Session::rawTopicSetBy(const RawLine& l)
{
    const ReplyParams p = replyParams(l.content);
    const auto at = [&](std::size_t i) { return i < p.middle.size() ? p.middle[i] : std::string_view(); };
    // The time may come as the trailing parameter.
    const std::string_view when = at(2).empty() ? p.trailing : at(2);
    if (at(0).empty())
        return;
    const std::string channel = text::upper(at(0));
    if (!m_topicTakenFor.empty() && text::sameText(m_topicTakenFor, channel)) {
        m_topicTakenFor.clear();
        return;
    }
    const auto seconds = secondsIn(when);
    showIn(channel,
           cat({kHead, timeStamp(),
                "\x03 \x03"
                "3",
                whoisWords().topicBy, nickOf(at(1)), seconds ? " " : "", seconds ? dateOf(*seconds) : "", "\x03"}));
}

std::string Session::whereTheUserLooks() const
{
    std::string window = windowInView();
    return window.empty() ? events::words().system : window;
}

void Session::showAboutUser(const RawLine& l, std::string_view words, std::string_view value)
{
    const ReplyParams p = replyParams(l.content);
    showIn(whereTheUserLooks(),
           cat({kHead, timeStamp(), kReply, "\x02", p.middle.empty() ? "" : p.middle[0], words, value}));
}

// :server 319 <me> <nick> :<channels, each with its status prefix>
void Session::rawWhoisChannels(const RawLine& l)
{
    const std::string_view nick = replyWord(l.content, 2);
    showIn(whereTheUserLooks(),
           cat({kHead, timeStamp(), kReply, "\x02", nick, whoisWords().channels, afterOrAll(l.content, ':')}));
}

// :server 321 <me> Channel :Users  Name. A new list starts: the old rows go, the window comes up.
void Session::rawListStart(const RawLine& /*l*/)
{
    TForm9* Form9 = m_host.channelList();
    if (!Form9)
        return;
    Form9->clearRows();
    Form9->show();
}

// :server 322 <me> <channel> <users> :<topic>. Rows are added whether the list is visible or not.
void Session::rawListItem(const RawLine& l)
{
    if (TForm9* Form9 = m_host.channelList())
        Form9->AddNewQ(std::string(replyWord(l.content, 2)), std::string(replyWord(l.content, 3)),
                       std::string(afterOrAll(l.content, ':')));
}

// :server 324 <me> <channel> +<modes> [<params>]. Only the settings dialog's own query is answered here; the mode
// event shows the reply in the channel's window otherwise. The letters are the word after the channel: what
// follows are the parameters of the modes that take one (a key, a limit), whose characters are no modes.
void Session::rawChannelModes(const RawLine& l)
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
    if (m_host.channelSettings()->modesLoaded(channel, std::string(modes)))
        m_modesTakenFor = channel;
}

// :server 367 <me> <channel> <mask> [<setter> <time>]
void Session::rawBan(const RawLine& l)
{
    if (!channelSettingsShowing())
        return;
    const std::string_view content = text::trim(l.content);
    m_host.channelSettings()->banLoaded(std::string(text::word(content, 2)), std::string(text::word(content, 3)));
}

// :server 256 <me> <server> :Administrative info, and 257, 258: everything after our own nick.
void Session::rawAdmin(const RawLine& l)
{
    showIn(events::words().system, cat({kHead, timeStamp(), kReply, afterOrAll(l.content, ' ')}));
}

} // namespace morva
