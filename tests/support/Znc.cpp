// A real ZNC in front of a loopback IRC server.
#include "tests/support/Znc.h"

#include "tests/support/Daemon.h"
#include "tests/support/FakeServer.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace morva::test {
namespace {

const char* const kZnc = "/usr/bin/znc";
// ZNC keeps salted SHA-256 hashes: sha256(password + salt), here of kPassword with this salt.
const char* const kSalt = "morvasaltmorvasalt";
const char* const kHash = "d5fa0d789ef72198f0e510bce707b00b38fc96090fb049a7a29065c5b23c163b";

std::string zncConf(int port, int ircPort)
{
    std::ostringstream c;
    c << "Version = 1.8.2\n"
      // No pause before connecting to the network, and none between connects to the same server.
      << "ConnectDelay = 0\nServerThrottle = 0\n"
      << "<Listener irc>\n\tHost = 127.0.0.1\n\tPort = " << port
      << "\n\tIPv4 = true\n\tIPv6 = false\n\tSSL = false\n\tAllowIRC = true\n\tAllowWeb = false\n</Listener>\n"
      << "<User " << Znc::kUser << ">\n"
      << "\t<Pass password>\n\t\tMethod = sha256\n\t\tHash = " << kHash << "\n\t\tSalt = " << kSalt << "\n\t</Pass>\n"
      << "\tNick = " << Znc::kUser << "\n\tAltNick = " << Znc::kUser << "_\n\tIdent = " << Znc::kUser
      << "\n\tRealName = MORVA behind ZNC\n"
      // The playback buffer: kept after it was played, so that every connect of the client gets it again.
      << "\tChanBufferSize = 50\n\tAutoClearChanBuffer = false\n\tAutoClearQueryBuffer = false\n"
      << "\t<Network " << Znc::kNetwork << ">\n\t\tServer = 127.0.0.1 " << ircPort << "\n\t</Network>\n"
      << "</User>\n";
    return c.str();
}

} // namespace

bool Znc::available()
{
    return ::access(kZnc, X_OK) == 0;
}

std::string Znc::loginPassword()
{
    return std::string(kUser) + "/" + kNetwork + ":" + kPassword;
}

Znc::Znc(int ircPort)
{
    if (!available())
        return;
    m_dir = makeTempDir("morva-znc");
    if (m_dir.empty())
        return;
    m_port = freeLoopbackPort();
    std::error_code ec;
    std::filesystem::create_directory(m_dir + "/configs", ec);
    if (!writeFile(m_dir + "/configs/znc.conf", zncConf(m_port, ircPort)))
        return;
    // ZNC started by root waits half a minute before it runs; as root the tests run it as nobody instead.
    const int uid = unprivilegedUid();
    chownTree(m_dir, uid);
    m_pid = spawnDaemon({kZnc, "--foreground", "--no-color", "--datadir", m_dir}, m_dir + "/znc.out", uid);
    for (int i = 0; i < 100 && !m_ok && daemonRunning(m_pid); ++i) {
        m_ok = portAccepting(m_port);
        if (!m_ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string Znc::log() const
{
    return fileTail(m_dir + "/znc.out");
}

Znc::~Znc()
{
    stopDaemon(m_pid);
    removeTree(m_dir);
}

} // namespace morva::test
