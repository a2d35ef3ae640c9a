// Throw-away certificates for TLS tests, made with the openssl program in a temporary folder.
#pragma once

#include <string>

namespace morva::test {

// A certificate and its key: each in a file of its own, and both in one PEM file.
struct Issued
{
    std::string cert;
    std::string key;
    std::string pem;
    std::string fingerprint; // SHA-256, upper-case hex pairs joined by colons
};

// A folder of certificates, removed with the object. ok() is false when the openssl program is missing or failed.
class TestPki
{
public:
    TestPki();
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    bool ok() const { return m_ok; }
    const std::string& dir() const { return m_dir; }

    // A self-signed root named cn.
    Issued makeCa(const std::string& name, const std::string& cn);
    // A certificate for cn and the alternative names sans ("IP:127.0.0.1,DNS:localhost"; empty: none), signed by
    // the root ca.
    Issued issue(const std::string& name, const std::string& cn, const std::string& sans, const Issued& ca);

private:
    bool run(const std::string& args);
    std::string fingerprintOf(const std::string& certFile);

    std::string m_dir;
    bool m_ok = false;
    int m_serial = 1;
};

} // namespace morva::test
