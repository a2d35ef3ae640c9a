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

// The addresses among the certificate's alternative names: the only entries an address connected to may match.
std::vector<std::string> certAddresses(PCCERT_CONTEXT cert)
{
    std::vector<std::string> out;
    const CERT_INFO* info = cert->pCertInfo;
    PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    CERT_ALT_NAME_INFO* alt = nullptr;
    DWORD size = 0;
    if (!ext || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                                     CRYPT_DECODE_ALLOC_FLAG, nullptr, &alt, &size))
        return out;
    for (DWORD i = 0; i < alt->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& e = alt->rgAltEntry[i];
        if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == 4) {
            const BYTE* a = e.IPAddress.pbData;
            out.push_back(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                          std::to_string(a[3]));
        }
    }
    LocalFree(alt);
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

std::string readFile(const std::string& file, bool& ok)
{
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The DER contents of the PEM blocks of text labelled label ("CERTIFICATE", "PRIVATE KEY", ...), in order.
std::vector<std::string> pemBlocks(const std::string& text, const std::string& label)
{
    std::vector<std::string> out;
    const std::string begin = "-----BEGIN " + label + "-----";
    const std::string end = "-----END " + label + "-----";
    for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
        const std::size_t body = at + begin.size();
        const std::size_t stop = text.find(end, body);
        if (stop == std::string::npos)
            break;
        // The base64 between the lines, decoded without the header lines: not every system's decoder knows every
        // label.
        const std::string b64 = text.substr(body, stop - body);
        DWORD size = 0;
        if (CryptStringToBinaryA(b64.c_str(), static_cast<DWORD>(b64.size()), CRYPT_STRING_BASE64, nullptr, &size,
                                 nullptr, nullptr)) {
            std::string der(size, '\0');
            if (CryptStringToBinaryA(b64.c_str(), static_cast<DWORD>(b64.size()), CRYPT_STRING_BASE64,
                                     reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr)) {
                der.resize(size);
                out.push_back(std::move(der));
            }
        }
        at = stop + end.size();
    }
    return out;
}

// The certificates of a PEM file, in a memory store.
HCERTSTORE loadPem(const std::string& file)
{
    bool ok = false;
    const std::string pem = readFile(file, ok);
    if (!ok)
        return nullptr;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    for (const std::string& der : pemBlocks(pem, "CERTIFICATE"))
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS, nullptr);
    return store;
}

std::string lastErrorText()
{
    return statusText("error", static_cast<SECURITY_STATUS>(GetLastError()));
}

// One element of DER: its tag and its contents. Steps p past it; false when the element does not fit in the rest.
struct DerElement
{
    unsigned char tag = 0;
    const unsigned char* body = nullptr;
    std::size_t len = 0;
};

bool derNext(const unsigned char*& p, const unsigned char* end, DerElement& out)
{
    if (end - p < 2)
        return false;
    out.tag = *p++;
    std::size_t len = *p++;
    if (len & 0x80) {
        const std::size_t n = len & 0x7f;
        if (n == 0 || n > 4 || static_cast<std::size_t>(end - p) < n)
            return false;
        len = 0;
        for (std::size_t i = 0; i < n; ++i)
            len = (len << 8) | *p++;
    }
    if (static_cast<std::size_t>(end - p) < len)
        return false;
    out.body = p;
    out.len = len;
    p += len;
    return true;
}

enum class KeyKind
{
    Rsa,
    Ec,
    Other,
    Damaged
};

// The key inside a PKCS#8 PrivateKeyInfo: SEQUENCE { INTEGER version, SEQUENCE { OID algorithm, ... },
// OCTET STRING key }. For RSA the octets are the PKCS#1 key. Walked here rather than by the system's decoder,
// which not every Windows implementation has for this type.
KeyKind unwrapPkcs8(const std::string& der, std::string& key)
{
    static const unsigned char rsaOid[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                           0x0d, 0x01, 0x01, 0x01};                  // 1.2.840.113549.1.1.1
    static const unsigned char ecOid[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01}; // 1.2.840.10045.2.1
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    const unsigned char* end = p + der.size();
    DerElement info, version, algorithm, oid, octets;
    if (!derNext(p, end, info) || info.tag != 0x30)
        return KeyKind::Damaged;
    p = info.body;
    end = info.body + info.len;
    if (!derNext(p, end, version) || version.tag != 0x02 || !derNext(p, end, algorithm) || algorithm.tag != 0x30 ||
        !derNext(p, end, octets) || octets.tag != 0x04)
        return KeyKind::Damaged;
    const unsigned char* a = algorithm.body;
    if (!derNext(a, algorithm.body + algorithm.len, oid) || oid.tag != 0x06)
        return KeyKind::Damaged;
    auto is = [&](const unsigned char* want, std::size_t n) {
        return oid.len == n && std::memcmp(oid.body, want, n) == 0;
    };
    if (is(ecOid, sizeof ecOid))
        return KeyKind::Ec;
    if (!is(rsaOid, sizeof rsaOid))
        return KeyKind::Other;
    key.assign(reinterpret_cast<const char*>(octets.body), octets.len);
    return KeyKind::Rsa;
}

// The client certificate of a PEM file with its RSA key (PKCS#8 "PRIVATE KEY" or PKCS#1 "RSA PRIVATE KEY").
// Schannel takes a key only through the certificate's link to a key container, so the key goes into a container
// of its own, named for this object, which is deleted with it; the credentials that use the certificate must be
// freed first.
class ClientCertificate
{
public:
    explicit ClientCertificate(const std::string& file) : m_file(file)
    {
        try {
            load();
        } catch (...) {
            release();
            throw;
        }
    }
    ~ClientCertificate() { release(); }
    ClientCertificate(const ClientCertificate&) = delete;
    ClientCertificate& operator=(const ClientCertificate&) = delete;

    PCCERT_CONTEXT context() const { return m_cert; }

private:
    [[noreturn]] void fail(const std::string& why) const
    {
        throw EIdTlsError("Client certificate not loaded: " + m_file + ": " + why);
    }

    void load()
    {
        bool ok = false;
        const std::string pem = readFile(m_file, ok);
        if (!ok)
            fail("the file cannot be read");
        const std::vector<std::string> certs = pemBlocks(pem, "CERTIFICATE");
        if (certs.empty())
            fail("no certificate in it");
        m_cert = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(certs[0].data()),
                                              static_cast<DWORD>(certs[0].size()));
        if (!m_cert)
            fail("the certificate does not decode (" + lastErrorText() + ")");
        std::string rsaKey = rsaKeyOf(pem);
        importKey(rsaKey);
        SecureZeroMemory(rsaKey.data(), rsaKey.size());
    }

    // The PKCS#1 form of the file's private key.
    std::string rsaKeyOf(const std::string& pem) const
    {
        std::vector<std::string> keys = pemBlocks(pem, "RSA PRIVATE KEY");
        if (!keys.empty())
            return keys[0];
        keys = pemBlocks(pem, "PRIVATE KEY");
        if (keys.empty()) {
            if (pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos)
                fail("the private key is encrypted; a key without a password is needed");
            if (pem.find("-----BEGIN EC PRIVATE KEY-----") != std::string::npos)
                fail("an EC key; only RSA keys can be used with this system's TLS");
            fail("no private key in it");
        }
        std::string out;
        const KeyKind kind = unwrapPkcs8(keys[0], out);
        SecureZeroMemory(keys[0].data(), keys[0].size());
        if (kind == KeyKind::Damaged)
            fail("the private key does not decode");
        if (kind == KeyKind::Ec)
            fail("an EC key; only RSA keys can be used with this system's TLS");
        if (kind == KeyKind::Other)
            fail("not an RSA key; only RSA keys can be used with this system's TLS");
        return out;
    }

    void importKey(const std::string& rsaKey)
    {
        BYTE* blob = nullptr;
        DWORD blobSize = 0;
        if (!CryptDecodeObjectEx(X509_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY, reinterpret_cast<const BYTE*>(rsaKey.data()),
                                 static_cast<DWORD>(rsaKey.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &blobSize))
            fail("the RSA key does not decode (" + lastErrorText() + ")");
        static LONG s_counter = 0;
        m_container = L"MORVA client key " + std::to_wstring(GetCurrentProcessId()) + L"." +
                      std::to_wstring(InterlockedIncrement(&s_counter)) + L"." + std::to_wstring(GetTickCount64());
        HCRYPTPROV prov = 0;
        std::string error;
        if (!CryptAcquireContextW(&prov, m_container.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_NEWKEYSET)) {
            error = "no key container (" + lastErrorText() + ")";
            m_container.clear();
        } else {
            HCRYPTKEY key = 0;
            // Exportable: some implementations of the system's TLS read the key out of the container.
            if (!CryptImportKey(prov, blob, blobSize, 0, CRYPT_EXPORTABLE, &key))
                error = "the key was not taken (" + lastErrorText() + ")";
            else
                CryptDestroyKey(key);
            if (error.empty() && !keyMatches(prov))
                error = "the private key is not the certificate's";
            CryptReleaseContext(prov, 0);
        }
        SecureZeroMemory(blob, blobSize);
        LocalFree(blob);
        if (!error.empty())
            fail(error);
        CRYPT_KEY_PROV_INFO link{};
        link.pwszContainerName = m_container.data();
        link.pwszProvName = const_cast<wchar_t*>(MS_ENH_RSA_AES_PROV_W);
        link.dwProvType = PROV_RSA_AES;
        link.dwKeySpec = AT_KEYEXCHANGE;
        if (!CertSetCertificateContextProperty(m_cert, CERT_KEY_PROV_INFO_PROP_ID, 0, &link))
            fail("the key was not linked to the certificate (" + lastErrorText() + ")");
    }

    bool keyMatches(HCRYPTPROV prov) const
    {
        DWORD size = 0;
        if (!CryptExportPublicKeyInfo(prov, AT_KEYEXCHANGE, X509_ASN_ENCODING, nullptr, &size))
            return false;
        std::vector<BYTE> buf(size);
        auto* info = reinterpret_cast<CERT_PUBLIC_KEY_INFO*>(buf.data());
        if (!CryptExportPublicKeyInfo(prov, AT_KEYEXCHANGE, X509_ASN_ENCODING, info, &size))
            return false;
        return CertComparePublicKeyInfo(X509_ASN_ENCODING, info, &m_cert->pCertInfo->SubjectPublicKeyInfo);
    }

    void release()
    {
        if (m_cert) {
            CertFreeCertificateContext(m_cert);
            m_cert = nullptr;
        }
        if (!m_container.empty()) {
            HCRYPTPROV gone = 0;
            CryptAcquireContextW(&gone, m_container.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_DELETEKEYSET);
            m_container.clear();
        }
    }

    std::string m_file;
    PCCERT_CONTEXT m_cert = nullptr;
    std::wstring m_container;
};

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
        for (const std::string& pin : o.pins)
            m_pins.push_back(normalizeFingerprint(pin));
        if (!o.clientCertFile.empty())
            m_clientCert = std::make_unique<ClientCertificate>(o.clientCertFile);
        if (!o.caFile.empty()) {
            m_extraRoots = loadPem(o.caFile);
            if (!m_extraRoots)
                throw EIdTlsError("CA file not loaded: " + o.caFile);
        }
        SCHANNEL_CRED cred{};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        // The verdict on the server's certificate is ours, as soon as it arrives: see judgeServer().
        cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        PCCERT_CONTEXT clientCert = m_clientCert ? m_clientCert->context() : nullptr;
        if (clientCert) {
            cred.cCreds = 1;
            cred.paCred = &clientCert;
        }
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
            // The server's certificate is judged as soon as it is known, before our answer to it (our own
            // certificate among it) leaves.
            if ((s == SEC_E_OK || s == SEC_I_CONTINUE_NEEDED) && !m_judged)
                judgeServer();
            if (s == SEC_E_INCOMPLETE_MESSAGE)
                return Step::NeedInput;
            if (s == SEC_I_INCOMPLETE_CREDENTIALS) {
                // The server asked for a client certificate and we have none: we go on without one, once. The same
                // answer again would only repeat.
                if (m_credentialsRetried)
                    throw EIdTlsError("TLS handshake failed: the server insists on a client certificate.");
                m_credentialsRetried = true;
                continue;
            }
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
        if (m_judged)
            return m_peer;
        PeerCertificate out;
        PCCERT_CONTEXT cert = nullptr;
        if (!m_haveContext || QueryContextAttributesA(&m_context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK ||
            !cert) {
            out.problem = Problem::Other;
            out.detail = "no certificate";
            return out;
        }
        out.issuer = nameText(&cert->pCertInfo->Issuer);
        out.subject = nameText(&cert->pCertInfo->Subject);
        out.names = certNames(cert);
        out.fingerprint = sha256(cert->pbCertEncoded, cert->cbCertEncoded);
        const DWORD code = verify(cert);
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
    // Once the server's certificate has arrived: one that fails and is not pinned fails the handshake, and what
    // was to be sent in answer is dropped.
    void judgeServer()
    {
        PCCERT_CONTEXT cert = nullptr;
        if (QueryContextAttributesA(&m_context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK || !cert)
            return;
        CertFreeCertificateContext(cert);
        m_peer = peer();
        m_judged = true;
        if (m_peer.problem == Problem::None ||
            std::find(m_pins.begin(), m_pins.end(), m_peer.fingerprint) != m_pins.end())
            return;
        m_out.clear();
        throw EIdTlsError("TLS handshake failed: the server's certificate was not accepted.");
    }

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
    DWORD verify(PCCERT_CONTEXT cert)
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
                if (net::isDottedAddress(m_host)) {
                    // An address is matched by us, against the certificate's address entries alone: a policy may
                    // take a host name entry or the common name that reads the same, or miss an address entry.
                    code = policy(chain, ignore | kIgnoreCnInvalid);
                    const std::vector<std::string> addresses = certAddresses(cert);
                    if (code == 0 && std::find(addresses.begin(), addresses.end(), m_host) == addresses.end())
                        code = static_cast<DWORD>(CERT_E_CN_NO_MATCH);
                } else {
                    code = policy(chain, ignore);
                }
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
    std::unique_ptr<ClientCertificate> m_clientCert; // outlives the credentials, freed in the destructor
    CredHandle m_cred{};
    CtxtHandle m_context{};
    bool m_haveCred = false;
    bool m_haveContext = false;
    bool m_done = false;
    bool m_closed = false;
    bool m_credentialsRetried = false; // the server's request for a client certificate was answered without one
    std::vector<std::string> m_pins;
    PeerCertificate m_peer; // the verdict, given once the certificate arrived
    bool m_judged = false;
    SecPkgContext_StreamSizes m_sizes{};
    HCERTSTORE m_extraRoots = nullptr;
    std::string m_in;    // ciphertext received, not yet taken
    std::string m_out;   // ciphertext to send
    std::string m_plain; // plaintext decrypted, not yet read
};

} // namespace

void releaseThreadState()
{
    // Schannel keeps nothing per thread for us.
}

std::unique_ptr<Session> createSession(const Options& options)
{
    return std::make_unique<SchannelSession>(options);
}

} // namespace morva::tls
