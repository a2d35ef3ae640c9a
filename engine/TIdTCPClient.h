// A TCP connection that connects to a host and port of its own.
#pragma once

#include "engine/TIdTCPConnection.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace morva {

class TIdTCPClient;

// A server certificate the connect did not accept: the host connected to and what the certificate says.
struct TIdTlsRefusal
{
    std::string Host;
    int Port = 0;
    tls::PeerCertificate Certificate;
};
using TIdOnTlsRefused = std::function<void(TIdTCPClient* Sender, const TIdTlsRefusal& ARefusal)>;

// UI thread only.
class TIdTCPClient : public TIdTCPConnection
{
public:
    explicit TIdTCPClient(morva::Host& host);
    ~TIdTCPClient() override;

    std::string Host;
    int Port = 0;
    std::string BoundIP;
    // The connect time-out used when the wait keeps the UI running.
    int ConnectTimeOut = 120000;

    // TLS. With UseTls the connect runs a handshake after the TCP connect, on the connect's own thread, and
    // verifies the server's certificate: its chain against the system's roots (and TlsCaFile's, when set) and its
    // name against Host. A certificate that fails is accepted only when its SHA-256 fingerprint is one of
    // TlsPinnedFingerprints (the host's choice for this Host, in any case, colons optional); otherwise the
    // connect raises OnTlsRefused on the UI thread and fails with EIdTlsRefused. The verdict falls within the
    // handshake, so that TlsClientCertFile, a PEM file with a certificate and its key, is offered only to a server
    // that passed it.
    bool UseTls = false;
    std::string TlsClientCertFile;
    std::string TlsCaFile;
    std::set<std::string> TlsPinnedFingerprints;
    TIdOnTlsRefused OnTlsRefused;
    // The server's certificate of the current TLS connection (its fingerprint empty for a plain one).
    const tls::PeerCertificate& TlsPeer() const { return m_tlsPeer; }

    // The TCP connect. timeout is accepted and ignored: with an active TIdAntiFreeze on the UI thread the connect
    // waits at most ConnectTimeOut ms in steps that let the UI run, otherwise it blocks.
    virtual void Connect(int timeout = -1);

    // Begins the connect to Host and Port (with UseTls the handshake too) on its own thread and returns at once.
    // The next Connect to the same place with the same TLS settings takes it over and waits only for what is left
    // of it; a Connect anywhere else, or the end of this client, drops it. A program that connects at start-up
    // begins here, before its windows are built, so that the server's answer is on its way meanwhile.
    void Preconnect();

protected:
    void connectSocket();
    bool m_inConnect = false;
    // The address the registration reports: BoundIP, or what the local host's name resolves to. Looked up by the
    // connect's own thread, so that a slow resolver never holds up the UI.
    std::string m_localAddress;
    tls::PeerCertificate m_tlsPeer;

private:
    struct Pending;
    std::unique_ptr<Pending> startConnect();
    // The connect begun by Preconnect when it goes where Host, Port and the TLS settings now say; null otherwise
    // (and one going elsewhere is dropped).
    std::unique_ptr<Pending> takePending();
    std::unique_ptr<Pending> m_pending;
};

} // namespace morva
