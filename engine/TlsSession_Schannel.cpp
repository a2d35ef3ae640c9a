// The TLS layer over the system's own TLS (Schannel, through SSPI), with buffers on both sides of the context.
#include "engine/IdExceptions.h"
#include "engine/IdSocket.h"
#include "engine/TlsSession.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
#include <windows.h>
// Order matters: the security headers need windows.h first.
#include <bcrypt.h>
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

namespace morva::tls {

namespace {

std::string statusText(const char* what, SECURITY_STATUS s)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(s));
    return std::string(what) + " (" + hex + ")";
}

std::wstring wide(const std::string& s)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* s)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

std::string nameText(CERT_NAME_BLOB* name)
{
    const DWORD n =
        CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG, nullptr, 0);
    std::wstring buf(n, L'\0');
    CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG, buf.data(), n);
    return narrow(buf.c_str());
}

std::vector<std::string> certNames(PCCERT_CONTEXT cert)
{
    std::vector<std::string> out;
    const CERT_INFO* info = cert->pCertInfo;
    if (PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension)) {
        CERT_ALT_NAME_INFO* alt = nullptr;
        DWORD size = 0;
        if (CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                                CRYPT_DECODE_ALLOC_FLAG, nullptr, &alt, &size)) {
            for (DWORD i = 0; i < alt->cAltEntry; ++i) {
                const CERT_ALT_NAME_ENTRY& e = alt->rgAltEntry[i];
                if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
                    out.push_back(narrow(e.pwszDNSName));
                } else if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == 4) {
                    const BYTE* a = e.IPAddress.pbData;
                    out.push_back(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                                  std::to_string(a[3]));
                }
            }
            LocalFree(alt);
        }
    }
    if (out.empty()) {
        wchar_t cn[256] = {};
        if (CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), cn, 256) > 1)
            out.push_back(narrow(cn));
    }
    return out;
}

std::string sha256(const BYTE* data, DWORD len)
{
    unsigned char digest[32] = {};
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
        if (BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
            BCryptHashData(hash, const_cast<BYTE*>(data), len, 0);
            BCryptFinishHash(hash, digest, sizeof digest, 0);
            BCryptDestroyHash(hash);
        }
        BCryptCloseAlgorithmProvider(alg, 0);
    }
    return hexFingerprint(digest, sizeof digest);
}

// The certificates of a PEM file, in a memory store.
HCERTSTORE loadPem(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string pem = ss.str();
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    const std::string begin = "-----BEGIN CERTIFICATE-----";
    const std::string end = "-----END CERTIFICATE-----";
    for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at)) {
        const std::size_t stop = pem.find(end, at);
        if (stop == std::string::npos)
            break;
        const std::string block = pem.substr(at, stop + end.size() - at);
        DWORD size = 0;
        if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                 &size, nullptr, nullptr)) {
            std::string der(size, '\0');
            CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                 reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
            CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), size,
                                             CERT_STORE_ADD_ALWAYS, nullptr);
        }
        at = stop;
    }
    return store;
}

// The chain policy's flag to pass an untrusted root (declared with the Internet headers, not the crypto ones).
constexpr DWORD kIgnoreUnknownCa = 0x00000100;
constexpr DWORD kIgnoreCnInvalid = 0x00001000;

Problem problemOf(DWORD code)
{
    switch (code) {
    case 0: return Problem::None;
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
    case static_cast<DWORD>(CERT_E_UNTRUSTEDCA): return Problem::UnknownIssuer;
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return Problem::NameMismatch;
    case static_cast<DWORD>(CERT_E_EXPIRED): return Problem::Expired;
    case static_cast<DWORD>(CRYPT_E_REVOKED): return Problem::Revoked;
    default: return Problem::Other;
    }
}

class SchannelSession final : public Session
{
public:
    explicit SchannelSession(const Options& o) : m_host(o.host)
    {
        if (!o.clientCertFile.empty())
            // A PEM key cannot be handed to Schannel without importing it into a key store first.
            throw EIdTlsError("Client certificate not loaded: " + o.clientCertFile +
                              ": client certificates are not supported by this build");
        if (!o.caFile.empty()) {
            m_extraRoots = loadPem(o.caFile);
            if (!m_extraRoots)
                throw EIdTlsError("CA file not loaded: " + o.caFile);
        }
        SCHANNEL_CRED cred{};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        // The verdict on the server's certificate is ours, after the handshake: see peer().
        cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        TimeStamp expiry;
        const SECURITY_STATUS s =
            AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &cred,
                                      nullptr, nullptr, &m_cred, &expiry);
        if (s != SEC_E_OK)
            throw EIdTlsError(statusText("TLS is not available", s));
        m_haveCred = true;
    }

    ~SchannelSession() override
    {
        if (m_haveContext)
            DeleteSecurityContext(&m_context);
        if (m_haveCred)
            FreeCredentialsHandle(&m_cred);
        if (m_extraRoots)
            CertCloseStore(m_extraRoots, 0);
    }

    Step handshake() override
    {
        for (;;) {
            if (m_haveContext && m_in.empty())
                return Step::NeedInput;
            SecBuffer inBufs[2] = {{static_cast<unsigned long>(m_in.size()), SECBUFFER_TOKEN, m_in.data()},
                                   {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBufs};
            SecBuffer outBufs[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc outDesc{SECBUFFER_VERSION, 1, outBufs};
            const unsigned long want = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                       ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;
            unsigned long got = 0;
            TimeStamp expiry;
            const SECURITY_STATUS s = InitializeSecurityContextA(
                &m_cred, m_haveContext ? &m_context : nullptr, const_cast<char*>(m_host.c_str()), want, 0, 0,
                m_haveContext ? &inDesc : nullptr, 0, m_haveContext ? nullptr : &m_context, &outDesc, &got, &expiry);
            if (!m_haveContext && (s == SEC_E_OK || s == SEC_I_CONTINUE_NEEDED))
                m_haveContext = true;
            if (outBufs[0].pvBuffer) {
                m_out.append(static_cast<const char*>(outBufs[0].pvBuffer), outBufs[0].cbBuffer);
                FreeContextBuffer(outBufs[0].pvBuffer);
            }
            if (s == SEC_E_INCOMPLETE_MESSAGE)
                return Step::NeedInput;
            if (s == SEC_I_INCOMPLETE_CREDENTIALS)
                continue; // the server asked for a client certificate; we go on without one
            if (s != SEC_E_OK && s != SEC_I_CONTINUE_NEEDED)
                throw EIdTlsError(statusText("TLS handshake failed", s));
            keepExtra(inBufs[1]);
            if (s == SEC_E_OK) {
                QueryContextAttributesA(&m_context, SECPKG_ATTR_STREAM_SIZES, &m_sizes);
                m_done = true;
                return Step::Done;
            }
            if (m_in.empty())
                return Step::NeedInput;
        }
    }

    PeerCertificate peer() override
    {
        PeerCertificate out;
        PCCERT_CONTEXT cert = nullptr;
        if (QueryContextAttributesA(&m_context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK || !cert) {
            out.problem = Problem::Other;
            out.detail = "no certificate";
            return out;
        }
        out.issuer = nameText(&cert->pCertInfo->Issuer);
        out.subject = nameText(&cert->pCertInfo->Subject);
        out.names = certNames(cert);
        out.fingerprint = sha256(cert->pbCertEncoded, cert->cbCertEncoded);
        const DWORD code = verify(cert, out.names);
        out.problem = problemOf(code);
        if (code) {
            char* text = nullptr;
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
            out.detail = text ? text : statusText("certificate error", static_cast<SECURITY_STATUS>(code));
            if (text)
                LocalFree(text);
            while (!out.detail.empty() && std::isspace(static_cast<unsigned char>(out.detail.back())))
                out.detail.pop_back();
        }
        CertFreeCertificateContext(cert);
        return out;
    }

    void feed(const char* data, std::size_t len) override { m_in.append(data, len); }

    std::string takeOutgoing() override
    {
        std::string out;
        out.swap(m_out);
        return out;
    }

    long read(char* buf, std::size_t len) override
    {
        while (m_plain.size() < len && !m_closed && decryptOne()) {
        }
        if (m_plain.empty())
            return m_closed ? -1 : 0;
        const std::size_t n = std::min(len, m_plain.size());
        std::memcpy(buf, m_plain.data(), n);
        m_plain.erase(0, n);
        return static_cast<long>(n);
    }

    bool buffered() override { return !m_plain.empty(); }

    void write(const char* data, std::size_t len) override
    {
        while (len > 0) {
            const std::size_t n = std::min<std::size_t>(len, m_sizes.cbMaximumMessage);
            std::string rec(m_sizes.cbHeader + n + m_sizes.cbTrailer, '\0');
            std::memcpy(rec.data() + m_sizes.cbHeader, data, n);
            SecBuffer bufs[4] = {{m_sizes.cbHeader, SECBUFFER_STREAM_HEADER, rec.data()},
                                 {static_cast<unsigned long>(n), SECBUFFER_DATA, rec.data() + m_sizes.cbHeader},
                                 {m_sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, rec.data() + m_sizes.cbHeader + n},
                                 {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, bufs};
            const SECURITY_STATUS s = EncryptMessage(&m_context, 0, &desc, 0);
            if (s != SEC_E_OK)
                throw EIdTlsError(statusText("TLS write failed", s));
            m_out.append(rec.data(), bufs[0].cbBuffer + bufs[1].cbBuffer + bufs[2].cbBuffer);
            data += n;
            len -= n;
        }
    }

    void close() override
    {
        if (!m_done)
            return;
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer tok{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc desc{SECBUFFER_VERSION, 1, &tok};
        if (ApplyControlToken(&m_context, &desc) != SEC_E_OK)
            return;
        SecBuffer outBufs[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, outBufs};
        unsigned long got = 0;
        TimeStamp expiry;
        InitializeSecurityContextA(&m_cred, &m_context, const_cast<char*>(m_host.c_str()),
                                   ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM, 0, 0, nullptr, 0, nullptr, &outDesc, &got,
                                   &expiry);
        if (outBufs[0].pvBuffer) {
            m_out.append(static_cast<const char*>(outBufs[0].pvBuffer), outBufs[0].cbBuffer);
            FreeContextBuffer(outBufs[0].pvBuffer);
        }
    }

private:
    // What the last call left unread stays at the front of the input.
    void keepExtra(const SecBuffer& b)
    {
        if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0 && b.cbBuffer <= m_in.size())
            m_in.erase(0, m_in.size() - b.cbBuffer);
        else
            m_in.clear();
    }

    // Decrypts the first whole record of the input into the plaintext; false when none is whole yet.
    bool decryptOne()
    {
        if (m_in.empty())
            return false;
        SecBuffer bufs[4] = {{static_cast<unsigned long>(m_in.size()), SECBUFFER_DATA, m_in.data()},
                             {0, SECBUFFER_EMPTY, nullptr},
                             {0, SECBUFFER_EMPTY, nullptr},
                             {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, bufs};
        const SECURITY_STATUS s = DecryptMessage(&m_context, &desc, 0, nullptr);
        if (s == SEC_E_INCOMPLETE_MESSAGE)
            return false;
        if (s == SEC_I_CONTEXT_EXPIRED) {
            m_closed = true;
            m_in.clear();
            return false;
        }
        if (s != SEC_E_OK && s != SEC_I_RENEGOTIATE)
            throw EIdTlsError(statusText("TLS stream failed", s));
        const SecBuffer* extra = nullptr;
        for (SecBuffer& b : bufs) {
            if (b.BufferType == SECBUFFER_DATA && b.pvBuffer)
                m_plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
            else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0)
                extra = &b;
        }
        std::string rest = extra ? m_in.substr(m_in.size() - extra->cbBuffer) : std::string();
        m_in.swap(rest);
        if (s == SEC_I_RENEGOTIATE) {
            // The server's messages after the handshake (new tickets, a key update) go back through the context.
            m_haveContext = true;
            handshake();
        }
        return true;
    }

    // The chain against the system's roots and the extra roots, and the name against the host.
    DWORD verify(PCCERT_CONTEXT cert, const std::vector<std::string>& names)
    {
        HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
        CertAddStoreToCollection(extra, cert->hCertStore, 0, 0);
        if (m_extraRoots)
            CertAddStoreToCollection(extra, m_extraRoots, 0, 0);
        LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
        CERT_CHAIN_PARA para{};
        para.cbSize = sizeof para;
        para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
        para.RequestedUsage.Usage.cUsageIdentifier = 1;
        para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        DWORD code = static_cast<DWORD>(CERT_E_CHAINING);
        if (CertGetCertificateChain(nullptr, cert, nullptr, extra, &para, 0, nullptr, &chain)) {
            // The chain's own trust status decides about the root: not every chain policy reports a root it does
            // not know. A root of the extra file counts as trusted.
            const bool extraRoot = m_extraRoots && endsInExtraRoot(chain);
            const DWORD untrusted = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN;
            if ((chain->TrustStatus.dwErrorStatus & untrusted) && !extraRoot) {
                code = static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
            } else {
                const DWORD ignore = extraRoot ? kIgnoreUnknownCa : 0;
                code = policy(chain, ignore);
                // Nor does every policy match an address against the certificate's address entries: we do.
                if (code == static_cast<DWORD>(CERT_E_CN_NO_MATCH) && net::isDottedAddress(m_host) &&
                    std::find(names.begin(), names.end(), m_host) != names.end())
                    code = policy(chain, ignore | kIgnoreCnInvalid);
            }
            CertFreeCertificateChain(chain);
        }
        CertCloseStore(extra, 0);
        return code;
    }

    DWORD policy(PCCERT_CHAIN_CONTEXT chain, DWORD ignore)
    {
        std::wstring host = wide(m_host);
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.fdwChecks = ignore;
        ssl.pwszServerName = host.data();
        CERT_CHAIN_POLICY_PARA para{};
        para.cbSize = sizeof para;
        para.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &status))
            return static_cast<DWORD>(CERT_E_CHAINING);
        return status.dwError;
    }

    bool endsInExtraRoot(PCCERT_CHAIN_CONTEXT chain)
    {
        if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0)
            return false;
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(m_extraRoots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
        if (!found)
            return false;
        CertFreeCertificateContext(found);
        return true;
    }

    std::string m_host;
    CredHandle m_cred{};
    CtxtHandle m_context{};
    bool m_haveCred = false;
    bool m_haveContext = false;
    bool m_done = false;
    bool m_closed = false;
    SecPkgContext_StreamSizes m_sizes{};
    HCERTSTORE m_extraRoots = nullptr;
    std::string m_in;    // ciphertext received, not yet taken
    std::string m_out;   // ciphertext to send
    std::string m_plain; // plaintext decrypted, not yet read
};

} // namespace

std::unique_ptr<Session> createSession(const Options& options)
{
    return std::make_unique<SchannelSession>(options);
}

} // namespace morva::tls
