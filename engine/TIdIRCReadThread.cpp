// The reader thread: reads lines and hands every complete line already received to the UI thread in one go, and
// reads on while the UI thread handles them.
#include "engine/TIdIRCReadThread.h"

#include "engine/IdExceptions.h"
#include "engine/TIdIRC.h"
#include "engine/TlsSession.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morva {
namespace {

class ReadThread
{
public:
    explicit ReadThread(std::shared_ptr<TIdIRCReaderContext> ctx) : m_ctx(std::move(ctx)), m_link(*m_ctx->link) {}

    void run()
    {
        std::string reason;
        try {
            loop();
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason = "Unknown error";
        }
        // Unless the engine let go of the link itself, reading ended because the link did: the engine hears why,
        // after every line read before.
        drain();
        if (!reason.empty()) {
            TIdIRCReaderContext* ctx = m_ctx.get();
            ctx->host.runOnUiThreadAndWait([ctx, &reason] {
                if (ctx->engine && !ctx->stop.load() && !ctx->link->closedLocally.load())
                    ctx->engine->readerEnded(reason);
            });
        }
        tls::releaseThreadState();
        std::lock_guard lock(m_ctx->mutex);
        m_ctx->finished = true;
        m_ctx->ended.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;
    // Batches queued for the UI thread at most: one being handled and the next one waiting.
    static constexpr int kQueuedBatches = 2;
    // Bytes read on at most before a batch goes (about 2,000 channel lines).
    static constexpr std::size_t kBurstBytes = 256 * 1024;

    struct Batch
    {
        std::string bytes;
        std::vector<std::pair<std::size_t, std::size_t>> lines; // offset and length in bytes
    };

    void loop()
    {
        std::vector<std::string_view> batch;
        m_started = m_lastReceived = Clock::now();
        for (;;) {
            std::size_t consumed = 0;
            bool tooLong = false;
            batch.clear();
            for (;;) {
                std::string_view line;
                const TIdTake r = takeLine(m_link, "\n", m_ctx->maxLength, m_ctx->action, consumed, line);
                if (r == TIdTake::Line) {
                    batch.push_back(line);
                    continue;
                }
                tooLong = r == TIdTake::TooLong;
                break;
            }
            if (!batch.empty()) {
                const bool goOn = handOff(batch);
                m_link.input.erase(0, consumed);
                m_link.scanned -= consumed;
                if (!goOn)
                    return;
                check(true, false);
                continue;
            }
            if (tooLong) {
                // The over-long line goes, up to its end however many receives away that is; the lines after it
                // are read as usual.
                dropLine();
                continue;
            }
            check(true, true);
            receive();
            readOn();
        }
    }

    // Input the socket holds already is read on, up to kBurstBytes, before the lines go: a burst (a names reply, a
    // flood) reaches the UI thread in a few big batches, the next one always waiting behind the one being handled,
    // instead of one per receive with a repaint squeezed in whenever the next is a moment late. Only what needs no
    // wait: plaintext a TLS session holds, or a plain socket's bytes.
    void readOn()
    {
        while (m_link.input.size() < kBurstBytes && !m_link.closedByPeer.load() && m_link.socket.isOpen() &&
               (m_link.buffered() || (!m_link.tls && m_link.socket.waitReadable(0))))
            receive();
    }

    // Drops the line at the start of the input: through its LF when the input holds it, otherwise all of the
    // input and every byte received until that LF. Tells the engine once.
    void dropLine()
    {
        drain();
        TIdIRCReaderContext* ctx = m_ctx.get();
        ctx->host.runOnUiThreadAndWait([ctx] {
            if (ctx->engine && !ctx->stop.load() && !ctx->link->closedLocally.load())
                ctx->engine->readerLineDropped();
        });
        for (;;) {
            const std::size_t lf = m_link.input.find('\n');
            if (lf != std::string::npos) {
                m_link.input.erase(0, lf + 1);
                m_link.scanned = 0;
                return;
            }
            m_link.input.clear();
            m_link.scanned = 0;
            check(true, true);
            receive();
        }
    }

    // Queues the lines' handling for the UI thread, one call for the whole batch, and returns once fewer than
    // kQueuedBatches are waiting, so that the next receive overlaps the handling of this one. The lines are copied:
    // the input they came from is reused at once. Between two lines the UI thread checks what the reader would
    // check between two reads: that it was not told to stop and that the connection was not closed here.
    bool handOff(const std::vector<std::string_view>& lines)
    {
        auto batch = std::make_shared<Batch>();
        const char* base = lines.front().data();
        batch->bytes.assign(base, static_cast<std::size_t>(lines.back().data() + lines.back().size() - base));
        batch->lines.reserve(lines.size());
        for (std::string_view line : lines)
            batch->lines.emplace_back(static_cast<std::size_t>(line.data() - base), line.size());
        {
            std::unique_lock lock(m_ctx->mutex);
            ++m_ctx->queued;
        }
        m_ctx->host.postToUiThread([ctx = m_ctx, batch] {
            for (const auto& [offset, length] : batch->lines) {
                TIdIRC* engine = ctx->engine;
                if (!engine || ctx->stop.load() || ctx->link->closedLocally.load()) {
                    ctx->abandoned.store(true);
                    break;
                }
                ctx->inHandoff = true;
                try {
                    engine->readerLine(std::string_view(batch->bytes).substr(offset, length));
                } catch (...) {
                    // A line that a handler failed on is that line's loss alone; the connection goes on.
                }
                ctx->inHandoff = false;
            }
            std::lock_guard lock(ctx->mutex);
            --ctx->queued;
            ctx->handled.notify_all();
        });
        std::unique_lock lock(m_ctx->mutex);
        m_ctx->handled.wait(lock, [&] { return m_ctx->queued < kQueuedBatches || m_ctx->abandoned.load(); });
        return !m_ctx->abandoned.load() && !m_ctx->stop.load();
    }

    // Waits until the UI thread has handled every batch queued: what the reader hands over next by a call that
    // waits comes after them.
    void drain()
    {
        std::unique_lock lock(m_ctx->mutex);
        m_ctx->handled.wait(lock, [&] { return m_ctx->queued == 0; });
    }

    // The closed-connection check. A close by the peer found here is reported by the end of the reader.
    bool check(bool raise, bool ignoreBuffer)
    {
        if (m_link.closedByPeer.load())
            m_link.socket.close();
        const bool closed = !m_link.socket.isOpen();
        if (closed && raise && (ignoreBuffer || m_link.input.empty()))
            throw EIdConnClosedGracefully();
        return closed;
    }

    // Waits for input while the liveness checks run. Before registration the link has registrationTimeoutMs to
    // get there; once registered, a link quiet for keepAliveIdleMs gets our PING, and one that stays quiet after it
    // counts as dead.
    void awaitInput()
    {
        const int idle = m_ctx->keepAliveIdleMs;
        const int registration = m_ctx->registrationTimeoutMs;
        if (idle <= 0 && registration <= 0)
            return;
        // Whether we are registered is what the lines received so far made of it: they are handled first, so that
        // the quiet time after the welcome counts from the welcome's arrival, not from when its handling was seen.
        if (!m_ctx->registered.load())
            drain();
        for (;;) {
            const bool registered = m_ctx->registered.load();
            Clock::time_point deadline;
            if (registered && idle > 0)
                deadline = m_pingSent ? m_pingSent.value() + std::chrono::milliseconds(m_ctx->keepAliveReplyMs)
                                      : m_lastReceived + std::chrono::milliseconds(idle);
            else if (!registered && registration > 0 && m_ctx->registrationWatched.load())
                deadline = m_started + std::chrono::milliseconds(registration);
            else
                return; // nothing to watch in this state: the next line is awaited without limit
            // Rounded up: a wait that ends a moment early would only come round again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (m_link.socket.waitReadable(static_cast<int>(left > 0 ? left : 0)))
                return;
            if (!registered) {
                drain();
                if (m_ctx->registered.load() || !m_ctx->registrationWatched.load())
                    continue;
                throw EIdReadTimeout("Registration timeout: " + std::to_string((registration + 999) / 1000) +
                                     " seconds");
            }
            if (m_pingSent)
                throw EIdReadTimeout("Ping timeout: " + std::to_string((idle + m_ctx->keepAliveReplyMs) / 1000) +
                                     " seconds");
            m_pingSent = Clock::now();
            drain();
            TIdIRCReaderContext* ctx = m_ctx.get();
            ctx->host.runOnUiThreadAndWait([ctx] {
                if (ctx->engine && !ctx->stop.load() && !ctx->link->closedLocally.load())
                    ctx->engine->readerIdle();
            });
        }
    }

    void receive()
    {
        for (;;) {
            // Plaintext the TLS session holds already is input that the socket will not announce.
            if (!m_link.buffered()) {
                if (m_ctx->readTimeout > 0 && !m_link.socket.waitReadable(m_ctx->readTimeout))
                    throw EIdReadTimeout();
                awaitInput();
            }
            const std::size_t old = m_link.input.size();
            m_link.input.resize(old + m_ctx->recvSize);
            int err = 0;
            long n = m_link.read(m_link.input.data() + old, m_ctx->recvSize, err);
            if (n < 0 && err == net::WSAEWOULDBLOCK) {
                // Part of a TLS record: wait for the rest as for any input.
                m_link.input.resize(old);
                continue;
            }
            if (n < 0) {
                m_link.input.resize(old);
                if (err == net::WSAECONNABORTED || err == net::WSAESHUTDOWN) {
                    m_link.socket.close();
                    if (m_link.input.empty())
                        net::raiseSocketError(err);
                    n = 0;
                } else {
                    m_link.socket.close();
                    net::raiseSocketError(err);
                }
            }
            m_link.input.resize(old + static_cast<std::size_t>(n));
            if (n == 0)
                m_link.closedByPeer.store(true);
            else {
                m_lastReceived = Clock::now();
                m_pingSent.reset();
            }
            const bool closed = check(false, false);
            if (n > 0 || closed)
                return;
        }
    }

    std::shared_ptr<TIdIRCReaderContext> m_ctx;
    TIdLink& m_link;
    Clock::time_point m_started; // the link came up
    Clock::time_point m_lastReceived;
    std::optional<Clock::time_point> m_pingSent;
};

} // namespace

bool TIdIRCReaderContext::isFinished()
{
    std::lock_guard lock(mutex);
    return finished;
}

void TIdIRCReaderContext::release(int waitMs)
{
    engine = nullptr;
    stop.store(true);
    link->closedLocally.store(true);
    link->socket.close();
    if (inHandoff || waitMs <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!isFinished() && std::chrono::steady_clock::now() < deadline) {
        // The reader may be waiting for the UI thread to take a line; that hand-off runs (the engine is gone from
        // it, so it does nothing), and nothing else of the program does.
        host.runQueuedCalls();
        std::unique_lock lock(mutex);
        ended.wait_for(lock, std::chrono::milliseconds(2), [&] { return finished; });
    }
}

void startReadThread(std::shared_ptr<TIdIRCReaderContext> ctx)
{
    std::thread([ctx = std::move(ctx)]() mutable { ReadThread(std::move(ctx)).run(); }).detach();
}

} // namespace morva
