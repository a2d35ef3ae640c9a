// A real inspircd with anope linked to it.
#include "tests/support/Inspircd.h"

#include "tests/support/Daemon.h"
#include "tests/support/FakeServer.h"

#include <chrono>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace morva::test {
namespace {

const char* const kIrcd = "/usr/sbin/inspircd";
const char* const kIrcdModules = "/usr/lib/inspircd/modules";
const char* const kAnope = "/usr/sbin/anope";
const char* const kAnopeModules = "/usr/lib/anope"; // anope looks in its "modules" folder below this
const char* const kLinkPass = "linkpass";

// The server: clients and the services' link on loopback only, no host or ident look-ups, no flood limits for
// tests that connect several clients at once, the IRCv3 modules, the services as a U-lined SASL agent (anope
// refuses a link without hidechans); with a certificate a TLS listener too, whose clients are asked for theirs.
std::string ircdConf(const std::string& dir, int port, int linkPort, int tlsPort, const Inspircd::Tls& tls)
{
    std::ostringstream c;
    c << "<server name=\"" << Inspircd::kName
      << "\" description=\"MORVA test server\" id=\"1MT\" network=\"MorvaNet\">\n"
      << "<admin name=\"Test\" nick=\"test\" email=\"test@morva.test\">\n"
      << "<bind address=\"127.0.0.1\" port=\"" << port << "\" type=\"clients\">\n"
      << "<bind address=\"127.0.0.1\" port=\"" << linkPort << "\" type=\"servers\">\n";
    if (tlsPort > 0)
        c << "<bind address=\"127.0.0.1\" port=\"" << tlsPort << "\" type=\"clients\" sslprofile=\"Clients\">\n"
          << "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"" << tls.cert << "\" keyfile=\"" << tls.key
          << "\" hash=\"sha256\" requestclientcert=\"yes\">\n"
          << "<module name=\"ssl_gnutls\">\n"
          << "<module name=\"sslinfo\">\n";
    c << "<connect name=\"main\" allow=\"*\" timeout=\"20\" pingfreq=\"2m\" hardsendq=\"1M\" softsendq=\"100K\""
         " recvq=\"10K\" threshold=\"100\" commandrate=\"100000\" fakelag=\"off\" localmax=\"100\""
         " globalmax=\"100\" useident=\"no\" resolvehostnames=\"no\" limit=\"500\" maxconnwarn=\"off\">\n"
      << "<class name=\"Hosts\" commands=\"CHGHOST CHGIDENT CHGNAME\" usermodes=\"*\" chanmodes=\"*\">\n"
      << "<type name=\"Admin\" classes=\"Hosts\">\n"
      << "<oper name=\"" << Inspircd::kOper << "\" password=\"" << Inspircd::kOperPass
      << "\" host=\"*@*\" type=\"Admin\">\n"
      << "<files motd=\"" << dir << "/motd.txt\">\n"
      << "<path configdir=\"" << dir << "\" datadir=\"" << dir << "\" logdir=\"" << dir << "\" runtimedir=\"" << dir
      << "\" moduledir=\"" << kIrcdModules << "\">\n"
      << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" << dir << "/ircd.log\">\n"
      << "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
      << "<options casemapping=\"ascii\" defaultmodes=\"nto\">\n"
      << "<security announceinvites=\"dynamic\" hideulines=\"no\" userstats=\"Pu\">\n"
      << "<performance clonesonconnect=\"no\" quietbursts=\"yes\">\n";
    for (const char* m : {"cap", "ircv3", "ircv3_capnotify", "ircv3_servertime", "ircv3_invitenotify", "ircv3_chghost",
                          "ircv3_accounttag", "ircv3_ctctags", "namesx", "uhnames", "chghost", "setname", "sasl",
                          "services_account", "spanningtree", "hidechans"})
        c << "<module name=\"" << m << "\">\n";
    c << "<chghost charmap=\"abcdefghijklmnopqrstuvwxyz0123456789.-\">\n"
      << "<link name=\"" << Inspircd::kServices << "\" ipaddr=\"127.0.0.1\" port=\"" << linkPort
      << "\" allowmask=\"127.0.0.0/8\" timeout=\"30\" sendpass=\"" << kLinkPass << "\" recvpass=\"" << kLinkPass
      << "\">\n"
      << "<uline server=\"" << Inspircd::kServices << "\" silent=\"yes\">\n"
      << "<sasl target=\"" << Inspircd::kServices << "\">\n";
    return c.str();
}

// The services: the uplink, NickServ with registration open at once (no delay, no e-mail), the SASL agent, and a
// flat-file database in the temp folder.
std::string anopeConf(const std::string& dir, int linkPort)
{
    std::ostringstream c;
    c << "uplink { host = \"127.0.0.1\"; ipv6 = no; ssl = no; port = " << linkPort << "; password = \"" << kLinkPass
      << "\"; }\n"
      << "serverinfo { name = \"" << Inspircd::kServices << "\"; description = \"Services\"; id = \"00A\"; pid = \""
      << dir << "/anope.pid\"; motd = \"" << dir << "/motd.txt\"; }\n"
      << "module { name = \"inspircd3\"; }\n"
      << "networkinfo { networkname = \"MorvaNet\"; nicklen = 30; userlen = 10; hostlen = 64; chanlen = 32;"
         " modelistsize = 100; vhost_chars = \"abcdefghijklmnopqrstuvwxyz0123456789.-\";"
         " allow_undotted_vhosts = false; disallow_start_or_end = \".-\"; }\n"
      << "options { casemap = \"ascii\"; seed = 4187312; strictpasswords = no; badpasslimit = 100;"
         " badpasstimeout = 1h; updatetimeout = 5m; expiretimeout = 30m; readtimeout = 5s;"
         " warningtimeout = 4h; timeoutcheck = 1s; retrywait = 1s; }\n"
      << "mail { usemail = no; }\n"
      << "log { target = \"services.log\"; admin = \"*\"; servers = \"*\"; users = \"connect\"; other = \"*\"; }\n"
      << "service { nick = \"NickServ\"; user = \"services\"; host = \"" << Inspircd::kServices
      << "\"; gecos = \"Nickname Registration Service\"; }\n"
      << "module { name = \"nickserv\"; client = \"NickServ\"; forceemail = no; regdelay = 0; expire = 21d;"
         " kill = 60s; killquick = 20s; guestnickprefix = \"Guest\"; passlen = 32; enforceruser = \"enforcer\";"
         " enforcerhost = \""
      << Inspircd::kServices << "\"; releasetimeout = 1m; defaults = \"ns_secure hide_email\"; }\n"
      << "module { name = \"ns_register\"; registration = \"none\"; }\n"
      << "command { service = \"NickServ\"; name = \"REGISTER\"; command = \"nickserv/register\"; }\n"
      << "module { name = \"ns_identify\"; }\n"
      << "command { service = \"NickServ\"; name = \"IDENTIFY\"; command = \"nickserv/identify\"; }\n"
      << "module { name = \"ns_cert\"; max = 5; }\n"
      << "command { service = \"NickServ\"; name = \"CERT\"; command = \"nickserv/cert\"; }\n"
      << "module { name = \"m_sasl\"; }\n"
      << "module { name = \"enc_sha256\"; }\n"
      << "module { name = \"db_flatfile\"; database = \"anope.db\"; fork = no; }\n";
    return c.str();
}

} // namespace

bool Inspircd::available()
{
    return ::access(kIrcd, X_OK) == 0;
}

bool Inspircd::servicesAvailable()
{
    return ::access(kAnope, X_OK) == 0;
}

std::string capOffer(int port, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got, offer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        const char req[] = "CAP LS 302\r\n";
        if (::send(fd, req, sizeof req - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof req - 1)) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            char buf[2048];
            while (offer.empty() && std::chrono::steady_clock::now() < end) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                got.append(buf, static_cast<std::size_t>(n));
                const std::size_t at = got.find(" CAP * LS :");
                if (at != std::string::npos && got.find('\n', at) != std::string::npos)
                    offer = got.substr(at + 11, got.find_first_of("\r\n", at) - at - 11);
            }
        }
    }
    ::close(fd);
    return offer;
}

Inspircd::Inspircd(bool services, const Tls& tls)
{
    if (!available() || (services && !servicesAvailable()))
        return;
    m_dir = makeTempDir("morva-inspircd");
    if (m_dir.empty())
        return;
    m_port = freeLoopbackPort();
    m_linkPort = freeLoopbackPort();
    if (!tls.cert.empty())
        m_tlsPort = freeLoopbackPort();
    if (!writeFile(m_dir + "/inspircd.conf", ircdConf(m_dir, m_port, m_linkPort, m_tlsPort, tls)) ||
        !writeFile(m_dir + "/motd.txt", "Welcome to the test network\n"))
        return;
    m_ircd = spawnDaemon({kIrcd, "--config", m_dir + "/inspircd.conf", "--nofork", "--nopid", "--runasroot"},
                         m_dir + "/inspircd.out");
    for (int i = 0; i < 100 && !m_ok && daemonRunning(m_ircd); ++i) {
        m_ok = portAccepting(m_port) && (m_tlsPort == 0 || portAccepting(m_tlsPort));
        if (!m_ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (m_ok && services)
        m_ok = startServices();
}

bool Inspircd::startServices()
{
    if (!writeFile(m_dir + "/services.conf", anopeConf(m_dir, m_linkPort)))
        return false;
    m_anope = spawnDaemon({kAnope, "--nofork", "--config=services.conf", "--confdir=" + m_dir, "--dbdir=" + m_dir,
                           "--logdir=" + m_dir, "--modulesdir=" + std::string(kAnopeModules),
                           "--localedir=/usr/share/anope/locale"},
                          m_dir + "/anope.out");
    // The server offers sasl once its agent has linked and finished its burst.
    for (int i = 0; i < 100 && daemonRunning(m_anope); ++i) {
        if (capOffer(m_port).find("sasl") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string Inspircd::logs() const
{
    return "--- inspircd:\n" + fileTail(m_dir + "/inspircd.out") + "\n--- anope:\n" + fileTail(m_dir + "/anope.out");
}

Inspircd::~Inspircd()
{
    // The services first, so that the server does not wait for a link that comes back.
    stopDaemon(m_anope);
    stopDaemon(m_ircd);
    removeTree(m_dir);
}

} // namespace morva::test
