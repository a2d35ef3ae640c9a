// A loopback TLS server over OpenSSL for the engine's TLS tests.
#pragma once

#include "tests/support/FakeServer.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace morva::test {

// Listens on 127.0.0.1 at a free port and serves one client at a time with the certificate and key of a PEM file.
// A thread of its own accepts, runs the handshake (asking for a client certificate, any is taken) and records
// the plaintext that arrives; the test sends from its own thread. Waits take a pump like FakeServer's.
class TlsServer
{
public:
    explicit TlsServer(const std::string& pemFile);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool ok() const { return m_ctx != nullptr; }
    int port() const { return m_port; }
    // Serves another certificate from the next client on.
    void setCertificate(const std::string& pemFile);

    std::string received();
    int handshakes();       // completed
    int failedHandshakes(); // clients that went away (or were refused) during the handshake
    // The subject of the current client's certificate, empty when it offered none.
    std::string clientSubject();
    // Client certificates received in handshakes so far, of every client, those of failed handshakes included.
    int clientCertificatesSeen() const;

    using Pump = FakeServer::Pump;
    bool waitFor(std::string_view needle, const Pump& pump, int timeoutMs = 3000);
    bool waitHandshake(const Pump& pump, int timeoutMs = 3000);
    bool waitFailedHandshake(const Pump& pump, int timeoutMs = 3000);
    void send(std::string_view bytes);

private:
    void run();
    void serve(int fd);
    bool waitUntil(const std::function<bool()>& done, const Pump& pump, int timeoutMs);

    void* m_ctx = nullptr; // SSL_CTX
    void* m_ssl = nullptr; // SSL of the current client, under m_mutex
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_received;
    std::string m_clientSubject;
    int m_handshakes = 0;
    int m_failed = 0;
    std::atomic<int> m_certificatesSeen{0};
    bool m_quit = false;
};

} // namespace morva::test
