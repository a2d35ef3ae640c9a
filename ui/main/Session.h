// Session: one network's connection and everything that belongs to it (engine, windows, reconnect, STS, log).
#pragma once

#include "engine/TIdIRC.h"
#include "text/Cp1251.h"
#include "ui/dialogs/NetworkConfig.h"
#include "ui/main/TabActivity.h"
#include "ui/main/WindowRegistry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

class QSettings;

namespace morva {

class ChatLog;
class Host;
class SessionHost;
class TIRCMemo;
struct LineMarks;

// The waits of the link that tests shorten; the main window holds them for every session.
struct LinkTimings
{
    // The first wait after a loss and the longest, in seconds.
    int reconnectFirstDelay = 5;
    int reconnectMaxDelay = 300;
    // How long a QUIT (the disconnect, /quit, closing the program) is given to reach the server before the link is
    // dropped, in milliseconds: until the server closes its end, at most this long.
    int quitWaitMs = 1000;
};

// The settings a network's connect uses and the automatic join.
struct ConnectionSettings
{
    std::string host;
    int port = 6667;
    std::string nick = "NewUser";
    std::string realName = "MORVA USER";
    std::string ident = "morva";
    std::string autoJoin = "#Dawnhall";
    bool autoConnect = false; // "AutoConnect": connect once the window is up
    bool logs = false;        // "Logs": keep a log of the windows
    bool reconnect = true;    // "Reconnect": connect again by itself after the link was lost
    std::string saslAccount;  // "SaslAccount", "SaslPass": the login while registering
    std::string saslPassword;
    bool saslRequired = false; // "SaslRequire": no registration without the login
    bool tls = false;          // "TLS": connect over TLS
    QString tlsCert;           // "TlsCert": the client certificate's PEM file, offered when set
    text::WireEncoding encoding = text::WireEncoding::Cp1251; // "Encoding": the wire's encoding
};

// One network. It owns its engine IdIRC1 (with the engine's own reader thread), the registry of its windows (its
// server window, channels and private windows: a text view, a tab page and a nick list each), the reconnect and
// rejoin state, the STS and certificate decisions and its window log. The main window (its SessionHost) owns the
// session and shows its tabs; the session reaches the shared widgets only through the host. UI thread only: the
// engine's events reach it there.
//
// FindMemo(name) is the registry position of the window's text view, FindUserList(name) that of its nick list;
// memoAt/userListAt give the objects. A position stays valid until the next DeleteTabs.
class Session : public QObject
{
public:
    Session(Host& host, SessionHost& ui, const LinkTimings& timings);
    ~Session() override;

    TIdIRC IdIRC1;
    // The number the main window gave this network, unique for the program's run (a popup's address names it).
    int serial = 0;

    // --- This network's windows (Session_Windows.cpp).
    int FindMemo(const std::string& name);
    int FindUserList(const std::string& name) const;
    bool DeleteTabs(const std::string& name);
    TIRCMemo* memoAt(int i) const { return m_registry.viewAt(i); }
    QWidget* tabAt(int i) const { return m_registry.tabAt(i); }
    NickList* userListAt(int i) const { return m_registry.listAt(i); }
    WindowRegistry& registry() { return m_registry; }
    const WindowRegistry& registry() const { return m_registry; }
    // Registry position of the text view of that tab page, or -1 when the page is not one of this network's.
    int viewOfTab(const QWidget* tab) const;
    // Whether the page is one of this network's.
    bool ownsTab(const QWidget* tab) const { return viewOfTab(tab) >= 0; }
    // The name of the window in view when it is one of this network's; empty otherwise.
    std::string windowInView() const;
    // The registry positions of the text views of every whole window, in the order they were made.
    std::vector<int> windowViews() const;
    int FindNickEntry(const std::string& nick, const std::string& channel) const;
    void AddNick(const std::string& channel, const std::string& entry);
    void DelNick(const std::string& channel, const std::string& nick);
    // Closes every window and forgets them (the main window is closing).
    void clearWindows() { m_registry.Clear(); }

    // --- Showing lines (Session_Events.cpp).
    // Appends line to the window of that name, creating it; an empty name and a channel being left show nothing.
    void showIn(const std::string& window, std::string_view line);
    // The same, noting the line as activity of that level when the window is out of view, with the marks given;
    // false when the line was dropped.
    bool showIn(const std::string& window, std::string_view line, TabActivity::Level level,
                const LineMarks* marks = nullptr);
    // The same for a line of the window's own about the connection, said now whatever line is being handled: it
    // is never taken for a bouncer's playback.
    void showOwnNote(const std::string& window, std::string_view line);
    // The time stamp of the line being handled: its server time when it carries one, otherwise the local time.
    const std::string& timeStamp();
    // The current local time as the lines show it, built once a second.
    const std::string& localTimeStamp();
    // Leaving: PART for a channel (with the reason, when there is one), and the window closes at once. The
    // channel's lines still in flight until the server's echo of the PART are dropped.
    // typed: the channel as the user wrote it, sent instead of the window's name.
    void leaveWindow(const std::string& window, const std::string& reason = {}, const std::string& typed = {});
    // Channels the user asked to join (/join, the join button) whose JOIN has not come yet: it brings them into view.
    void askedToJoin(const std::string& channel);
    // Channels parted whose PART the server has not echoed yet: what they still send is dropped.
    bool leaving(std::string_view channel) const;
    void setLeaving(const std::string& channel, bool on);
    // Joins the channel once registered (at once when registered already) and brings it into view then (a link
    // given on the command line).
    void joinNowOrLater(const std::string& channel, const std::string& key);
    // The window in view when it is this network's, or the server window.
    std::string whereTheUserLooks() const;

    // --- The network (Session_Connection.cpp): what the user keeps about it, its name and id.
    const NetworkConfig& network() const { return m_network; }
    const std::string& name() const { return m_network.name; }
    const QString& id() const { return m_network.id; }
    // Takes a network's settings: the next connect uses them. With keepConnection the connect settings stay as they
    // are (the first network reads them from the older single connection's keys); logs turns the window log on
    // (into Logs/<network name>) or off.
    void setNetwork(const NetworkConfig& network, bool keepConnection, bool logs);

    // --- The link.
    ConnectionSettings& connection() { return m_connection; }
    const ConnectionSettings& connection() const { return m_connection; }
    // The stored connection settings of the flat keys, and the server password and window logs of them.
    void readConnection(const QSettings& s);
    void readLinkSettings(const QSettings& s);
    // The early connect of the program's start: begun before the window is built.
    void preconnect();
    // One try with the stored settings, instead of any automatic one still waiting (the connect button).
    void connectNow();
    // Says QUIT with reason (the program's name when empty) and drops the link; every window stays, the channels
    // marked offline, to be joined again by the next connect. A connect still under way is called off. No
    // automatic reconnect follows until the user connects again.
    void disconnectFromServer(const std::string& reason = {});
    // The main window closes: no event reaches it any more, and the server is told that we leave.
    void close();
    bool connecting() const { return m_connecting; }
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }
    int reconnectDelaySeconds() const { return m_reconnectDelay; }
    ChatLog* chatLog() const { return m_log.get(); }

    // --- Incoming traffic. Bound to the engine by wireEngineEvents; none lets a failure out to the engine.
    void IdIRC1Raw(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ACommand, const std::string& AContent,
                   bool& Suppress);
    void IdIRC1Names(TIdIRC* Sender, TIdIRCUsers* AUsers, TIdIRCChannel* AChannel);
    void IdIRC1NickChange(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ANewNick);
    void IdIRC1NickChanged(TIdIRC* Sender, const std::string& AOldNick);
    void IdIRC1ChannelMode(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& AChanName,
                           const std::string& AModes);
    void IdIRC1Kick(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCUser* AVictim, TIdIRCChannel* AChannel);
    void IdIRC1Kicked(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel);
    void IdIRC1Send(TIdIRC* Sender, const std::string& ACommand);
    void IdIRC1System(TIdIRC* Sender, TIdIRCUser* AUser, int ACmdCode, const std::string& ACommand,
                      const std::string& AContent);
    void IdIRC1Note(TIdIRC* Sender, TIdIRCNote ANote, const std::string& AText);
    void IdIRC1TlsRefused(TIdTCPClient* Sender, const TIdTlsRefusal& ARefusal);
    // Drops every binding of the engine's events.
    void unwireEngineEvents();

    struct RawLine;

private:
    void wireEngineEvents();
    void openLog(bool on);
    void noteActivity(int view, TabActivity::Level level);
    // A line someone said (a message or an action): head + nick + tail + text, the nick drawn in its colour. A line
    // that speaks to the user is highlighted and counted; the popup follows the popup rule.
    void showSaid(const std::string& window, std::string_view head, std::string_view nick, std::string_view tail,
                  std::string_view text, const std::string& popupTitle, const std::string& popupWindow);
    void ShowPopUp(const std::string& title, const std::string& text, const std::string& window = {},
                   bool toUser = true);
    bool channelSettingsShowing() const;
    // Renames in place, in the nick list at registry position list, every present form of oldNick to the same
    // prefix + newNick; line goes to the view at position view once per renamed entry.
    void renameNickForms(int list, int view, const std::string& oldNick, const std::string& newNick,
                         std::string_view line);

    // Connecting (Session_Connection.cpp). connectToServer makes one try with the stored settings and says whether
    // the link came up; the reconnect schedules tries after a loss and rejoins the open channels once registered.
    bool connectToServer();
    void connectFailed(std::string_view engineText);
    void prepareLink();
    bool offerTrust(const TIdTlsRefusal& refusal);
    void scheduleReconnect();
    void cancelReconnect();
    void rememberChannelKeys();
    void markWindowsOffline(bool say);
    void reconnectTimeout();
    void rejoinChannels();
    void applyStsPolicy(const std::string& policy);

    // Incoming traffic helpers (Session_Events.cpp).
    void rawErrorReply(const RawLine& l, int code);
    void rawPrivmsg(const RawLine& l);
    void rawNotice(const RawLine& l);
    void rawTopicReply(const RawLine& l);
    void rawJoin(const RawLine& l);
    void rawPart(const RawLine& l);
    void rawQuit(const RawLine& l);
    void rawTopic(const RawLine& l);
    // The server replies (Session_Replies.cpp).
    void rawWelcome(const RawLine& l);
    void rawServerInfo(const RawLine& l);
    void rawSupported(const RawLine& l);
    void rawServerNews(const RawLine& l);
    void rawServerCount(const RawLine& l);
    void rawWhoisUser(const RawLine& l);
    void rawWhoisServer(const RawLine& l);
    void rawWhoisIdle(const RawLine& l);
    void rawWhoisChannels(const RawLine& l);
    void rawWhoisOperator(const RawLine& l);
    void rawWhowasUser(const RawLine& l);
    void rawWhoisEnd(const RawLine& l);
    void rawWhoisAccount(const RawLine& l);
    void rawWhoisActually(const RawLine& l);
    void rawWhoisSecure(const RawLine& l);
    void rawWhoisCertificate(const RawLine& l);
    void rawAway(const RawLine& l);
    void rawUnaway(const RawLine& l);
    void rawNowAway(const RawLine& l);
    void rawInviting(const RawLine& l);
    void rawInvite(const RawLine& l);
    void rawNoTopic(const RawLine& l);
    void rawTopicSetBy(const RawLine& l);
    // "^B<nick>^B" + words + value where the user looks, nick being the reply's parameter after our own nick.
    void showAboutUser(const RawLine& l, std::string_view words, std::string_view value);
    void rawListStart(const RawLine& l);
    void rawListItem(const RawLine& l);
    void rawChannelModes(const RawLine& l);
    void rawBan(const RawLine& l);
    void rawAdmin(const RawLine& l);

    Host& m_engineHost;
    SessionHost& m_host;
    const LinkTimings& m_timings;
    WindowRegistry m_registry;
    ConnectionSettings m_connection;
    NetworkConfig m_network;
    std::unique_ptr<ChatLog> m_log;     // set while "Logs" is on
    std::string m_modesTakenFor;        // the channel whose mode reply the settings dialog just took
    std::string m_topicTakenFor;        // the channel whose topic reply the settings dialog just took
    std::vector<std::string> m_leaving; // channels parted whose PART the server has not echoed yet
    std::vector<std::string> m_joinWanted;
    std::vector<std::pair<std::string, std::string>> m_joinWhenRegistered; // channel, key
    std::string m_stamp;
    long long m_stampSecond = -1;
    std::string m_taggedStamp; // the time stamp of a line that carries its own time
    // Per window (upper case), the server times and text hashes of the latest lines that carried a time: at most
    // kSeenTaggedPerWindow a window, the oldest going first, and none of a window once it is closed.
    static constexpr std::size_t kSeenTaggedPerWindow = 512;
    std::unordered_map<std::string, std::deque<std::pair<std::int64_t, std::size_t>>> m_seenTagged;
    bool m_connecting = false;
    std::unique_ptr<TIdTlsRefusal> m_refusal; // the certificate the connect now failing refused
    int m_stsPort = 0;              // the secure port the plain server just named: the next connect goes there over TLS
    bool m_refusalDeclined = false; // the last connect's certificate was refused and not trusted
    bool m_underSts = false;        // the link goes over TLS because the server asked for it: no certificate question
    bool m_disconnecting = false;   // the disconnect command runs; closing its windows lets other clicks in
    bool m_inConnectEvent = false;  // the engine's connect event waits for the window's first paint
    QTimer m_reconnectTimer;
    int m_reconnectDelay = 0;   // seconds of the wait now running or next
    bool m_rejoinDue = false;   // registered again after a loss: the open channels are joined again
    bool m_autoJoinDue = false; // this connection's user counts have not joined the auto-join channel yet
    bool m_stayOffline = false; // the user disconnected: no automatic reconnect until the user connects
    std::vector<std::pair<std::string, std::string>> m_rejoinKeys; // channel, key, as the engine knew them
};

} // namespace morva
