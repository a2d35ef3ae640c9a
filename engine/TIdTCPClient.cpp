// The TCP connect with its time-out rule.
#include "engine/TIdTCPClient.h"

#include "engine/IdExceptions.h"
#include "engine/TIdAntiFreeze.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace morva {
namespace {

// The state a connect thread shares with the thread that waits for it.
struct ConnectJob
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int error = 0;
    net::Address peer;
    std::string local;
    std::atomic<bool> abandoned{false};
    // TLS: the accepted session, or the reason the handshake failed, or the certificate refused.
    std::unique_ptr<tls::Session> session;
    tls::PeerCertificate certificate;
    std::string tlsError;
    bool refused = false;
};

// Runs the handshake over the connected socket until done, the deadline or the connect's abandonment.
void handshake(net::Socket& socket, tls::Session& session, std::chrono::steady_clock::time_point deadline,
               const std::atomic<bool>& abandoned)
{
    for (;;) {
        const tls::Session::Step step = session.handshake();
        const std::string records = session.takeOutgoing();
        std::size_t sent = 0;
        while (sent < records.size()) {
            int err = 0;
            const long n = socket.send(records.data() + sent, records.size() - sent, err, 5000);
            if (n <= 0)
                throw EIdTlsError("TLS handshake failed: " + net::errorText(n < 0 ? err : net::WSAESHUTDOWN));
            sent += static_cast<std::size_t>(n);
        }
        if (step == tls::Session::Step::Done)
            return;
        // Short waits, so that an abandoned connect does not leave this thread behind for long.
        while (!socket.waitReadable(100)) {
            if (abandoned.load() || std::chrono::steady_clock::now() >= deadline)
                throw EIdTlsError("TLS handshake timed out.");
        }
        char buf[16384];
        int err = 0;
        const long n = socket.recv(buf, sizeof buf, err);
        if (n < 0)
            throw EIdTlsError("TLS handshake failed: " + net::errorText(err));
        if (n == 0)
            throw EIdTlsError("TLS handshake failed: the server closed the connection.");
        session.feed(buf, static_cast<std::size_t>(n));
    }
}

bool pinned(const std::set<std::string>& pins, const std::string& fingerprint)
{
    return std::any_of(pins.begin(), pins.end(),
                       [&](const std::string& p) { return tls::normalizeFingerprint(p) == fingerprint; });
}

} // namespace

// A connect under way: the link it makes, what its thread reports, the thread, and where it goes.
struct TIdTCPClient::Pending
{
    std::shared_ptr<TIdLink> link;
    std::shared_ptr<ConnectJob> job;
    std::thread worker;
    std::string host;
    int port = 0;
    std::string bound;
    bool tls = false;
    std::string clientCert;
    std::string caFile;
    std::set<std::string> pins;

    bool goesWhere(const TIdTCPClient& c) const
    {
        return host == c.Host && port == c.Port && bound == c.BoundIP && tls == c.UseTls &&
               (!tls ||
                (clientCert == c.TlsClientCertFile && caFile == c.TlsCaFile && pins == c.TlsPinnedFingerprints));
    }

    // Dropped: a thread still connecting is told to stop and left to end on its own (a name lookup cannot be
    // interrupted); the socket closes with the last reference to the link.
    ~Pending()
    {
        if (!worker.joinable())
            return;
        bool finished = false;
        {
            std::lock_guard lock(job->mutex);
            finished = job->finished;
        }
        if (finished) {
            worker.join();
        } else {
            link->socket.abandonConnect();
            job->abandoned.store(true);
            worker.detach();
        }
        link->socket.close();
    }
};

TIdTCPClient::TIdTCPClient(morva::Host& host) : TIdTCPConnection(host) {}

TIdTCPClient::~TIdTCPClient() = default;

void TIdTCPClient::Preconnect()
{
    if (m_inConnect || (m_link && m_link->socket.isOpen()))
        return;
    m_pending.reset();
    try {
        m_pending = startConnect();
    } catch (...) {
        // The connect proper tries again and reports what fails.
        m_pending.reset();
    }
}

std::unique_ptr<TIdTCPClient::Pending> TIdTCPClient::takePending()
{
    std::unique_ptr<Pending> p = std::move(m_pending);
    if (p && !p->goesWhere(*this))
        p.reset();
    return p;
}

std::unique_ptr<TIdTCPClient::Pending> TIdTCPClient::startConnect()
{
    auto p = std::make_unique<Pending>();
    p->link = std::make_shared<TIdLink>();
    p->job = std::make_shared<ConnectJob>();
    p->host = Host;
    p->port = Port;
    p->bound = BoundIP;
    p->tls = UseTls;
    p->clientCert = TlsClientCertFile;
    p->caFile = TlsCaFile;
    p->pins = TlsPinnedFingerprints;
    p->link->socket.open(BoundIP);
    // Name lookups block for as long as the resolver likes, so they run on the connect's thread, not the UI's.
    std::optional<tls::Options> tlsOptions;
    if (UseTls)
        tlsOptions = tls::Options{Host, TlsClientCertFile, TlsCaFile,
                                  std::vector<std::string>(TlsPinnedFingerprints.begin(), TlsPinnedFingerprints.end())};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeOut);
    p->worker =
        std::thread([job = p->job, link = p->link, host = Host, bound = BoundIP,
                     port = static_cast<std::uint16_t>(Port), tlsOptions, pins = TlsPinnedFingerprints, deadline] {
            int err = 0;
            net::Address peer;
            std::string local;
            try {
                peer = net::resolve(host);
                err = link->socket.connect(peer, port);
                if (err == 0)
                    local = bound.empty() ? net::localAddress() : bound;
            } catch (const EIdSocketError& e) {
                err = e.LastError();
            }
            // The handshake belongs to the connect: it runs here too, so the UI never waits on the server's TLS.
            std::unique_ptr<tls::Session> session;
            tls::PeerCertificate certificate;
            std::string tlsError;
            bool refused = false;
            if (err == 0 && tlsOptions) {
                try {
                    session = tls::createSession(*tlsOptions);
                    handshake(link->socket, *session, deadline, job->abandoned);
                    certificate = session->peer();
                    if (certificate.problem != tls::Problem::None && !pinned(pins, certificate.fingerprint)) {
                        refused = true;
                        // The server hears that we end it, before the socket goes.
                        session->close();
                        const std::string alert = session->takeOutgoing();
                        int sendErr = 0;
                        link->socket.send(alert.data(), alert.size(), sendErr, 1000);
                        session.reset();
                    }
                } catch (const std::exception& e) {
                    // A handshake the certificate failed is a refusal: the server hears why, the host what it
                    // was. Whatever else failed here must reach the waiting thread, not end this one.
                    if (session) {
                        tls::PeerCertificate judged = session->peer();
                        if (judged.problem != tls::Problem::None && !judged.fingerprint.empty() &&
                            !pinned(pins, judged.fingerprint)) {
                            refused = true;
                            certificate = std::move(judged);
                            const std::string alert = session->takeOutgoing();
                            int sendErr = 0;
                            if (!alert.empty())
                                link->socket.send(alert.data(), alert.size(), sendErr, 1000);
                        }
                    }
                    if (!refused)
                        tlsError = e.what();
                    session.reset();
                }
            }
            std::lock_guard lock(job->mutex);
            job->session = std::move(session);
            job->certificate = std::move(certificate);
            job->tlsError = std::move(tlsError);
            job->refused = refused;
            job->error = err;
            job->peer = peer;
            job->local = std::move(local);
            job->finished = true;
            job->done.notify_all();
        });
    return p;
}

void TIdTCPClient::Connect(int /*timeout*/)
{
    if (m_inConnect)
        throw EIdAlreadyConnected();
    m_inConnect = true;
    try {
        connectSocket();
    } catch (...) {
        m_inConnect = false;
        throw;
    }
    m_inConnect = false;
}

void TIdTCPClient::connectSocket()
{
    if (m_link && m_link->socket.isOpen())
        throw EIdAlreadyConnected();
    std::unique_ptr<Pending> pending = takePending();
    if (!pending)
        pending = startConnect();
    const std::shared_ptr<TIdLink> link = pending->link;
    m_link = link;
    try {
        if (!net::isDottedAddress(Host))
            doStatus(TIdStatus::hsResolving, "Resolving hostname " + Host + ".");

        TIdAntiFreeze* af = TIdAntiFreeze::Current();
        const bool stepped = af && af->Active && m_host.isUiThread();
        const std::shared_ptr<ConnectJob> job = pending->job;
        std::thread worker = std::move(pending->worker);
        pending.reset();
        auto finished = [&] {
            std::lock_guard lock(job->mutex);
            return job->finished;
        };
        if (stepped) {
            const int step = std::min(af->IdleTimeOut, 125);
            int remaining = ConnectTimeOut;
            auto sleepFor = [&](int ms) {
                std::unique_lock lock(job->mutex);
                job->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return job->finished; });
            };
            // A close meanwhile (the user's disconnect from a UI message) calls the connect off at once.
            while (remaining > step && !finished() && m_link == link) {
                sleepFor(step);
                af->DoProcess(true);
                remaining -= step;
            }
            if (m_link != link && !finished()) {
                link->socket.abandonConnect();
                job->abandoned.store(true);
                worker.detach();
                net::raiseSocketError(net::WSAEINTR);
            }
            if (!finished())
                sleepFor(remaining);
            if (!finished()) {
                // A lookup cannot be abandoned; the thread finishes on its own and nobody waits for it.
                link->socket.abandonConnect();
                job->abandoned.store(true);
                worker.detach();
                throw EIdConnectTimeout();
            }
        }
        worker.join();
        if (m_link != link) // closed meanwhile from a UI message during the wait
            net::raiseSocketError(net::WSAEINTR);
        const int err = job->error;
        if (err == net::WSAHOST_NOT_FOUND || err == net::WSATRY_AGAIN || err == net::WSANO_RECOVERY ||
            err == net::WSANO_DATA)
            net::raiseSocketError(err);
        doStatus(TIdStatus::hsConnecting, "Connecting to " + job->peer.dotted() + ".");
        if (err != 0 && err != net::WSAEBADF && err != net::WSAENOTSOCK)
            throw EIdConnectException(net::errorText(err));
        m_tlsPeer = job->certificate;
        if (job->refused || !job->tlsError.empty()) {
            // Nothing more goes over this socket: releasing the link closes it.
            m_link.reset();
            if (!job->refused)
                throw EIdTlsError(job->tlsError);
            if (OnTlsRefused)
                OnTlsRefused(this, TIdTlsRefusal{Host, Port, job->certificate});
            throw EIdTlsRefused();
        }
        link->tls = std::move(job->session);
        m_localAddress = job->local;
        link->socket.markConnected();
        doStatus(TIdStatus::hsConnected, "Connected.");
        if (OnConnected)
            OnConnected(this);
    } catch (...) {
        link->socket.close();
        throw;
    }
}

} // namespace morva
