// The TLS layer between the socket and the line splitter: one interface, OpenSSL or Schannel behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace morva::tls {

// Why a server's certificate was not accepted.
enum class Problem
{
    None,
    UnknownIssuer, // the chain ends in no trusted root (self-signed included)
    NameMismatch,  // valid, but for other names than the host connected to
    Expired,
    NotYetValid,
    Revoked,
    Other // anything else; the detail says what
};

// What the client knows about the server's certificate after the handshake.
struct PeerCertificate
{
    std::string issuer;             // the issuer's name, "CN=..., O=..."
    std::string subject;            // the certificate's own name
    std::vector<std::string> names; // the host names and addresses it is for (alternative names, else its CN)
    std::string fingerprint;        // SHA-256 of the certificate, upper-case hex pairs joined by colons
    Problem problem = Problem::None;
    std::string detail; // the TLS library's own words on the problem
};

struct Options
{
    std::string host;           // the name connected to: sent as the server name and verified
    std::string clientCertFile; // PEM with the certificate and its key; empty: none offered
    std::string caFile;         // PEM of further trusted roots besides the system's
    // SHA-256 fingerprints (as normalizeFingerprint gives them) of certificates taken for this host although they
    // fail verification.
    std::vector<std::string> pins;
};

// One TLS session over buffers: it never touches the socket itself. The connection feeds it what arrived and sends
// what it has to send, so that the socket stays the connection's alone and both platforms drive TLS alike.
// Not thread-safe: the connection serialises every call with a mutex of its own.
class Session
{
public:
    virtual ~Session() = default;

    enum class Step
    {
        Done,     // the handshake is complete
        NeedInput // send what is pending, then feed what arrives
    };
    // One step of the handshake. Throws EIdTlsError when the handshake fails. Where the TLS library lets us, the
    // server's certificate is judged within the handshake: one that fails verification and is not pinned fails
    // it, before anything of ours (a client certificate above all) goes to that server.
    virtual Step handshake() = 0;
    // The server's certificate with the verification's verdict, after a completed handshake, or after one that
    // failed on the certificate (then its problem is not None).
    virtual PeerCertificate peer() = 0;

    // Received ciphertext.
    virtual void feed(const char* data, std::size_t len) = 0;
    // Ciphertext to send, moved out.
    virtual std::string takeOutgoing() = 0;
    // Plaintext: bytes read (> 0), 0 when no whole record is there yet, -1 after the peer's orderly close.
    // Throws EIdTlsError when the stream is damaged.
    virtual long read(char* buf, std::size_t len) = 0;
    // Whether read would return bytes without more input.
    virtual bool buffered() = 0;
    // Encrypts plaintext; the records wait in the outgoing buffer.
    virtual void write(const char* data, std::size_t len) = 0;
    // Queues the closing alert.
    virtual void close() = 0;
};

// Throws EIdTlsError when the options cannot be used (a client certificate that does not load).
std::unique_ptr<Session> createSession(const Options& options);
// Frees what the TLS library keeps for the calling thread (its error queue); a thread that used a session calls it
// before it ends, so that nothing of it is left behind when the program exits while the thread is winding down.
void releaseThreadState();

// "AB:CD:..." of a digest.
std::string hexFingerprint(const unsigned char* digest, std::size_t len);
// A fingerprint as the user may have written it (any case, with or without colons or blanks), normalised.
std::string normalizeFingerprint(const std::string& text);

} // namespace morva::tls
