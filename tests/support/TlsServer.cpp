// A loopback TLS server over OpenSSL.
#include "tests/support/TlsServer.h"

#include <chrono>
#include <csignal>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace morva::test {

namespace {

SSL_CTX* makeContext(const std::string& pemFile)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return nullptr;
    if (SSL_CTX_use_certificate_chain_file(ctx, pemFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, pemFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // Asks every client for a certificate and takes whatever it offers: the tests look at what arrived, a
    // certificate of a client that gives up later in the handshake included.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, [](int, X509_STORE_CTX* store) {
        auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        if (X509_STORE_CTX_get_error_depth(store) == 0 && ssl && SSL_get_app_data(ssl))
            ++*static_cast<std::atomic<int>*>(SSL_get_app_data(ssl));
        return 1;
    });
    return ctx;
}

// Waits until fd is ready for events or the wake pipe fires; false on the wake pipe or after timeoutMs.
bool waitFd(int fd, short events, int wake, int timeoutMs)
{
    pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    const int rc = ::poll(p, 2, timeoutMs);
    return rc > 0 && !p[1].revents;
}

} // namespace

TlsServer::TlsServer(const std::string& pemFile)
{
    // OpenSSL writes to the socket with plain write(): a client that hung up (a refused certificate) must not
    // end the test process while the server still sends its tickets.
    std::signal(SIGPIPE, SIG_IGN);
    m_ctx = makeContext(pemFile);
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    ::listen(m_listen, 8);
    [[maybe_unused]] int rc = ::pipe2(m_wake, O_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

TlsServer::~TlsServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    const char b = 1;
    [[maybe_unused]] auto n = ::write(m_wake[1], &b, 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
}

void TlsServer::setCertificate(const std::string& pemFile)
{
    SSL_CTX* next = makeContext(pemFile);
    std::lock_guard lock(m_mutex);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
    m_ctx = next;
}

void TlsServer::run()
{
    for (;;) {
        if (!waitFd(m_listen, POLLIN, m_wake[0], -1))
            return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        serve(fd);
        ::close(fd);
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
    }
}

// One client: the handshake, then reading until it closes or the server is told to quit.
void TlsServer::serve(int fd)
{
    SSL* ssl = nullptr;
    {
        std::lock_guard lock(m_mutex);
        ssl = SSL_new(static_cast<SSL_CTX*>(m_ctx));
        m_received.clear();
        m_clientSubject.clear();
    }
    SSL_set_fd(ssl, fd);
    SSL_set_app_data(ssl, &m_certificatesSeen);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool done = false;
    while (std::chrono::steady_clock::now() < deadline) {
        ERR_clear_error();
        const int rc = SSL_accept(ssl);
        if (rc == 1) {
            done = true;
            break;
        }
        const int e = SSL_get_error(ssl, rc);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
            break;
        if (!waitFd(fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, m_wake[0], 100)) {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                break;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        if (!done) {
            ++m_failed;
            SSL_free(ssl);
            return;
        }
        ++m_handshakes;
        if (X509* cert = SSL_get1_peer_certificate(ssl)) {
            char buf[256] = {};
            X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
            m_clientSubject = buf;
            X509_free(cert);
        }
        m_ssl = ssl;
    }
    for (;;) {
        if (!waitFd(fd, POLLIN, m_wake[0], -1))
            break;
        std::lock_guard lock(m_mutex);
        char buf[4096];
        int n = 0;
        bool closed = false;
        for (;;) {
            ERR_clear_error();
            n = SSL_read(ssl, buf, sizeof buf);
            if (n > 0) {
                m_received.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            const int e = SSL_get_error(ssl, n);
            closed = e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE;
            break;
        }
        if (closed)
            break;
    }
    std::lock_guard lock(m_mutex);
    m_ssl = nullptr;
    SSL_free(ssl);
}

void TlsServer::send(std::string_view bytes)
{
    std::lock_guard lock(m_mutex);
    auto* ssl = static_cast<SSL*>(m_ssl);
    if (!ssl)
        return;
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        std::size_t n = 0;
        if (SSL_write_ex(ssl, bytes.data() + done, bytes.size() - done, &n) == 1) {
            done += n;
            continue;
        }
        pollfd p{SSL_get_fd(ssl), POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
}

std::string TlsServer::received()
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

int TlsServer::clientCertificatesSeen() const
{
    return m_certificatesSeen.load();
}

int TlsServer::handshakes()
{
    std::lock_guard lock(m_mutex);
    return m_handshakes;
}

int TlsServer::failedHandshakes()
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

std::string TlsServer::clientSubject()
{
    std::lock_guard lock(m_mutex);
    return m_clientSubject;
}

bool TlsServer::waitUntil(const std::function<bool()>& done, const Pump& pump, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump(10);
    }
    return true;
}

bool TlsServer::waitFor(std::string_view needle, const Pump& pump, int timeoutMs)
{
    return waitUntil([&] { return received().find(needle) != std::string::npos; }, pump, timeoutMs);
}

bool TlsServer::waitHandshake(const Pump& pump, int timeoutMs)
{
    return waitUntil([&] { return handshakes() > 0; }, pump, timeoutMs);
}

bool TlsServer::waitFailedHandshake(const Pump& pump, int timeoutMs)
{
    return waitUntil([&] { return failedHandshakes() > 0; }, pump, timeoutMs);
}

} // namespace morva::test
