// The engine's connection life cycle: connect, register, the reader hand-off, both disconnects.
#include "engine/TIdIRC.h"

#include "engine/IdExceptions.h"
#include "engine/MessageTags.h"
#include "engine/TIdIRCReadThread.h"
#include "engine/TIdIRCTokenizer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace morva {

const char* stateName(TIdIRCState s)
{
    static const char* const names[] = {"Disconnecting", "Disconnected", "Connecting", "Registering", "Registered"};
    return names[static_cast<int>(s)];
}

TIdIRC::TIdIRC(morva::Host& host) : TIdTCPClient(host), m_users(this, m_rules.caseMappingPtr()), m_channels(this)
{
    Port = 6667;
}

TIdIRC::~TIdIRC()
{
    try {
        if (Connected())
            Disconnect(true);
    } catch (...) {
    }
    if (m_reader) {
        m_reader->release(2000);
        m_reader.reset();
    }
    // The channels let go of their members while the user records are still there.
    m_channels.Clear();
}

bool TIdIRC::ReaderRunning() const
{
    return m_reader && !m_reader->isFinished();
}

void TIdIRC::setState(TIdIRCState s)
{
    if (m_state == s)
        return;
    m_state = s;
    if (m_reader)
        m_reader->registered.store(s == TIdIRCState::Registered);
    if (OnStateChange)
        OnStateChange(this);
}

std::string TIdIRC::Nick()
{
    return Connected() ? m_currentNick : m_nick;
}

void TIdIRC::SetNick(const std::string& nick)
{
    if (Connected())
        SendRaw("NICK " + nick);
    else
        m_nick = nick;
}

void TIdIRC::SetUserMode(TIdIRCUserModes modes)
{
    if (!Connected())
        m_userMode = modes;
}

void TIdIRC::beginSession()
{
    m_rules.reset();
    m_channels.Clear();
    m_users.Clear();
    m_myUser = m_users.Add(m_nick, "");
    m_users.Pin(m_myUser);
    m_currentNick = m_nick;
    m_nicksTried.assign(1, m_nick);
    m_keepAliveToken.clear();
    m_serverError.clear();
    m_killed = false;
    m_killReason.clear();
    m_errorClose = false;
    m_capOffered.clear();
    m_caps.clear();
    m_capRequests = 0;
    m_capEnded = false;
    m_saslRunning = false;
    m_saslDone = false;
    m_saslOffered = false;
    m_saslMechanisms.clear();
    m_registrationHeld = false;
    m_bouncerNetworks.clear();
    m_bouncerListing.clear();
    m_bouncerBatch.clear();
    m_bouncerListAsked = false;
}

void TIdIRC::releaseMyUser()
{
    if (!m_myUser)
        return;
    m_users.Pin(nullptr);
    m_users.Release(m_myUser);
    m_myUser = nullptr;
}

void TIdIRC::linkLost(const std::string& reason)
{
    if (m_state == TIdIRCState::Disconnected || m_state == TIdIRCState::Disconnecting)
        return;
    stopReader();
    closeLink(false);
    releaseMyUser();
    m_keepAliveToken.clear();
    setState(TIdIRCState::Disconnected);
    // The server's own ERROR line, when it sent one, says best why it closed the link.
    if (OnNote)
        OnNote(this, TIdIRCNote::LinkLost, m_serverError.empty() ? reason : m_serverError);
    if (OnDisconnected)
        OnDisconnected(this);
}

void TIdIRC::reportPeerClosed()
{
    // Closed by the server: the same end as any other loss of the link.
    if (m_state == TIdIRCState::Disconnected || m_state == TIdIRCState::Disconnecting) {
        TIdTCPClient::reportPeerClosed();
        return;
    }
    linkLost("Connection Closed Gracefully.");
}

void TIdIRC::writeFailed(const std::string& reason)
{
    linkLost(reason);
}

void TIdIRC::readerLineDropped()
{
    if (OnNote)
        OnNote(this, TIdIRCNote::LineTooLong, std::to_string(MaxLineLength));
}

void TIdIRC::readerIdle()
{
    if (m_state != TIdIRCState::Registered || !m_keepAliveToken.empty())
        return;
    m_keepAliveToken = "MORVA-" + std::to_string(++m_keepAliveCount);
    // Written directly: our own PING is no line of the user's and is not echoed.
    try {
        WriteLine("PING :" + m_keepAliveToken);
    } catch (const EIdException&) {
        // A failed write has ended the connection already.
    }
}

void TIdIRC::TestBeginSession(TIdIRCState state)
{
    beginSession();
    setState(state);
}

void TIdIRC::Connect(int /*timeout*/)
{
    if (Connected())
        Disconnect(true);
    beginSession();
    setState(TIdIRCState::Connecting);
    try {
        TIdTCPClient::Connect();
    } catch (...) {
        // No link came up: the engine says so, whatever the connect failed on.
        if (!Connected())
            setState(TIdIRCState::Disconnected);
        throw;
    }
    setState(TIdIRCState::Registering);
    try {
        if (OnConnect)
            OnConnect(this);
        if (Connected())
            startReader();
        sendRegistration();
    } catch (const EIdSocketError&) {
        throw EComponentError("IRC Connect Failed");
    }
}

void TIdIRC::Disconnect(bool force)
{
    if (m_state != TIdIRCState::Registered && !force)
        return;
    releaseMyUser();
    setState(TIdIRCState::Disconnecting);
    if (OnDisconnect)
        OnDisconnect(this);
    stopReader();
    closeLink(false);
    setState(TIdIRCState::Disconnected);
    if (OnDisconnected)
        OnDisconnected(this);
}

void TIdIRC::CloseConnection()
{
    // A connect still waiting for its link is called off: it sees its link gone and fails.
    if (m_inConnect && m_link) {
        m_link->socket.abandonConnect();
        closeLink(false);
        return;
    }
    const bool session = m_state != TIdIRCState::Disconnected && m_state != TIdIRCState::Disconnecting;
    stopReader();
    closeLink(false);
    if (session) {
        releaseMyUser();
        m_keepAliveToken.clear();
        setState(TIdIRCState::Disconnected);
    }
    if (OnDisconnected)
        OnDisconnected(this);
}

void TIdIRC::Quit(const std::string& reason, int waitMs)
{
    if (!Connected())
        return;
    try {
        SendRaw("QUIT :" + reason);
    } catch (const EIdException&) {
        // The link is gone already; nothing more to say on it.
    }
    if (const std::shared_ptr<TIdLink> link = m_link; link && link->socket.isOpen()) {
        // Nothing more goes out: the server reads the QUIT, answers and closes its end. A close of ours before that
        // may cut the QUIT off (unread input makes the system reset the link), so the close waits for the server's.
        link->socket.shutdownSend();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!link->closedByPeer.load() && link->socket.isOpen() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_link)
        CloseConnection();
}

void TIdIRC::startReader()
{
    // The reader of an earlier link may still be on its way out, waiting to tell the engine why it ended: it goes
    // first, so that no reader outlives the engine and its host.
    if (m_reader) {
        m_reader->release(2000);
        m_reader.reset();
    }
    auto ctx = std::make_shared<TIdIRCReaderContext>(m_host, m_link);
    ctx->engine = this;
    ctx->readTimeout = ReadTimeout;
    ctx->maxLength = MaxLineLength < 0 ? 0 : static_cast<std::size_t>(MaxLineLength);
    ctx->action = MaxLineAction;
    ctx->recvSize = RecvBufferSize > 0 ? static_cast<std::size_t>(RecvBufferSize) : 32768;
    ctx->keepAliveIdleMs = KeepAliveIdleMs;
    ctx->keepAliveReplyMs = KeepAliveReplyMs;
    ctx->registrationTimeoutMs = RegistrationTimeoutMs;
    ctx->registered.store(m_state == TIdIRCState::Registered);
    m_reader = ctx;
    startReadThread(std::move(ctx));
}

void TIdIRC::stopReader()
{
    if (m_reader) {
        // The reader stops when its read returns; closing the socket makes it return.
        m_reader->stop.store(true);
        m_reader->engine = nullptr;
    }
}

void TIdIRC::handleLine(std::string_view line)
{
    if (m_state == TIdIRCState::Disconnected)
        return;
    // The answer to our own PING (":server PONG server :token") is ours alone: nobody sees it. The token is ASCII,
    // so the wire's bytes tell as well as the decoded line.
    if (!m_keepAliveToken.empty() && isKeepAliveAnswer(line)) {
        m_keepAliveToken.clear();
        return;
    }
    InjectLine(line);
}

bool TIdIRC::isKeepAliveAnswer(std::string_view line) const
{
    std::string_view tags;
    line = splitTags(line, tags);
    TIdIRCTokens t;
    tokenizeLine(line, t);
    if (t.command != "PONG")
        return false;
    // The token is the last parameter, whole.
    std::string_view last;
    for (int i = 2; i < TIdIRCTokens::kCount && !t[i].empty(); ++i)
        last = t[i];
    return last == m_keepAliveToken;
}

void TIdIRC::InjectLine(std::string_view bytes)
{
    std::string scratch;
    processLine(text::decodeLine(bytes, WireEncoding(), scratch));
    // The server's ERROR is its last word: the link ends here, not when the server gets round to closing it.
    if (m_errorClose) {
        m_errorClose = false;
        linkLost(m_serverError);
    }
}

void TIdIRC::processLine(std::string_view line)
{
    m_lastLine.assign(line);
    if (line.empty())
        return;
    if (OnReceive)
        OnReceive(this, m_lastLine);
    // Tags go before the tokenizer sees the line, so that every handler reads the line it was written for.
    m_lineTime.reset();
    m_lineTags.clear();
    if (line.front() == '@') {
        std::string_view tags;
        line = splitTags(line, tags);
        m_lineTags.assign(tags);
        if (const auto time = tagValue(tags, "time"))
            m_lineTime = parseServerTime(*time);
        if (line.empty())
            return;
    }
    // The line's time and tags are its own, also when a handler fails: what is shown after it (a line the user
    // types, a note of the window's own) is said now.
    struct EndOfLine
    {
        TIdIRC& irc;
        ~EndOfLine()
        {
            irc.m_lineTime.reset();
            irc.m_lineTags.clear();
        }
    } end{*this};
    parseLine(line);
}

std::string TIdIRC::nextNick()
{
    // The configured nick's other forms, each tried once: AltNick when set, nick_, nick__, then nick1, nick2, ...
    // A server with a NICKLEN would cut a long form back to one already refused, so the nick gives way instead.
    const int tries = static_cast<int>(m_nicksTried.size()) - 1;
    if (tries >= MaxNickTries)
        return {};
    std::vector<std::string> forms;
    if (!AltNick.empty())
        forms.push_back(AltNick);
    // NICKLEN counts the wire's bytes; the nick is cut at a whole character. The server names it only after the
    // registration, so until then the length it told on an earlier connect to this host holds; failing that, a form
    // is no longer than the nick itself (the server took its length, and refused only the nick), nor than the nine
    // characters every server takes.
    std::size_t limit = m_rules.nickLen() > 0 ? static_cast<std::size_t>(m_rules.nickLen()) : 0;
    if (limit == 0) {
        if (const auto known = m_nickLenByHost.find(text::lower(Host)); known != m_nickLenByHost.end())
            limit = static_cast<std::size_t>(known->second);
        else
            limit = std::max<std::size_t>(WireLength(m_nick), 9);
    }
    auto form = [&](const std::string& suffix) {
        std::string_view base = m_nick;
        if (limit > suffix.size())
            while (!base.empty() && WireLength(base) + suffix.size() > limit)
                base = text::cutAtChar(base, base.size() - 1);
        forms.push_back(std::string(base) + suffix);
    };
    form("_");
    form("__");
    for (int i = 1; static_cast<int>(forms.size()) < MaxNickTries + 1; ++i)
        form(std::to_string(i));
    for (const std::string& f : forms) {
        bool tried = false;
        for (const std::string& t : m_nicksTried)
            tried = tried || text::sameNick(t, f, m_rules.caseMapping());
        if (!tried && !f.empty()) {
            m_nicksTried.push_back(f);
            return f;
        }
    }
    return {};
}

void TIdIRC::applyServerRules(const std::vector<std::string_view>& tokens)
{
    const text::CaseMapping before = m_rules.caseMapping();
    const bool utf8Only = m_rules.utf8Only();
    for (std::string_view t : tokens)
        m_rules.applyToken(t);
    // Remembered for the next connect to this host, whose registration comes before the server says it again.
    if (m_rules.nickLen() > 0)
        m_nickLenByHost[text::lower(Host)] = m_rules.nickLen();
    if (m_rules.utf8Only() && !utf8Only && OnNote)
        OnNote(this, TIdIRCNote::Utf8Only, text::encodingName(Encoding));
    if (m_rules.caseMapping() != before) {
        m_users.Reindex();
        m_channels.Reindex();
    }
}

} // namespace morva
