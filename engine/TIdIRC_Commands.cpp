// The engine's send operation, registration and outgoing commands.
#include "engine/IdExceptions.h"
#include "engine/TIdIRC.h"
#include "text/Cp1251.h"

namespace morva {

void TIdIRC::SendRaw(const std::string& line)
{
    if (Connected()) {
        try {
            WriteLine(text::encodeLine(line, WireEncoding()));
        } catch (const EIdConnClosedGracefully&) {
            // The server closed the link as we wrote (its answer to a QUIT, say). The reader tells why once it has
            // handed over what came before the close; without a reader the end is reported here.
            if (!ReaderRunning())
                linkLost("Connection Closed Gracefully.");
            return;
        } catch (const EIdException&) {
            // A failed write has ended the connection and said why; the caller has nothing more to do.
            if (m_state == TIdIRCState::Disconnected)
                return;
            throw;
        }
        if (OnSend)
            OnSend(this, line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos ? line : OneLine(line));
    } else if (OnError) {
        OnError(this, nullptr, "", "Not connected to server.");
    }
}

// CAP LS 302, PASS <password>, NICK <nick>, USER <ident> <local address> <server or local address> :<real name>
void TIdIRC::sendRegistration()
{
    // Capabilities first; the classic lines follow at once. A server that knows CAP holds the registration until
    // CAP END, one that does not answers 421 and registers as ever. A required login that has nothing to log in with
    // could only end in a registration without it.
    if (SaslRequired && saslMechanism().empty()) {
        endUnidentified("no-credentials");
        return;
    }
    SendRaw("CAP LS 302");
    if (!Password.empty())
        SendRaw("PASS " + Password);
    // With the login required, NICK and USER wait for the capability list: a server without CAP would register
    // on them at once.
    if (SaslRequired) {
        m_registrationHeld = true;
        return;
    }
    sendNickUser();
}

void TIdIRC::sendNickUser()
{
    m_registrationHeld = false;
    SendRaw("NICK " + m_nick);
    const std::string local = !m_localAddress.empty() ? m_localAddress
                              : BoundIP.empty()       ? net::localAddress()
                                                      : BoundIP;
    SendRaw("USER " + Username + " " + local + " " + (m_serverName.empty() ? local : m_serverName) + " :" + RealName);
}

void TIdIRC::SendPrivmsg(const std::string& target, const std::string& text)
{
    SendRaw("PRIVMSG " + target + " :" + text);
}

void TIdIRC::SendNotice(const std::string& target, const std::string& text)
{
    SendRaw("NOTICE " + target + " :" + text);
}

void TIdIRC::SendCtcpQuery(const std::string& target, const std::string& command, const std::string& args)
{
    // Built by appends: GCC 12 at -O3 reports a false -Wrestrict on "literal" + std::string&&.
    std::string body = "\x01";
    body += text::upper(command);
    body += ' ';
    body += args;
    body += '\x01';
    SendPrivmsg(target, body);
}

void TIdIRC::SendAction(const std::string& target, const std::string& text)
{
    SendCtcpQuery(target, "ACTION", text);
}

void TIdIRC::SendCtcpReply(const std::string& target, const std::string& command, const std::string& text)
{
    SendNotice(target, "\x01" + command + " " + text + "\x01");
}

void TIdIRC::SendJoin(const std::string& channel, const std::string& key)
{
    SendRaw(key.empty() ? "JOIN " + channel : "JOIN " + channel + " " + key);
}

void TIdIRC::SendPart(const std::string& channel, const std::string& reason)
{
    SendRaw(reason.empty() ? "PART " + channel : "PART " + channel + " :" + reason);
}

void TIdIRC::SendKick(const std::string& channel, const std::string& nick, const std::string& reason)
{
    SendRaw("KICK " + channel + " " + nick + " :" + reason);
}

void TIdIRC::SendMode(const std::string& target, const std::string& modes, const std::string& params)
{
    SendRaw(params.empty() ? "MODE " + target + " " + modes : "MODE " + target + " " + modes + " " + params);
}

void TIdIRC::SendTopic(const std::string& channel, const std::string& topic)
{
    SendRaw("TOPIC " + channel + " :" + topic);
}

} // namespace morva
