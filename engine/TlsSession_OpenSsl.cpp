// The TLS layer over OpenSSL, with memory buffers on both sides of the SSL object.
#include "engine/IdExceptions.h"
#include "engine/IdSocket.h"
#include "engine/TlsSession.h"

#include <algorithm>
#include <cctype>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace morva::tls {

namespace {

// The oldest error of this thread's OpenSSL queue as text, and the queue emptied.
std::string openSslError(const char* fallback)
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e)
        return fallback;
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

std::string nameText(X509_NAME* name)
{
    if (!name)
        return {};
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

std::vector<std::string> certNames(X509* cert)
{
    std::vector<std::string> out;
    auto* sans = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (sans) {
        for (int i = 0; i < sk_GENERAL_NAME_num(sans); ++i) {
            const GENERAL_NAME* g = sk_GENERAL_NAME_value(sans, i);
            if (g->type == GEN_DNS) {
                const ASN1_STRING* s = g->d.dNSName;
                out.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                 static_cast<std::size_t>(ASN1_STRING_length(s)));
            } else if (g->type == GEN_IPADD && ASN1_STRING_length(g->d.iPAddress) == 4) {
                const unsigned char* a = ASN1_STRING_get0_data(g->d.iPAddress);
                out.push_back(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                              std::to_string(a[3]));
            }
        }
        GENERAL_NAMES_free(sans);
    }
    if (out.empty()) {
        char cn[256] = {};
        if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn) > 0)
            out.emplace_back(cn);
    }
    return out;
}

Problem problemOf(long code)
{
    switch (code) {
    case X509_V_OK: return Problem::None;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED: return Problem::UnknownIssuer;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return Problem::NameMismatch;
    case X509_V_ERR_CERT_HAS_EXPIRED: return Problem::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID: return Problem::NotYetValid;
    case X509_V_ERR_CERT_REVOKED: return Problem::Revoked;
    default: return Problem::Other;
    }
}

class OpenSslSession final : public Session
{
public:
    explicit OpenSslSession(const Options& o)
    {
        // A constructor that throws runs no destructor: what was made so far goes here.
        try {
            init(o);
        } catch (...) {
            SSL_free(m_ssl);
            SSL_CTX_free(m_ctx);
            throw;
        }
    }

    void init(const Options& o)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        if (!m_ctx)
            throw EIdTlsError(openSslError("TLS is not available."));
        SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(m_ctx);
        if (!o.caFile.empty() && SSL_CTX_load_verify_locations(m_ctx, o.caFile.c_str(), nullptr) != 1)
            throw EIdTlsError("CA file not loaded: " + o.caFile + ": " + openSslError(""));
        if (!o.clientCertFile.empty()) {
            const char* f = o.clientCertFile.c_str();
            if (SSL_CTX_use_certificate_chain_file(m_ctx, f) != 1 ||
                SSL_CTX_use_PrivateKey_file(m_ctx, f, SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(m_ctx) != 1)
                throw EIdTlsError("Client certificate not loaded: " + o.clientCertFile + ": " + openSslError(""));
        }
        m_ssl = SSL_new(m_ctx);
        if (!m_ssl)
            throw EIdTlsError(openSslError("TLS is not available."));
        BIO* in = BIO_new(BIO_s_mem());
        BIO* out = BIO_new(BIO_s_mem());
        BIO_set_mem_eof_return(in, -1); // an empty input means "more to come", not the end
        SSL_set_bio(m_ssl, in, out);
        m_in = in;
        m_out = out;
        SSL_set_connect_state(m_ssl);
        X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
        if (net::isDottedAddress(o.host)) {
            X509_VERIFY_PARAM_set1_ip_asc(param, o.host.c_str());
        } else {
            SSL_set_tlsext_host_name(m_ssl, o.host.c_str());
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            X509_VERIFY_PARAM_set1_host(param, o.host.c_str(), 0);
        }
        // The chain and the name are checked during the handshake, and the verdict is given there too: a
        // certificate that fails and is not pinned ends the handshake before our own certificate is sent. What
        // the refused one says is kept for the user.
        SSL_set_verify(m_ssl, SSL_VERIFY_PEER, &OpenSslSession::verifyCallback);
        SSL_CTX_set_cert_verify_callback(m_ctx, &OpenSslSession::verifyChain, nullptr);
        SSL_set_app_data(m_ssl, this);
        for (const std::string& pin : o.pins)
            m_pins.push_back(normalizeFingerprint(pin));
    }

    ~OpenSslSession() override
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
    }

    Step handshake() override
    {
        ERR_clear_error();
        const int rc = SSL_do_handshake(m_ssl);
        if (rc == 1)
            return Step::Done;
        const int e = SSL_get_error(m_ssl, rc);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            return Step::NeedInput;
        throw EIdTlsError("TLS handshake failed: " + openSslError("the server closed the connection"));
    }

    PeerCertificate peer() override
    {
        if (m_judged)
            return m_peer;
        PeerCertificate out;
        X509* cert = SSL_get1_peer_certificate(m_ssl);
        if (!cert) {
            out.problem = Problem::Other;
            out.detail = "no certificate";
            return out;
        }
        out = describe(cert, SSL_get_verify_result(m_ssl));
        X509_free(cert);
        return out;
    }

    void feed(const char* data, std::size_t len) override { BIO_write(m_in, data, static_cast<int>(len)); }

    std::string takeOutgoing() override
    {
        std::string out;
        char* data = nullptr;
        const long n = BIO_get_mem_data(m_out, &data);
        if (n > 0) {
            out.assign(data, static_cast<std::size_t>(n));
            (void)BIO_reset(m_out);
        }
        return out;
    }

    // Reads record after record until buf is full or no whole record is left, so that what stays behind is either
    // plaintext (buffered) or a record still arriving (the socket will say).
    long read(char* buf, std::size_t len) override
    {
        std::size_t done = 0;
        m_full = false;
        while (done < len) {
            ERR_clear_error();
            std::size_t n = 0;
            if (SSL_read_ex(m_ssl, buf + done, len - done, &n) == 1) {
                done += n;
                continue;
            }
            const int e = SSL_get_error(m_ssl, 0);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                return static_cast<long>(done);
            if (done > 0)
                return static_cast<long>(done); // the close or the fault shows again on the next read
            if (e == SSL_ERROR_ZERO_RETURN)
                return -1;
            throw EIdTlsError("TLS stream failed: " + openSslError("damaged record"));
        }
        m_full = true;
        return static_cast<long>(done);
    }

    bool buffered() override { return SSL_pending(m_ssl) > 0 || (m_full && BIO_ctrl_pending(m_in) > 0); }

    void write(const char* data, std::size_t len) override
    {
        ERR_clear_error();
        std::size_t done = 0;
        while (done < len) {
            std::size_t n = 0;
            if (SSL_write_ex(m_ssl, data + done, len - done, &n) != 1)
                throw EIdTlsError("TLS write failed: " + openSslError("the session is closed"));
            done += n;
        }
    }

    void close() override { SSL_shutdown(m_ssl); }

private:
    static OpenSslSession* sessionOf(X509_STORE_CTX* store)
    {
        auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        return ssl ? static_cast<OpenSslSession*>(SSL_get_app_data(ssl)) : nullptr;
    }

    // Records the first problem of the chain and lets the verification go on, so that the whole chain is seen.
    static int verifyCallback(int ok, X509_STORE_CTX* store)
    {
        OpenSslSession* self = sessionOf(store);
        if (!ok && self && self->m_firstError == X509_V_OK)
            self->m_firstError = X509_STORE_CTX_get_error(store);
        return 1;
    }

    // The verdict on the server's chain, within the handshake: trusted for this host, or pinned. Anything else
    // fails the handshake with the chain's first problem.
    static int verifyChain(X509_STORE_CTX* store, void* /*arg*/)
    {
        OpenSslSession* self = sessionOf(store);
        if (!self)
            return 0;
        self->m_firstError = X509_V_OK;
        const int ok = X509_verify_cert(store);
        long code = self->m_firstError;
        if (code == X509_V_OK && ok != 1)
            code =
                X509_STORE_CTX_get_error(store) != X509_V_OK ? X509_STORE_CTX_get_error(store) : X509_V_ERR_UNSPECIFIED;
        X509* leaf = X509_STORE_CTX_get0_cert(store);
        if (!leaf)
            return 0;
        self->m_peer = describe(leaf, code);
        self->m_judged = true;
        if (code == X509_V_OK)
            return 1;
        if (std::find(self->m_pins.begin(), self->m_pins.end(), self->m_peer.fingerprint) != self->m_pins.end()) {
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
        X509_STORE_CTX_set_error(store, static_cast<int>(code));
        return 0;
    }

    static PeerCertificate describe(X509* cert, long code)
    {
        PeerCertificate out;
        out.issuer = nameText(X509_get_issuer_name(cert));
        out.subject = nameText(X509_get_subject_name(cert));
        out.names = certNames(cert);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int mdLen = 0;
        X509_digest(cert, EVP_sha256(), md, &mdLen);
        out.fingerprint = hexFingerprint(md, mdLen);
        out.problem = problemOf(code);
        if (code != X509_V_OK)
            out.detail = X509_verify_cert_error_string(code);
        return out;
    }

    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;  // owned by m_ssl
    BIO* m_out = nullptr; // owned by m_ssl
    long m_firstError = X509_V_OK;
    std::vector<std::string> m_pins;
    PeerCertificate m_peer; // the verdict given within the handshake
    bool m_judged = false;
    bool m_full = false; // the last read filled its buffer: whole records may be waiting in m_in
};

} // namespace

void releaseThreadState()
{
    OPENSSL_thread_stop();
}

std::unique_ptr<Session> createSession(const Options& options)
{
    return std::make_unique<OpenSslSession>(options);
}

} // namespace morva::tls
