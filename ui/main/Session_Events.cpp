// A session's view of every incoming line (messages, notices, joins, parts, quits, topics), popups, the
// echo of sent lines and the automatic join after registration.
#include "engine/TIdIRCUser.h"
#include "popup/TMSNPopUp.h"
#include "skin/SkinManager.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/dialogs/TForm5.h"
#include "ui/main/ChannelSettingsLink.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/EventText.h"
#include "ui/main/Mentions.h"
#include "ui/main/NickList.h"
#include "ui/main/RawLine.h"
#include "ui/main/SecretMask.h"
#include "ui/main/Session.h"
#include "ui/main/SessionHost.h"
#include "util/WildMatch.h"
#include "view/AppendLine.h"
#include "view/FormatParser.h"
#include "view/TIRCMemo.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>

namespace morva {

namespace events {

const Words& words()
{
    static const Words w{
        std::string("Система"),
        std::string("Тема канала: "),
        std::string(" зашел на "),
        std::string(" покинул "),
        std::string("вышел из IRC"),
        std::string(" изменил тему на "),
        std::string(" теперь известен как "),
        std::string(" включил режим "),
        std::string("Режимы канала "),
        std::string(" кикнул "),
        std::string(" кикнул вас с канала "),
        std::string("по причине: "),
    };
    return w;
}

std::string cat(std::initializer_list<std::string_view> parts)
{
    std::size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string out;
    out.reserve(n);
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

std::string queryWindow(std::string_view nick)
{
    if (text::sameText(nick, words().system))
        return cat({std::string_view(&kQueryMark, 1), nick});
    return std::string(nick);
}

std::string_view beforeOrEmpty(std::string_view s, char c)
{
    const std::size_t i = s.find(c);
    return i == std::string_view::npos ? std::string_view() : s.substr(0, i);
}

std::string_view afterOrAll(std::string_view s, char c)
{
    const std::size_t i = s.find(c);
    return i == std::string_view::npos ? s : s.substr(i + 1);
}

std::string inBrackets(std::string_view reason)
{
    return reason.empty() ? std::string() : cat({" (", reason, ")"});
}

} // namespace events

using events::afterOrAll;
using events::beforeOrEmpty;
using events::cat;
using events::isChannel;
using events::kHead;
using events::kPlain;
using events::words;

const std::string& Session::timeStamp()
{
    // A line that carries the time it was said (a bouncer's playback, a server with server-time) shows that time,
    // with the date when it was not today.
    if (const auto said = IdIRC1.LineTime()) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(*said).toLocalTime();
        m_taggedStamp = text::fromQString(at.toString(
            at.date() == QDate::currentDate() ? QStringLiteral("hh:mm:ss") : QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        return m_taggedStamp;
    }
    return localTimeStamp();
}

const std::string& Session::localTimeStamp()
{
    // The local time costs a look at the time zone file each time it is asked for; the seconds of the system
    // clock do not, so the text is made again only when they change.
    const auto second =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stamp = text::fromQString(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    }
    return m_stamp;
}

void Session::showIn(const std::string& window, std::string_view line)
{
    showIn(window, line, TabActivity::Level::None);
}

bool Session::showIn(const std::string& window, std::string_view line, TabActivity::Level level, const LineMarks* marks)
{
    // A line whose window name came out empty (a sender without a nick, a reply without its separators) would
    // open a tab without a caption; it is dropped instead.
    if (window.empty())
        return false;
    // A channel the user has left: what the server sent before it took the PART must not open it again.
    if (isChannel(window) && leaving(window))
        return false;
    // A line said at a time the server names and shown in that window already is a playback of it (a bouncer
    // plays its buffer again after a reconnect): it is not shown twice.
    if (const auto said = IdIRC1.LineTime()) {
        auto& seen = m_seenTagged[text::upper(window)];
        const std::pair<std::int64_t, std::size_t> key{*said, std::hash<std::string_view>{}(line)};
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return false;
        seen.push_back(key);
        if (seen.size() > kSeenTaggedPerWindow)
            seen.pop_front();
    }
    const int view = FindMemo(window);
    AppendLine(memoAt(view), line, marks ? *marks : LineMarks{});
    noteActivity(view, level);
    return true;
}

void Session::showSaid(const std::string& window, std::string_view head, std::string_view nick, std::string_view tail,
                       std::string_view text, const std::string& popupTitle, const std::string& popupWindow)
{
    const bool privateWindow = !isChannel(window);
    // Our own lines coming back (a bouncer's playback of what we said) never speak to us.
    const bool mention = !text::sameText(nick, IdIRC1.Nick()) && m_host.mentions().mentions(text, IdIRC1.Nick());
    LineMarks marks;
    marks.highlight = mention;
    marks.nickFrom = static_cast<std::uint32_t>(strippedLength(head));
    marks.nickTo = marks.nickFrom + static_cast<std::uint32_t>(nick.size());
    const bool inView = text::sameText(windowInView(), window);
    const auto level = privateWindow || mention ? TabActivity::Level::Mention : TabActivity::Level::Message;
    if (!showIn(window, cat({head, nick, tail, text}), level, &marks))
        return;
    if (m_host.popupRule().wanted(m_host.appActive(), inView, privateWindow, mention))
        ShowPopUp(popupTitle, cat({nick, ": ", text}), popupWindow, privateWindow || mention);
}

void Session::showOwnNote(const std::string& window, std::string_view line)
{
    AppendLine(memoAt(FindMemo(window)), line);
}

bool Session::leaving(std::string_view channel) const
{
    return std::any_of(m_leaving.begin(), m_leaving.end(),
                       [&](const std::string& c) { return text::sameText(c, channel); });
}

void Session::setLeaving(const std::string& channel, bool on)
{
    m_leaving.erase(std::remove_if(m_leaving.begin(), m_leaving.end(),
                                   [&](const std::string& c) { return text::sameText(c, channel); }),
                    m_leaving.end());
    if (on)
        m_leaving.push_back(channel);
}

void Session::leaveWindow(const std::string& window, const std::string& reason, const std::string& typed)
{
    if (window.empty() || text::sameText(window, words().system))
        return;
    // A private window has nothing to leave on the server: it only closes.
    if (isChannel(window)) {
        IdIRC1.SendPart(typed.empty() ? window : typed, reason);
        setLeaving(window, true);
    }
    DeleteTabs(window);
}

bool Session::channelSettingsShowing() const
{
    const ChannelSettingsLink* link = m_host.channelSettings();
    return link && link->isShowing();
}

void Session::IdIRC1Raw(TIdIRC* /*Sender*/, TIdIRCUser* AUser, const std::string& ACommand, const std::string& AContent,
                        bool& /*Suppress*/)
{
    using Branch = void (Session::*)(const RawLine&);
    struct Row
    {
        std::string_view command;
        Branch branch;
    };
    // The commands this window shows, compared exactly; everything else (the ends of the lists other than the
    // whois) is left to the engine alone.
    // clang-format off
    static constexpr Row kRows[] = {
        {"PRIVMSG", &Session::rawPrivmsg},    // :nick!ident@host PRIVMSG <target> :<text>
        {"NOTICE",  &Session::rawNotice},     // :nick!ident@host NOTICE <target> :<text>  (or :server NOTICE ...)
        {"332",     &Session::rawTopicReply}, // :server 332 <me> <channel> :<topic>
        {"JOIN",    &Session::rawJoin},       // :nick!ident@host JOIN :<channel>
        {"PART",    &Session::rawPart},       // :nick!ident@host PART <channel> [:<reason>]
        {"QUIT",    &Session::rawQuit},       // :nick!ident@host QUIT :<reason>
        {"TOPIC",   &Session::rawTopic},      // :nick!ident@host TOPIC <channel> :<topic>
        {"001",     &Session::rawWelcome},    // :server 001 <me> :Welcome to the network ...
        {"002",     &Session::rawWelcome},    // :server 002 <me> :Your host is ...
        {"003",     &Session::rawWelcome},    // :server 003 <me> :This server was created ...
        {"004",     &Session::rawServerInfo}, // :server 004 <me> <server> <version> <user modes> <channel modes>
        {"005",     &Session::rawSupported},  // :server 005 <me> <token>... :are supported by this server
        {"006",     &Session::rawWelcome},
        {"007",     &Session::rawWelcome},
        {"008",     &Session::rawWelcome},
        {"311",     &Session::rawWhoisUser},  // :server 311 <me> <nick> <ident> <host> * :<real name>
        {"312",     &Session::rawWhoisServer},// :server 312 <me> <nick> <server> :<server info>
        {"317",     &Session::rawWhoisIdle},  // :server 317 <me> <nick> <seconds> <signon> :seconds idle, signon time
        {"319",     &Session::rawWhoisChannels}, // :server 319 <me> <nick> :<channels>
        {"313",     &Session::rawWhoisOperator},  // :server 313 <me> <nick> :is an IRC operator
        {"314",     &Session::rawWhowasUser},     // :server 314 <me> <nick> <ident> <host> * :<real name>
        {"318",     &Session::rawWhoisEnd},       // :server 318 <me> <nick> :End of WHOIS list
        {"330",     &Session::rawWhoisAccount},   // :server 330 <me> <nick> <account> :is logged in as
        {"338",     &Session::rawWhoisActually},  // :server 338 <me> <nick> [<user@host>] <ip> :actually using host
        {"671",     &Session::rawWhoisSecure},    // :server 671 <me> <nick> :is using a secure connection
        {"276",     &Session::rawWhoisCertificate}, // :server 276 <me> <nick> :has client certificate fingerprint <fp>
        {"301",     &Session::rawAway},           // :server 301 <me> <nick> :<away message>
        {"305",     &Session::rawUnaway},         // :server 305 <me> :You are no longer marked as being away
        {"306",     &Session::rawNowAway},        // :server 306 <me> :You have been marked as being away
        {"341",     &Session::rawInviting},       // :server 341 <me> <nick> <channel>
        {"INVITE",  &Session::rawInvite},         // :nick!ident@host INVITE <me> :<channel>
        {"331",     &Session::rawNoTopic},        // :server 331 <me> <channel> :No topic is set
        {"333",     &Session::rawTopicSetBy},     // :server 333 <me> <channel> <setter> <time>
        {"321",     &Session::rawListStart},  // :server 321 <me> Channel :Users  Name
        {"322",     &Session::rawListItem},   // :server 322 <me> <channel> <users> :<topic>
        {"324",     &Session::rawChannelModes}, // :server 324 <me> <channel> +<modes> [<params>]
        {"367",     &Session::rawBan},        // :server 367 <me> <channel> <mask> [<setter> <time>]
        {"375",     &Session::rawServerNews}, // :server 375 <me> :- <server> Message of the day -
        {"372",     &Session::rawServerNews}, // :server 372 <me> :- <a line of the message>
        {"376",     &Session::rawServerNews}, // :server 376 <me> :End of MOTD command
        {"422",     &Session::rawServerNews}, // :server 422 <me> :MOTD File is missing
        {"251",     &Session::rawServerNews}, // :server 251 <me> :There are <n> users and <n> services on <n> servers
        {"252",     &Session::rawServerCount},// :server 252 <me> <n> :operator(s) online
        {"253",     &Session::rawServerCount},// :server 253 <me> <n> :unknown connection(s)
        {"254",     &Session::rawServerCount},// :server 254 <me> <n> :channels formed
        {"255",     &Session::rawServerNews}, // :server 255 <me> :I have <n> clients and <n> servers
        {"265",     &Session::rawServerNews}, // :server 265 <me> [<n> <max>] :Current local users <n>, max <max>
        {"266",     &Session::rawServerNews}, // :server 266 <me> [<n> <max>] :Current global users <n>, max <max>
        {"256",     &Session::rawAdmin},      // :server 256 <me> <server> :Administrative info
        {"257",     &Session::rawAdmin},      // :server 257 <me> :<location>
        {"258",     &Session::rawAdmin},      // :server 258 <me> :<location, more>
    };
    // clang-format on
    events::guarded([&] {
        static const std::string none;
        // 422 (no message of the day) is the server's news, not a refusal: the table shows it.
        if (ACommand.size() == 3 && ACommand[0] >= '4' && ACommand[0] <= '5' && ACommand != "422" &&
            text::toInt(ACommand)) {
            rawErrorReply(RawLine{AUser ? AUser->Nick() : none, AUser ? AUser->Address() : none, AContent},
                          text::toIntDef(ACommand, 0));
            return;
        }
        for (const Row& row : kRows) {
            if (row.command == ACommand) {
                (this->*row.branch)(RawLine{AUser ? AUser->Nick() : none, AUser ? AUser->Address() : none, AContent});
                return;
            }
        }
    });
}

// :nick!ident@host PRIVMSG <target> :<text>
void Session::rawPrivmsg(const RawLine& l)
{
    // A line without a target (":bob PRIVMSG :hello") still has its text.
    const bool noTarget = !l.content.empty() && l.content.front() == ':';
    const std::string target(noTarget ? std::string_view() : l.param(0));
    std::string text(l.param(noTarget ? 0 : 1));
    if (m_host.InIgnore(l.nick, l.address))
        return;
    const std::string& ts = timeStamp();

    // "^AACTION <text>^A", in a channel or to us
    if (WildMatch(text, "\x01"
                        "ACTION*\x01")) {
        text.erase(0, 8);
        if (!text.empty())
            text.pop_back();
        const std::string window = isChannel(target) ? target : events::queryWindow(l.nick);
        if (isChannel(target))
            m_host.noteSpeaker(target, l.nick);
        showSaid(window,
                 cat({kHead, ts,
                      "\x03 \x03"
                      "13"}),
                 l.nick, " ", text, std::string(events::partyOf(window)), window);
        return;
    }
    const std::string_view message = " \x03"
                                     "14\x02<\x03"
                                     "9";
    const std::string_view messageEnd = "\x03"
                                        "14>\x02\x03"
                                        "1 ";
    if (isChannel(target)) {
        m_host.noteSpeaker(target, l.nick);
        showSaid(target, cat({kHead, ts, message}), l.nick, messageEnd, text, target, std::string());
        return;
    }
    // A query to us: the engine answers it; the query itself goes to the system window only, unless the sender
    // is named like it.
    if (!text.empty() && text.front() == '\x01') {
        showIn(events::queryWindow(l.nick) == l.nick ? words().system : events::queryWindow(l.nick), cat({kHead, ts,
                                                                                                          " \x03"
                                                                                                          "4",
                                                                                                          l.nick,
                                                                                                          "\x03"
                                                                                                          "9 :: \x03"
                                                                                                          "4",
                                                                                                          text}));
        return;
    }
    // A server writes without a nick: there is no one to answer, and no window.
    if (l.nick.empty())
        return;
    const std::string window = events::queryWindow(l.nick);
    showSaid(window, cat({kHead, ts, message}), l.nick, messageEnd, text, l.nick, window);
}

// :nick!ident@host NOTICE <target> :<text>, or from the server without a nick. Shown where the user looks; a
// notice to a channel goes to that channel's window, or names the channel where it is shown.
void Session::rawNotice(const RawLine& l)
{
    const std::string_view text = l.param(!l.content.empty() && l.content.front() == ':' ? 0 : 1);
    const std::string target(beforeOrEmpty(l.content, ' '));
    std::string window = windowInView();
    std::string_view toChannel;
    if (!l.nick.empty() && isChannel(target)) {
        if (m_registry.IndexOf(text::upper(target), WindowRegistry::Kind::View) >= 0)
            window = text::upper(target);
        else
            toChannel = target;
    }
    // Before any tab exists there is no window in view; the system window takes the notice then.
    if (window.empty())
        window = words().system;
    if (!l.nick.empty())
        showIn(window, cat({kHead, timeStamp(), kPlain,
                            "\x03"
                            "4*",
                            l.nick, toChannel.empty() ? "" : ":", toChannel, "* ", text}));
    else
        showIn(window, cat({kHead, timeStamp(), kPlain,
                            "\x03"
                            "04",
                            text}));
}

// :server 332 <me> <channel> :<topic>
void Session::rawTopicReply(const RawLine& l)
{
    const std::string topic(l.param(2));
    const std::string channel = text::upper(l.param(1));
    // A reply without a channel (":srv 332 me :topic") names no window.
    if (!isChannel(channel))
        return;
    // Who set the topic follows; it goes where the topic went.
    m_topicTakenFor.clear();
    if (channelSettingsShowing() && m_host.channelSettings()->topicLoaded(channel, topic)) {
        m_topicTakenFor = channel;
        return;
    }
    showIn(channel, cat({kHead, timeStamp(),
                         "\x03 \x03"
                         "3",
                         words().topicIs, topic, "\x03"}));
}

// :nick!ident@host JOIN :<channel>, or JOIN <channel> without the colon as several server families write it (and
// with an account and a real name after it where extended joins are on)
void Session::rawJoin(const RawLine& l)
{
    std::string_view rest = text::trim(l.content);
    if (!rest.empty() && rest.front() == ':')
        rest.remove_prefix(1);
    const std::string channel(text::trim(rest.substr(0, rest.find(' '))));
    if (channel.empty())
        return;
    const std::string upper = text::upper(channel);
    bool wanted = false;
    if (text::sameText(l.nick, IdIRC1.Nick())) {
        setLeaving(upper, false);
        const auto it = std::find_if(m_joinWanted.begin(), m_joinWanted.end(),
                                     [&](const std::string& c) { return text::sameText(c, upper); });
        wanted = it != m_joinWanted.end();
        if (wanted)
            m_joinWanted.erase(it);
    }
    showIn(upper,
           cat({kHead, timeStamp(), kPlain,
                "\x03"
                "14",
                l.nick, " [", l.address, "]", words().joined, channel, "\x03"}),
           TabActivity::Level::Event);
    // A nick already listed in any form keeps its one entry: a second join (a rejoin the server reports twice,
    // or our own join into a window that outlived the channel) must not list the member twice.
    if (NickList* list = userListAt(FindUserList(upper)); list && list->IndexOfNick(l.nick) < 0)
        list->Add(l.nick);
    // A channel the user asked for comes into view once joined (a join of the automatic kind stays behind).
    if (wanted)
        if (QWidget* tab = tabAt(m_registry.IndexOf(upper, WindowRegistry::Kind::View) + 1))
            m_host.bringIntoView(tab);
    m_host.refreshNickBox();
}

void Session::askedToJoin(const std::string& channel)
{
    const std::string upper = text::upper(channel);
    setLeaving(upper, false);
    if (std::none_of(m_joinWanted.begin(), m_joinWanted.end(),
                     [&](const std::string& c) { return text::sameText(c, upper); }))
        m_joinWanted.push_back(upper);
}

// :nick!ident@host PART <channel> [:<reason>]
void Session::rawPart(const RawLine& l)
{
    const std::string channel(l.param(0));
    const std::string reason = events::inBrackets(l.param(1));
    // Our own departure, echoed by the server: nothing more comes for the channel. A window still open (a PART
    // typed as a raw command, or one the server made) keeps its history, says so and lists no one any more.
    if (text::sameText(l.nick, IdIRC1.Nick())) {
        const std::string upper = text::upper(text::trim(channel));
        const bool left = leaving(upper);
        setLeaving(upper, false);
        if (left || m_registry.IndexOf(upper, WindowRegistry::Kind::View) < 0)
            return;
        showIn(upper, cat({kHead, timeStamp(), kPlain,
                           "\x03"
                           "14",
                           l.nick, " [", l.address, "]", words().parted, channel, reason, "\x03"}));
        if (NickList* list = userListAt(FindUserList(upper)))
            list->Clear();
        m_host.refreshNickBox();
        return;
    }
    showIn(text::upper(channel),
           cat({kHead, timeStamp(), kPlain,
                "\x03"
                "14",
                l.nick, " [", l.address, "]", words().parted, channel, reason, "\x03"}),
           TabActivity::Level::Event);
    if (NickList* list = userListAt(FindUserList(text::upper(text::trim(channel)))))
        list->Delete(list->IndexOfNick(l.nick));
    m_host.refreshNickBox();
}

// :nick!ident@host QUIT :<reason>. Shown in every channel window that listed the nick, and in the private window
// of the one who quit.
void Session::rawQuit(const RawLine& l)
{
    const std::string reason = events::inBrackets(l.param(0));
    const std::string quitLine = cat({kHead, timeStamp(), kPlain,
                                      "\x03"
                                      "14",
                                      l.nick, " [", l.address, "] ", words().quit, reason, "\x03"});
    if (!l.nick.empty()) {
        const int query = m_registry.IndexOf(events::queryWindow(l.nick), WindowRegistry::Kind::View);
        if (query >= 0 && !isChannel(m_registry.nameAt(query))) {
            AppendLine(memoAt(query), quitLine);
            noteActivity(query, TabActivity::Level::Event);
        }
    }
    for (const int view : windowViews()) {
        NickList* list = view >= 0 ? userListAt(view + 2) : nullptr;
        if (!list)
            continue;
        const int e = list->IndexOfNick(l.nick);
        if (e < 0)
            continue;
        list->Delete(e);
        AppendLine(memoAt(view), quitLine);
        noteActivity(view, TabActivity::Level::Event);
        m_host.refreshNickBox();
    }
}

// :nick!ident@host TOPIC <channel> :<topic>
void Session::rawTopic(const RawLine& l)
{
    const std::string channel = text::upper(l.param(0));
    const std::string_view topic = l.param(1);
    if (channel.empty())
        return;
    showIn(channel,
           cat({kHead, timeStamp(),
                "\x03"
                "3 ",
                l.nick, "[", l.address, "]", words().topicSet, "\"", topic,
                "\x03"
                "3\""}),
           TabActivity::Level::Event);
}

// Every line sent through SendRaw. The password of a PASS line and the login of an AUTHENTICATE line never reach
// the screen (nor the log, which writes what the screen shows).
void Session::IdIRC1Send(TIdIRC* /*Sender*/, const std::string& ACommand)
{
    events::guarded([&] {
        const std::string_view head = "\x03 \x03"
                                      "12-> ";
        const std::string_view line = ACommand;
        std::string_view shown = line;
        if (line.size() >= 5 && text::sameText(line.substr(0, 5), "PASS "))
            shown = "PASS ******";
        // The login's credentials travel in AUTHENTICATE lines; only the mechanism and the "+" may show.
        if (line.size() > 13 && text::sameText(line.substr(0, 13), "AUTHENTICATE ")) {
            const std::string_view arg = line.substr(13);
            if (arg != "PLAIN" && arg != "EXTERNAL" && arg != "+" && arg != "*")
                shown = "AUTHENTICATE ******";
        }
        showIn(words().system, cat({kHead, timeStamp(), head, maskSentLine(shown)}));
    });
}

// The last line of the user-count block that follows registration: time to join the auto-join channel, once per
// connection (a /lusers typed later brings the block again).
void Session::IdIRC1System(TIdIRC* /*Sender*/, TIdIRCUser* /*AUser*/, int ACmdCode, const std::string& /*ACommand*/,
                           const std::string& /*AContent*/)
{
    events::guarded([&] {
        if (ACmdCode != 255 || !m_autoJoinDue)
            return;
        m_autoJoinDue = false;
        // A bouncer's network joins its channels by itself.
        if (IdIRC1.BouncerNetId.empty())
            IdIRC1.SendJoin(m_connection.autoJoin);
        if (m_rejoinDue)
            rejoinChannels();
        const auto wanted = std::move(m_joinWhenRegistered);
        m_joinWhenRegistered.clear();
        for (const auto& [channel, key] : wanted)
            joinNowOrLater(channel, key);
        m_host.refreshNickBoxSoon();
    });
}

void Session::joinNowOrLater(const std::string& channel, const std::string& key)
{
    askedToJoin(channel);
    if (IdIRC1.State() == TIdIRCState::Registered && !m_autoJoinDue)
        IdIRC1.SendJoin(channel, key);
    else
        m_joinWhenRegistered.emplace_back(channel, key);
}

} // namespace morva
