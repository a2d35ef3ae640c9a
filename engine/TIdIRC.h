// The IRC engine: connection life cycle, reader hand-off, registration, outgoing commands, parsing and records.
#pragma once

#include "engine/BouncerNetwork.h"
#include "engine/ServerRules.h"
#include "engine/TIdIRCChannels.h"
#include "engine/TIdIRCUsers.h"
#include "engine/TIdTCPClient.h"
#include "text/Cp1251.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

class TIdIRC;

enum class TIdIRCState : std::uint8_t
{
    Disconnecting = 0,
    Disconnected = 1,
    Connecting = 2,
    Registering = 3,
    Registered = 4
};
const char* stateName(TIdIRCState s);

enum TIdIRCUserMode : std::uint8_t
{
    umInvisible = 1,
    umOperator = 2,
    umServerNotices = 4,
    umWallops = 8
};
using TIdIRCUserModes = std::uint8_t; // a set of TIdIRCUserMode bits

// The four texts of the automatic CTCP replies.
struct TIdIRCReplies
{
    std::string Finger;
    std::string Version = "MORVA IRC engine 3.7";
    std::string UserInfo;
    std::string ClientInfo = "MORVA IRC engine 3.7 - a Windows-1251 IRC client engine";
};

// clang-format off
using TIdIRCNotify        = std::function<void(TIdIRC* Sender)>;
using TIdIRCOnText        = std::function<void(TIdIRC* Sender, const std::string& AText)>;
using TIdIRCOnRaw         = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ACommand, const std::string& AContent, bool& Suppress)>;
using TIdIRCOnMessage     = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& Content)>;
using TIdIRCOnUserChannel = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel)>;
using TIdIRCOnChannel     = std::function<void(TIdIRC* Sender, TIdIRCChannel* AChannel)>;
using TIdIRCOnKick        = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCUser* AVictim, TIdIRCChannel* AChannel)>;
using TIdIRCOnNickChange  = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ANewNick)>;
using TIdIRCOnTopic       = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& AChanName, const std::string& ATopic)>;
using TIdIRCOnNoTopic     = std::function<void(TIdIRC* Sender, TIdIRCChannel* AChannel, const std::string& AContent)>;
using TIdIRCOnUser        = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser)>;
using TIdIRCOnNames       = std::function<void(TIdIRC* Sender, TIdIRCUsers* AUsers, TIdIRCChannel* AChannel)>;
using TIdIRCOnInvite      = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& AChannel)>;
using TIdIRCOnInviting    = std::function<void(TIdIRC* Sender, const std::string& ANick, const std::string& AChannel)>;
using TIdIRCOnKill        = std::function<void(TIdIRC* Sender, TIdIRCUser* User, const std::string& AVictim, const std::string& AReason)>;
using TIdIRCOnUserText    = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& AContent)>;
using TIdIRCOnError       = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ANumeric, const std::string& AError)>;
using TIdIRCOnSystem      = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, int ACmdCode, const std::string& ACommand, const std::string& AContent)>;
using TIdIRCOnOp          = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, TIdIRCUser* ATarget)>;
using TIdIRCOnBan         = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& AHostmask)>;
using TIdIRCOnChannelMode = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& AChanName, const std::string& AModes)>;
using TIdIRCOnUnknown     = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ACommand, const std::string& AContent)>;
using TIdIRCOnCTCPQuery   = std::function<void(TIdIRC* Sender, TIdIRCUser* User, TIdIRCChannel* AChannel, const std::string& Command, const std::string& Args, bool& ASuppress)>;
using TIdIRCOnCTCPReply   = std::function<void(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& Command, const std::string& Args)>;
using TIdIRCOnDCCChat     = std::function<void(TIdIRC* Sender, const std::string& ANick, const std::string& AIp, const std::string& APort)>;
using TIdIRCOnDCCSend     = std::function<void(TIdIRC* Sender, const std::string& ANick, const std::string& AIp, const std::string& APort, const std::string& AFileName, const std::string& AFileSize)>;
using TIdIRCOnDCCResume   = std::function<void(TIdIRC* Sender, const std::string& ANick, const std::string& APort, const std::string& AFileName, const std::string& APosition)>;
using TIdIRCOnLinks       = std::function<void(TIdIRC* Sender, const std::string& AMask, const std::string& AServer, const std::string& AHopCount, const std::string& AServerInfo)>;
using TIdIRCOnList        = std::function<void(TIdIRC* Sender, const std::vector<std::string>& AChans, int APosition, bool ALast)>;
using TIdIRCOnNicksInUse  = std::function<void(TIdIRC* Sender, std::string& ANick)>;
using TIdIRCOnBouncerNetworks       = std::function<void(TIdIRC* Sender, const std::vector<BouncerNetwork>& ANetworks)>;
using TIdIRCOnBouncerNetworkChanged = std::function<void(TIdIRC* Sender, const BouncerNetwork& ANetwork, bool ARemoved)>;
// clang-format on

// What the engine tells its host about the connection itself, beyond the server's lines.
enum class TIdIRCNote
{
    LineTooLong,  // a line longer than MaxLineLength was dropped; reading goes on
    LinkLost,     // the connection ended without the user's disconnect; the text is the reason
    NicksRefused, // every nick the retry had was refused; the connection stays open for a /nick
    SaslDone,     // logged in to the account (the text names it)
    SaslFailed,   // the server refused the login; the text is its reason
    SaslMissing,  // SaslRequired and no login: the connection ends before registering; the text says why
                  // ("no-credentials", "no-cap", "no-sasl", "refused", "failed", "mechanisms <the server's list>")
    StsPolicy,    // the server asks for TLS: the text is its policy value ("port=6697,duration=...")
    Utf8Only,     // the server takes only UTF-8, which the engine now sends whatever Encoding says
    BouncerError, // the bouncer refused a BOUNCER command (a BIND above all); the text is its reason and its code
};
using TIdIRCOnNote = std::function<void(TIdIRC* Sender, TIdIRCNote ANote, const std::string& AText)>;

struct TIdIRCReaderContext;

// The engine. Owned by the main window; every operation and every event runs on the host's UI thread, while a
// reader thread of its own reads lines and hands them over, waiting until each batch has been handled.
class TIdIRC : public TIdTCPClient
{
public:
    explicit TIdIRC(morva::Host& host);
    ~TIdIRC() override;

    // Identity. An empty AltNick means the nick + "_"; the retry goes on with a few more forms of the nick.
    std::string AltNick;
    std::string Username = "username";
    std::string RealName = "Real name";
    std::string Password;
    TIdIRCReplies Replies;
    // The encoding of the lines on the wire. Everything the engine hands out and takes is UTF-8; each received
    // line is decoded once, before it is parsed, and each sent line encoded as it is written.
    text::WireEncoding Encoding = text::WireEncoding::Auto;
    // The encoding in force: Encoding, unless the server announced that it takes UTF-8 only.
    text::WireEncoding WireEncoding() const { return m_rules.utf8Only() ? text::WireEncoding::Utf8 : Encoding; }
    // How many bytes a text takes on the wire, for the limits the protocol counts in bytes.
    std::size_t WireLength(std::string_view text) const { return text::wireLength(text, WireEncoding()); }

    // The current nick while connected, otherwise the configured nick. Written while connected it sends NICK.
    std::string Nick();
    void SetNick(const std::string& nick);
    TIdIRCUserModes UserMode() const { return m_userMode; }
    void SetUserMode(TIdIRCUserModes modes);
    TIdIRCState State() const { return m_state; }
    bool Away() const { return m_away; }
    const std::string& ServerName() const { return m_serverName; }
    const std::string& LastLine() const { return m_lastLine; }

    // What the server announced (005); the defaults until it has.
    const ServerRules& Rules() const { return m_rules; }
    // The server's ERROR text of this connection, and whether it announced a kill or a ban (no reconnect then):
    // a KILL of us, a 465 reply, or an ERROR whose reason says so. KillReason is the server's text that said it.
    const std::string& ServerErrorText() const { return m_serverError; }
    bool KilledOrBanned() const { return m_killed; }
    const std::string& KillReason() const { return m_killReason; }

    TIdIRCUsers& Users() { return m_users; }
    TIdIRCChannels& Channels() { return m_channels; }
    TIdIRCUser* MyUser() const { return m_myUser; }

    // Connect, register and start reading. timeout is ignored (the time-out rule of the TCP connect applies).
    void Connect(int timeout = -1) override;
    // The engine-level disconnect: acts when registered or when force is true.
    void Disconnect(bool force);
    // Drops the link without a word to the server; the engine is Disconnected afterwards. During a connect that
    // is still waiting it calls the connect off (the connect then fails).
    void CloseConnection() override;
    // Leaves the server: QUIT with the reason, then the link ends. The QUIT is given up to waitMs to reach the
    // server (until the server closes its end); the wait runs no UI messages.
    void Quit(const std::string& reason, int waitMs);

    // Sending.
    void SendRaw(const std::string& line);
    void SendPrivmsg(const std::string& target, const std::string& text);
    void SendNotice(const std::string& target, const std::string& text);
    void SendCtcpQuery(const std::string& target, const std::string& command, const std::string& args);
    void SendAction(const std::string& target, const std::string& text);
    void SendCtcpReply(const std::string& target, const std::string& command, const std::string& text);
    void SendJoin(const std::string& channel, const std::string& key = {});
    void SendPart(const std::string& channel, const std::string& reason = {});
    void SendKick(const std::string& channel, const std::string& nick, const std::string& reason);
    void SendMode(const std::string& target, const std::string& modes, const std::string& params = {});
    void SendTopic(const std::string& channel, const std::string& topic);

    // Handles one received line, the wire's bytes, as if the reader had handed it over (tests and tools).
    void InjectLine(std::string_view line);

    // Events of the connection.
    TIdIRCNotify OnConnect;
    TIdIRCNotify OnDisconnect;
    TIdIRCNotify OnStateChange;
    TIdIRCOnText OnReceive;
    TIdIRCOnText OnSend;
    TIdIRCOnChannelUpdate OnChannelUpdate;
    // Events of the parser.
    TIdIRCOnRaw OnRaw;
    TIdIRCOnMessage OnMessage, OnNotice, OnAction;
    TIdIRCOnUserChannel OnJoin, OnPart, OnKicked;
    TIdIRCOnChannel OnJoined, OnParted;
    TIdIRCOnKick OnKick;
    TIdIRCOnNickChange OnNickChange;
    TIdIRCOnText OnNickChanged;
    TIdIRCOnTopic OnTopic;
    TIdIRCOnNoTopic OnNoTopic;
    TIdIRCOnUser OnQuit, OnAway;
    TIdIRCOnNames OnNames;
    TIdIRCOnInvite OnInvite;
    TIdIRCOnInviting OnInviting;
    TIdIRCOnKill OnKill;
    TIdIRCNotify OnPingPong, OnUserModeChanged;
    TIdIRCOnUserText OnWallops;
    TIdIRCOnError OnError;
    TIdIRCOnText OnNowAway, OnUnAway;
    TIdIRCOnSystem OnSystem;
    TIdIRCOnOp OnOp, OnDeop, OnVoice, OnDevoice;
    TIdIRCOnBan OnBan, OnUnban;
    TIdIRCOnChannelMode OnChannelMode;
    TIdIRCOnText OnUserMode;
    TIdIRCOnUnknown OnUnknownCommand;
    TIdIRCOnCTCPQuery OnCTCPQuery;
    TIdIRCOnCTCPReply OnCTCPReply;
    TIdIRCOnDCCChat OnDCCChat;
    TIdIRCOnDCCSend OnDCCSend;
    TIdIRCOnDCCResume OnDCCResume, OnDCCAccept;
    TIdIRCOnLinks OnLinks;
    TIdIRCOnList OnList;
    TIdIRCOnNicksInUse OnNicksInUse;

    // Liveness: with nothing received for KeepAliveIdleMs while registered, the engine sends a PING of its own, and
    // with nothing received KeepAliveReplyMs after that, it counts the link as dead. 0 turns the check off.
    int KeepAliveIdleMs = 120000;
    int KeepAliveReplyMs = 60000;
    // A link that is not registered this long after it came up (a server or bouncer that says nothing, or stops
    // halfway through the capabilities or the login) counts as dead; once every nick was refused the user has the
    // time it takes to choose one. 0 waits without limit.
    int RegistrationTimeoutMs = 60000;
    // How many nicks the registration tries after the configured one before it stops and waits for the user.
    int MaxNickTries = 5;
    // Logging in while registering: SASL PLAIN with the account and its password, or EXTERNAL (the client
    // certificate) when SaslExternal is set; a mechanism the server's list leaves out is never tried. With
    // SaslRequired the client never registers without the login: NICK and USER wait for the server's capability
    // list, and every way to a registration without it (no credentials, no CAP, no sasl, a refusal, a failed
    // login) ends the connection before CAP END with a SaslMissing note.
    std::string SaslAccount;
    std::string SaslPassword;
    bool SaslExternal = false;
    bool SaslRequired = false;
    // The capabilities the server granted this connection.
    bool CapEnabled(std::string_view cap) const;
    const std::vector<std::string>& EnabledCaps() const { return m_caps; }
    // The tags of the line being handled and its server time (ms since 1970 UTC), while its events run.
    std::string_view LineTags() const { return m_lineTags; }
    std::optional<std::int64_t> LineTime() const { return m_lineTime; }
    TIdIRCOnNote OnNote;

    // A bouncer that keeps several networks (TIdIRC_Bouncer.cpp). With BouncerNetId set, this connection binds to
    // that network of the bouncer while registering, and lists nothing. Without it, a bouncer that offers its
    // networks lists them once registered: OnBouncerNetworks gets the whole list at the end of each listing,
    // OnBouncerNetworkChanged each later change the bouncer announces (the network's record as it now stands, or,
    // removed, as it last stood). BouncerNetworks() is the last list with those changes applied. A bouncer that
    // sends notifications also sends a listing of its own when the link is new, so the whole list may come twice:
    // each time it is the list as it stands. Without batches the listed networks come as changes, one by one.
    std::string BouncerNetId;
    TIdIRCOnBouncerNetworks OnBouncerNetworks;
    TIdIRCOnBouncerNetworkChanged OnBouncerNetworkChanged;
    const std::vector<BouncerNetwork>& BouncerNetworks() const { return m_bouncerNetworks; }

    // Automatic CTCP replies allowed within CtcpReplyWindowMs; further queries get none.
    int CtcpReplyLimit = 5;
    int CtcpReplyWindowMs = 10000;

    // Test hook: moves the engine to a state as the connection life cycle would.
    void TestSetState(TIdIRCState s) { setState(s); }
    // Test hook: starts a session without a socket, as a connect does (records emptied, the own record created,
    // the current nick set), and moves to state.
    void TestBeginSession(TIdIRCState state = TIdIRCState::Registered);
    // True while a reader thread is running for this engine.
    bool ReaderRunning() const;

    // Called by the reader's hand-off on the UI thread: one received line, a dropped over-long line, a quiet link
    // (time for a PING of our own), and the end of reading with its reason.
    void readerLine(std::string_view line) { handleLine(line); }
    void readerLineDropped();
    void readerIdle();
    void readerEnded(const std::string& reason) { linkLost(reason); }

private:
    friend struct TIdIRCReaderContext;
    friend class TIdIRCParser;

    void setState(TIdIRCState s);
    void beginSession();
    // The connection is gone without the user's disconnect: closes what is left and reports it once.
    void linkLost(const std::string& reason);
    // The session's end lets go of our own record, which it held pinned.
    void releaseMyUser();
    void reportPeerClosed() override;
    void writeFailed(const std::string& reason) override;
    // The next nick to try after a refusal while registering; empty when none is left.
    std::string nextNick();
    // 005: the server's rules; the indexes follow a change of case mapping.
    void applyServerRules(const std::vector<std::string_view>& tokens);
    // Capability negotiation and SASL (TIdIRC_Cap.cpp), driven by the parser.
    void capLine(std::string_view sub, std::string_view list, bool more);
    void noteSaslOffer(std::string_view offered);
    void capRequestWanted(std::string_view offered);
    void capEnd();
    void saslStart();
    void saslContinue();
    void saslResult(int code, const std::string& text);
    // The mechanism to offer: the first of ours the server lists (or ours, when it lists none); empty for none.
    std::string saslMechanism() const;
    void capUnknown();
    void endUnidentified(const std::string& why);
    void sendNickUser();
    void sendRegistration();
    // The bouncer's networks (TIdIRC_Bouncer.cpp): whether a capability of it is asked for, the bind before CAP
    // END, the listing after the welcome, and the BOUNCER, BATCH and FAIL lines that concern it.
    bool bouncerCapWanted(std::string_view cap, std::string_view offered) const;
    void bouncerBeforeCapEnd();
    void bouncerRegistered();
    void bouncerNetworkLine(std::string_view id, std::string_view attributes);
    bool bouncerBatch(std::string_view ref, std::string_view type);
    void bouncerFailed(const std::string& text);
    void startReader();
    void stopReader();
    // One line from the reader, on the UI thread.
    void handleLine(std::string_view line);
    // Whether a received line is the server's answer to our own PING: a PONG whose last parameter is our token.
    bool isKeepAliveAnswer(std::string_view line) const;
    // One decoded line: tags taken off, then tokenised and dispatched.
    void processLine(std::string_view line);
    // Tokenises and dispatches a non-empty line.
    void parseLine(std::string_view line);
    bool takeCtcpReplySlot();

    ServerRules m_rules;
    TIdIRCUsers m_users;
    TIdIRCChannels m_channels;
    TIdIRCUser* m_myUser = nullptr;
    TIdIRCState m_state = TIdIRCState::Disconnected;
    std::string m_nick = "Nick"; // configured
    std::string m_currentNick;
    std::string m_serverName;
    std::string m_lastLine;
    TIdIRCUserModes m_userMode = 0;
    bool m_away = false;
    std::shared_ptr<TIdIRCReaderContext> m_reader;
    bool m_inHandoff = false;
    std::deque<std::int64_t> m_ctcpReplyTimes;  // steady-clock ms of the recent automatic CTCP replies
    std::vector<std::string> m_nicksTried;      // this registration's nicks so far, the configured one first
    std::map<std::string, int> m_nickLenByHost; // the NICKLEN each host (lower case) announced when last connected
    std::string m_keepAliveToken;               // the token of our own PING while its answer is awaited
    std::uint64_t m_keepAliveCount = 0;
    std::string m_serverError;
    bool m_killed = false;
    std::string m_killReason;
    bool m_errorClose = false; // the server's ERROR came: the link ends once its line is handled
    // IRCv3 state of this connection.
    std::string m_capOffered;        // the LS lines so far
    std::vector<std::string> m_caps; // granted
    int m_capRequests = 0;           // REQs without an answer yet
    bool m_capEnded = false;         // CAP END sent, or no negotiation going on
    bool m_saslRunning = false;
    bool m_saslDone = false;         // the login went through on this connection
    bool m_saslOffered = false;      // the server offers sasl
    std::string m_saslMechanisms;    // the mechanisms it lists, comma-separated; empty: it lists none
    bool m_registrationHeld = false; // NICK and USER wait for the capability list (SaslRequired)
    std::string m_lineTags;
    std::optional<std::int64_t> m_lineTime;
    // The bouncer's networks: the list as it stands, the listing being read and its batch, and whether it was asked.
    std::vector<BouncerNetwork> m_bouncerNetworks;
    std::vector<BouncerNetwork> m_bouncerListing;
    std::string m_bouncerBatch;
    bool m_bouncerListAsked = false;

    // The list accumulator of OnList.
    std::vector<std::string> m_listChans;
    int m_listPosition = 0;
};

} // namespace morva
