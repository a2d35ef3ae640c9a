// The main window's side of the connection: one connect try, what the engine says about the link, the automatic
// reconnect with its backoff and the rejoin of the open channels, and the error replies the user caused.
#include "engine/IdExceptions.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/main/EventText.h"
#include "ui/main/NickList.h"
#include "ui/main/RawLine.h"
#include "ui/main/TForm1.h"
#include "view/AppendLine.h"

#include <algorithm>

#include <QTabWidget>

namespace morva {

using events::afterOrAll;
using events::cat;
using events::isChannel;
using events::kHead;
using events::words;

namespace {

// The texts of this file, in Windows-1251, built once.
struct ConnectionWords
{
    std::string connectFailed = text::fromUtf8("\x03"
                                               "4\x02Ошибка подключения!");
    std::string linkLost = text::fromUtf8("Соединение с сервером потеряно: ");
    std::string reconnectIn = text::fromUtf8("Переподключение через ");
    std::string seconds = text::fromUtf8(" с...");
    std::string reconnected = text::fromUtf8("Переподключено, снова вход на канал");
    std::string lineDropped = text::fromUtf8("Сервер прислал слишком длинную строку (больше ");
    std::string lineDroppedEnd = text::fromUtf8(" байт), она пропущена");
    std::string nicksRefused = text::fromUtf8("Сервер не принял ни один ник (последний: ");
    std::string nicksRefusedEnd = text::fromUtf8("). Выберите другой командой /nick новый_ник");
    std::string saslDone = text::fromUtf8("Вход в учётную запись выполнен: ");
    std::string saslFailed = text::fromUtf8("Вход в учётную запись не выполнен: ");
};
const ConnectionWords& connectionWords()
{
    static const ConnectionWords w;
    return w;
}

// Red, after the time stamp: the colour of the program's own words about the connection.
constexpr std::string_view kAlert = "\x03 \x03"
                                    "4";
// Dark blue, as every server reply line.
constexpr std::string_view kReply = "\x03 \x03"
                                    "2";

} // namespace

// The system window first, so that the registration lines have a window to be echoed in.
bool TForm1::connectToServer()
{
    FindMemo(words().system);
    IdIRC1.Host = m_connection.host;
    IdIRC1.Port = m_connection.port;
    IdIRC1.SetNick(m_connection.nick);
    IdIRC1.RealName = m_connection.realName;
    IdIRC1.Username = m_connection.ident;
    IdIRC1.SaslAccount = m_connection.saslAccount;
    IdIRC1.SaslPassword = m_connection.saslPassword;
    IdIRC1.SaslRequired = m_connection.saslRequired;
    m_connecting = true;
    try {
        IdIRC1.Connect();
    } catch (...) {
        m_connecting = false;
        showIn(words().system, connectionWords().connectFailed);
        return false;
    }
    m_connecting = false;
    return IdIRC1.Connected();
}

void TForm1::IdIRC1Note(TIdIRC* /*Sender*/, TIdIRCNote ANote, const std::string& AText)
{
    events::guarded([&] {
        const ConnectionWords& w = connectionWords();
        switch (ANote) {
        case TIdIRCNote::LineTooLong:
            showIn(words().system, cat({kHead, timeStamp(), kAlert, w.lineDropped, AText, w.lineDroppedEnd}));
            return;
        case TIdIRCNote::NicksRefused:
            showIn(words().system, cat({kHead, timeStamp(), kAlert, w.nicksRefused, AText, w.nicksRefusedEnd}));
            return;
        case TIdIRCNote::SaslDone: showIn(words().system, cat({kHead, timeStamp(), kReply, w.saslDone, AText})); return;
        case TIdIRCNote::SaslFailed:
            showIn(words().system, cat({kHead, timeStamp(), kAlert, w.saslFailed, AText}));
            return;
        case TIdIRCNote::StsPolicy: return;
        case TIdIRCNote::LinkLost: break;
        }
        // The reason may be a socket error's two lines ("Socket Error # n", its description): one line here.
        std::string reason = AText;
        std::replace(reason.begin(), reason.end(), '\r', ' ');
        reason.erase(std::remove(reason.begin(), reason.end(), '\n'), reason.end());
        showIn(words().system, cat({kHead, timeStamp(), kAlert, w.linkLost, reason}));
        // The members listed are no longer known to be there; the windows themselves stay for the reconnect.
        for (int page = 1; page < sPageControl1->count(); ++page) {
            const int view = viewOfPage(page);
            if (NickList* list = view >= 0 ? userListAt(view + 2) : nullptr)
                list->Clear();
        }
        startTimer1();
        // What the engine knew of the channels' keys, for joining them again.
        m_rejoinKeys.clear();
        for (int i = 0; i < IdIRC1.Channels().Count(); ++i) {
            const TIdIRCChannel* c = IdIRC1.Channels().Items(i);
            m_rejoinKeys.emplace_back(c->Name(), c->Key());
        }
        if (m_reconnectDelay == 0)
            m_reconnectDelay = reconnectFirstDelay;
        scheduleReconnect();
    });
}

// The next try after a loss, unless the user turned reconnecting off or the server threw the user out.
void TForm1::scheduleReconnect()
{
    if (m_closed || !m_connection.reconnect || IdIRC1.KilledOrBanned() || IdIRC1.Connected())
        return;
    if (m_reconnectDelay <= 0)
        m_reconnectDelay = reconnectFirstDelay;
    const ConnectionWords& w = connectionWords();
    showIn(words().system,
           cat({kHead, timeStamp(), kAlert, w.reconnectIn, text::toString(m_reconnectDelay), w.seconds}));
    m_reconnectTimer.start(m_reconnectDelay * 1000);
}

void TForm1::cancelReconnect()
{
    m_reconnectTimer.stop();
    m_reconnectDelay = 0;
    m_rejoinDue = false;
}

void TForm1::reconnectTimeout()
{
    if (m_closed || m_connecting || IdIRC1.Connected())
        return;
    // Each failed try waits twice as long as the one before, up to the longest wait.
    m_reconnectDelay = std::min(m_reconnectDelay * 2, reconnectMaxDelay);
    m_rejoinDue = true;
    if (!connectToServer())
        scheduleReconnect();
}

// Registered again after a loss: every channel whose tab is still open is joined again, with its key when known,
// and its window marks the moment (now, not the time of the reply being handled, which a bouncer plays back with
// the time of its own registration).
void TForm1::rejoinChannels()
{
    m_rejoinDue = false;
    m_reconnectDelay = 0;
    std::vector<std::string> joined;
    for (int page = 1; page < sPageControl1->count(); ++page) {
        const std::string name = text::fromQString(sPageControl1->tabText(page));
        if (!isChannel(name) || text::sameText(name, m_connection.autoJoin))
            continue;
        std::string key;
        for (const auto& [channel, k] : m_rejoinKeys)
            if (text::sameText(channel, name))
                key = k;
        IdIRC1.SendJoin(name, key);
        joined.push_back(name);
    }
    joined.push_back(m_connection.autoJoin);
    for (const std::string& name : joined) {
        if (m_registry.IndexOf(text::upper(name), WindowRegistry::Kind::View) >= 0)
            showOwnNote(text::upper(name), cat({kHead, localTimeStamp(), kAlert, connectionWords().reconnected}));
    }
    m_rejoinKeys.clear();
}

// :server <400-599> <me> [<param>...] :<text>, the server refusing what the user asked for. Shown in the window in
// view (the system window before any tab exists), as the server wrote it, less the own nick.
void TForm1::rawErrorReply(const RawLine& l)
{
    // Our CAP LS to a server that knows no capabilities: nothing the user asked for.
    if (l.content.find(" CAP :") != std::string::npos && IdIRC1.State() == TIdIRCState::Registering)
        return;
    std::string_view rest = afterOrAll(l.content, ' ');
    std::string text;
    if (!l.content.empty() && l.content.front() == ':')
        rest = l.content;
    const std::size_t colon = rest.find(" :");
    if (colon != std::string_view::npos)
        text = cat({rest.substr(0, colon), " ", rest.substr(colon + 2)});
    else if (!rest.empty() && rest.front() == ':')
        text.assign(rest.substr(1));
    else
        text.assign(rest);
    std::string window = activeWindowName();
    if (window.empty())
        window = words().system;
    showIn(window, cat({kHead, timeStamp(), kReply, text}));
}

} // namespace morva
