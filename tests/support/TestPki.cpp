// Throw-away certificates made with the openssl program.
#include "tests/support/TestPki.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace morva::test {

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TestPki::TestPki()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "morva-pki-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
        m_dir = pattern;
        m_ok = std::system("openssl version >/dev/null 2>&1") == 0;
    }
}

TestPki::~TestPki()
{
    std::error_code ec;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ec);
}

bool TestPki::run(const std::string& args)
{
    const std::string cmd = "cd '" + m_dir + "' && openssl " + args + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        m_ok = false;
    return m_ok;
}

std::string TestPki::fingerprintOf(const std::string& certFile)
{
    const std::string cmd = "openssl x509 -noout -fingerprint -sha256 -in '" + certFile + "' 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    // "sha256 Fingerprint=AB:CD:..."
    const auto eq = out.find('=');
    if (eq == std::string::npos) {
        m_ok = false;
        return {};
    }
    out = out.substr(eq + 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

Issued TestPki::makeCa(const std::string& name, const std::string& cn)
{
    Issued out{m_dir + "/" + name + ".crt", m_dir + "/" + name + ".key", m_dir + "/" + name + ".pem", {}};
    run("req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " + name +
        ".key -out " + name + ".crt -subj '/O=MORVA tests/CN=" + cn +
        "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    std::ofstream(out.pem, std::ios::binary) << slurp(out.cert) << slurp(out.key);
    out.fingerprint = fingerprintOf(out.cert);
    return out;
}

Issued TestPki::issue(const std::string& name, const std::string& cn, const std::string& sans, const Issued& ca)
{
    Issued out{m_dir + "/" + name + ".crt", m_dir + "/" + name + ".key", m_dir + "/" + name + ".pem", {}};
    {
        std::ofstream ext(m_dir + "/" + name + ".ext");
        ext << "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth,clientAuth\n";
        if (!sans.empty())
            ext << "subjectAltName=" << sans << "\n";
    }
    run("req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name + ".key -out " + name +
        ".csr -subj '/CN=" + cn + "'") &&
        run("x509 -req -days 2 -in " + name + ".csr -CA '" + ca.cert + "' -CAkey '" + ca.key + "' -set_serial " +
            std::to_string(++m_serial) + " -out " + name + ".crt -extfile " + name + ".ext");
    std::ofstream(out.pem, std::ios::binary) << slurp(out.cert) << slurp(out.key);
    out.fingerprint = fingerprintOf(out.cert);
    return out;
}

} // namespace morva::test
