// The TCP connect with its time-out rule.
#include "engine/TIdTCPClient.h"

#include "engine/IdExceptions.h"
#include "engine/TIdAntiFreeze.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
};

} // namespace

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
    auto link = std::make_shared<TIdLink>();
    m_link = link;
    try {
        link->socket.open(BoundIP);
        if (!net::isDottedAddress(Host))
            doStatus(TIdStatus::hsResolving, "Resolving hostname " + Host + ".");

        TIdAntiFreeze* af = TIdAntiFreeze::Current();
        const bool stepped = af && af->Active && m_host.isUiThread();
        auto job = std::make_shared<ConnectJob>();
        // Name lookups block for as long as the resolver likes, so they run here too, not on the UI thread.
        std::thread worker([job, link, host = Host, bound = BoundIP, port = static_cast<std::uint16_t>(Port)] {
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
            std::lock_guard lock(job->mutex);
            job->error = err;
            job->peer = peer;
            job->local = std::move(local);
            job->finished = true;
            job->done.notify_all();
        });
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
            while (remaining > step && !finished()) {
                sleepFor(step);
                af->DoProcess(true);
                remaining -= step;
            }
            if (!finished())
                sleepFor(remaining);
            if (!finished()) {
                // A lookup cannot be abandoned; the thread finishes on its own and nobody waits for it.
                link->socket.abandonConnect();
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
