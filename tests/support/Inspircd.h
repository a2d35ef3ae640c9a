// A real inspircd 3 on a free loopback port with its IRCv3 modules loaded, and anope 2.0 linked to it as the
// services (NickServ, its certificate list and the SASL logins), both with a generated configuration in a temp
// folder. With a certificate it listens for TLS too, through its GnuTLS module.
#pragma once

#include <string>

namespace morva::test {

class Inspircd
{
public:
    // The TLS listener's certificate and its key (PEM files). With them the server listens for TLS on tlsPort()
    // as well, asks every TLS client for a certificate and knows it by its SHA-256 fingerprint (sslinfo), which
    // the services see for SASL EXTERNAL and NickServ's certificate list.
    struct Tls
    {
        std::string cert;
        std::string key;
    };

    // Starts the server and, with services, anope; ok() tells whether clients are accepted and, with services,
    // whether the services have linked (the server offers sasl then).
    explicit Inspircd(bool services = true, const Tls& tls = {});
    ~Inspircd();
    Inspircd(const Inspircd&) = delete;
    Inspircd& operator=(const Inspircd&) = delete;

    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    // The TLS listener's port; 0 without a certificate.
    int tlsPort() const { return m_tlsPort; }
    // What the server and the services printed, for the message of a failed set-up.
    std::string logs() const;

    static bool available();
    static bool servicesAvailable();
    static constexpr const char* kName = "irc.morva.test";
    static constexpr const char* kServices = "services.morva.test";
    // The operator block: OPER kOper kOperPass grants CHGHOST.
    static constexpr const char* kOper = "root";
    static constexpr const char* kOperPass = "rootpass";

private:
    bool startServices();

    std::string m_dir;
    int m_port = 0;
    int m_tlsPort = 0;
    int m_linkPort = 0;
    int m_ircd = -1;
    int m_anope = -1;
    bool m_ok = false;
};

// The capability list a fresh connection to port is offered (CAP LS 302), or "" when none came within timeoutMs.
std::string capOffer(int port, int timeoutMs = 1000);

} // namespace morva::test
