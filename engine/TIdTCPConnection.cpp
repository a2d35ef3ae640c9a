// A line-oriented TCP connection.
#include "engine/TIdTCPConnection.h"

#include "engine/IdExceptions.h"
#include "engine/TIdAntiFreeze.h"

#include <cstring>

namespace morva {

const char* statusName(TIdStatus s)
{
    static const char* const names[] = {"hsResolving", "hsConnecting", "hsConnected", "hsDisconnecting",
                                        "hsDisconnected"};
    return names[static_cast<int>(s)];
}

TIdTake takeLine(TIdLink& link, std::string_view terminator, std::size_t maxLength, TIdMaxLineAction action,
                 std::size_t& consumed, std::string_view& out)
{
    if (terminator.empty())
        terminator = "\n";
    const std::string_view in(link.input.data() + consumed, link.input.size() - consumed);
    std::size_t pos = std::string_view::npos;
    // Resume where the last search for this line stopped, less what a terminator could straddle.
    std::size_t from = link.scanned > consumed ? link.scanned - consumed : 0;
    from = from >= terminator.size() - 1 ? from - (terminator.size() - 1) : 0;
    if (terminator.size() == 1) {
        if (from < in.size()) {
            const void* p = std::memchr(in.data() + from, terminator[0], in.size() - from);
            if (p)
                pos = static_cast<std::size_t>(static_cast<const char*>(p) - in.data());
        }
    } else {
        pos = in.find(terminator, from);
    }
    const bool tooLong = maxLength != 0 && (pos != std::string_view::npos ? pos > maxLength : in.size() > maxLength);
    if (tooLong) {
        if (action == TIdMaxLineAction::maException)
            return TIdTake::TooLong;
        out = in.substr(0, maxLength);
        consumed += maxLength;
        link.scanned = consumed;
        return TIdTake::Line;
    }
    if (pos == std::string_view::npos) {
        link.scanned = link.input.size();
        return TIdTake::NeedMore;
    }
    std::size_t len = pos;
    if (terminator == "\n" && len > 0 && in[len - 1] == '\r')
        --len;
    out = in.substr(0, len);
    consumed += pos + terminator.size();
    link.scanned = consumed;
    return TIdTake::Line;
}

namespace {

// Sends every record the session has, under the caller's lock. False with err set when the socket fails.
bool sendRecords(TIdLink& link, int& err, int timeoutMs)
{
    const std::string records = link.tls->takeOutgoing();
    std::size_t sent = 0;
    while (sent < records.size()) {
        const long n = link.socket.send(records.data() + sent, records.size() - sent, err, timeoutMs);
        if (n < 0)
            return false;
        if (n == 0) {
            err = net::WSAESHUTDOWN;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// How long the reader may block the writer while it answers the server's TLS housekeeping.
constexpr int kReaderSendTimeoutMs = 5000;

} // namespace

long TIdLink::read(char* buf, std::size_t len, int& err)
{
    if (!tls)
        return socket.recv(buf, len, err);
    {
        std::lock_guard lock(tlsMutex);
        const long n = tls->read(buf, len);
        if (n != 0)
            return n < 0 ? 0 : n;
    }
    // Called without a readable socket when buffered() promised more than there was: back to waiting.
    if (!socket.waitReadable(0)) {
        err = net::WSAEWOULDBLOCK;
        return -1;
    }
    char records[16384 + 512];
    const long got = socket.recv(records, sizeof records, err);
    if (got <= 0)
        return got;
    std::lock_guard lock(tlsMutex);
    tls->feed(records, static_cast<std::size_t>(got));
    const long n = tls->read(buf, len);
    // Reading may have produced records of its own (a key update's answer).
    if (!sendRecords(*this, err, kReaderSendTimeoutMs))
        return -1;
    if (n < 0)
        return 0;
    if (n == 0) {
        err = net::WSAEWOULDBLOCK;
        return -1;
    }
    return n;
}

bool TIdLink::buffered()
{
    if (!tls)
        return false;
    std::lock_guard lock(tlsMutex);
    return tls->buffered();
}

long TIdLink::write(const char* buf, std::size_t len, int& err, int timeoutMs)
{
    if (!tls)
        return socket.send(buf, len, err, timeoutMs);
    std::lock_guard lock(tlsMutex);
    tls->write(buf, len);
    if (!sendRecords(*this, err, timeoutMs))
        return -1;
    return static_cast<long>(len);
}

TIdTCPConnection::TIdTCPConnection(Host& host) : m_host(host) {}

TIdTCPConnection::~TIdTCPConnection()
{
    if (m_link)
        m_link->socket.close();
}

void TIdTCPConnection::doStatus(TIdStatus s, const std::string& text)
{
    if (OnStatus)
        OnStatus(this, s, text);
}

void TIdTCPConnection::writeFailed(const std::string& /*reason*/)
{
    reportPeerClosed();
}

void TIdTCPConnection::reportPeerClosed()
{
    doStatus(TIdStatus::hsDisconnected, "Disconnected.");
    if (OnDisconnected)
        OnDisconnected(this);
}

bool TIdTCPConnection::checkForDisconnect(bool raise, bool ignoreBuffer)
{
    if (!m_link)
        return false;
    std::shared_ptr<TIdLink> link = m_link;
    if (link->closedByPeer.load() && link->socket.close())
        reportPeerClosed();
    const bool closed = !link->socket.isOpen();
    // The input buffer belongs to the reader; on this thread a closed connection raises whenever asked to.
    (void)ignoreBuffer;
    if (closed && raise)
        throw EIdConnClosedGracefully();
    return closed;
}

bool TIdTCPConnection::Connected()
{
    checkForDisconnect(false, false);
    return m_link && m_link->socket.isOpen();
}

std::string TIdTCPConnection::OneLine(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

void TIdTCPConnection::WriteLine(std::string_view text)
{
    checkForDisconnect(true, true);
    if (!Connected())
        throw EIdNotConnected();
    std::string buf = OneLine(text);
    buf.append("\r\n");
    std::shared_ptr<TIdLink> link = m_link;
    std::size_t sent = 0;
    while (sent < buf.size()) {
        int err = 0;
        const long n = link->write(buf.data() + sent, buf.size() - sent, err, WriteTimeoutMs);
        if (n < 0) {
            // Whatever failed, the connection is no longer usable: a half-written line cannot be taken back, and a
            // peer that stopped reading would stall every later write. It ends here, and says why.
            if (link->socket.close() && m_link == link)
                writeFailed(net::errorText(err));
            net::raiseSocketError(err);
        }
        if (n == 0)
            link->closedByPeer.store(true);
        sent += static_cast<std::size_t>(n);
        if (TIdAntiFreeze* af = TIdAntiFreeze::Current())
            af->DoProcess(false); // a write is not an idle wait: this lets the UI run only when so configured
        if (m_link != link)
            throw EIdNotConnected();
        checkForDisconnect(true, false);
    }
}

void TIdTCPConnection::closeLink(bool notify)
{
    doStatus(TIdStatus::hsDisconnecting, "Disconnecting.");
    if (m_link) {
        m_link->closedLocally.store(true);
        m_link->socket.close();
    }
    m_link.reset();
    if (notify && OnDisconnected)
        OnDisconnected(this);
    doStatus(TIdStatus::hsDisconnected, "Disconnected.");
}

void TIdTCPConnection::CloseConnection()
{
    closeLink(true);
}

} // namespace morva
