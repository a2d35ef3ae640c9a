// A real ZNC on a free loopback port in front of an IRC server on loopback, with a generated configuration in a
// temp folder: one user with one network and the channel playback buffer kept across client connections.
#pragma once

#include <string>

namespace morva::test {

class Znc
{
public:
    // Starts the bouncer; its network points at 127.0.0.1:ircPort. ok() tells whether it accepts clients.
    explicit Znc(int ircPort);
    ~Znc();
    Znc(const Znc&) = delete;
    Znc& operator=(const Znc&) = delete;

    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    std::string log() const;
    static bool available();

    static constexpr const char* kUser = "morva";
    static constexpr const char* kNetwork = "dawnhall";
    static constexpr const char* kPassword = "bouncer-pw";
    // The server password a client logs in with: user/network:password.
    static std::string loginPassword();

private:
    std::string m_dir;
    int m_port = 0;
    int m_pid = -1;
    bool m_ok = false;
};

} // namespace morva::test
