// Helpers for the fixtures that run a real server process.
#include "tests/support/Daemon.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morva::test {

std::string makeTempDir(const std::string& prefix)
{
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        return {};
    return tmpl;
}

void removeTree(const std::string& dir)
{
    if (dir.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

int unprivilegedUid()
{
    if (::geteuid() != 0)
        return -1;
    const passwd* pw = ::getpwnam("nobody");
    return pw ? static_cast<int>(pw->pw_uid) : 65534;
}

void chownTree(const std::string& dir, int uid)
{
    if (uid < 0 || dir.empty())
        return;
    std::error_code ec;
    [[maybe_unused]] int rc = ::chown(dir.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid));
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        rc = ::lchown(e.path().c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid));
}

int spawnDaemon(const std::vector<std::string>& argv, const std::string& logFile, int runAsUid)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(logFile.c_str(), "w", stdout) || !std::freopen(logFile.c_str(), "a", stderr))
            std::_Exit(126);
        // No core files in the test's working folder: inspircd raises its own limit, and with a TLS module loaded
        // it crashes while exiting on SIGTERM (it calls into the module after unloading it).
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (runAsUid >= 0) {
            const auto id = static_cast<uid_t>(runAsUid);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0)
                std::_Exit(125);
        }
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    return pid;
}

bool daemonRunning(int pid)
{
    if (pid <= 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

void stopDaemon(int& pid, int waitMs)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < waitMs; waited += 20) {
        if (::waitpid(pid, &status, WNOHANG) != 0) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
}

bool portAccepting(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

std::string fileTail(const std::string& path, std::size_t maxChars)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string s = ss.str();
    return s.size() > maxChars ? s.substr(s.size() - maxChars) : s;
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path);
    f << text;
    return static_cast<bool>(f);
}

} // namespace morva::test
