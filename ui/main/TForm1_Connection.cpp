// The main window's side of the connection: one connect try, what the engine says about the link, the automatic
// reconnect with its backoff and the rejoin of the open channels, and the error replies the user caused.
#include "engine/IdExceptions.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/dialogs/FailureText.h"
#include "ui/main/EventText.h"
#include "ui/main/NickList.h"
#include "ui/main/RawLine.h"
#include "ui/main/TForm1.h"
#include "view/AppendLine.h"
#include "view/TIRCMemo.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

namespace morva {

using events::afterOrAll;
using events::cat;
using events::isChannel;
using events::kHead;
using events::words;

namespace {

// The texts of this file, built once.
struct ConnectionWords
{
    std::string connectFailed = std::string("Ошибка подключения: ");
    std::string linkLost = std::string("Соединение с сервером потеряно: ");
    std::string reconnectIn = std::string("Переподключение через ");
    std::string seconds = std::string(" с...");
    std::string reconnected = std::string("Переподключено, снова вход на канал");
    std::string noReconnect = std::string("Переподключения не будет: ");
    std::string reconnectOff = std::string("автоматическое переподключение выключено в настройках");
    std::string disconnected = std::string("Отключено от сервера");
    std::string connectCancelled = std::string("Подключение отменено");
    std::string lineDropped = std::string("Сервер прислал слишком длинную строку (больше ");
    std::string lineDroppedEnd = std::string(" байт), она пропущена");
    std::string nicksRefused = std::string("Сервер не принял ни один ник (последний: ");
    std::string nicksRefusedEnd = std::string("). Выберите другой командой /nick новый_ник");
    std::string saslDone = std::string("Вход в учётную запись выполнен: ");
    std::string saslFailed = std::string("Вход в учётную запись не выполнен: ");
    std::string saslMissing = std::string("Соединение закрыто без регистрации: включено «Требовать SASL», а ");
    std::string saslNoCredentials = std::string("для входа не указан ни пароль учётной записи, ни сертификат");
    std::string saslNoCap = std::string("сервер не поддерживает CAP и вход в учётную запись (SASL)");
    std::string saslNotOffered = std::string("сервер не предлагает вход в учётную запись (SASL)");
    std::string saslRefused = std::string("сервер отказал во входе в учётную запись (SASL)");
    std::string saslNotDone = std::string("вход в учётную запись не выполнен");
    std::string saslMechanisms = std::string("сервер принимает вход только способами, для которых нет данных: ");
    std::string bouncerFailed = std::string("Баунсер отказал: ");
    std::string certRefused = std::string("Сертификат сервера не принят: ");
    std::string certFinal = std::string("Сервер требует защищённое соединение (STS), а его сертификат не прошёл "
                                        "проверку: подключение отменено");
    std::string stsUpgrade = std::string("Сервер требует защищённое соединение: подключение по TLS на порт ");
    std::string certServer = std::string("; сервер ");
    std::string certIssuer = std::string(", издатель: ");
    std::string certNames = std::string(", выдан для: ");
    std::string utf8Only = "Сервер принимает только UTF-8: сообщения отправляются в UTF-8";
    std::string utf8OnlyOverrides = " (вместо кодировки Windows-1251 из настроек)";
};
const ConnectionWords& connectionWords()
{
    static const ConnectionWords w;
    return w;
}

// Red, after the time stamp: the colour of the program's own words about the connection.
constexpr std::string_view kAlert = "\x03 \x03"
                                    "04";
// Dark blue, as every server reply line.
constexpr std::string_view kReply = "\x03 \x03"
                                    "02";

// The reason of a failure in the user's words, on one line (a socket error comes in two).
std::string oneLine(std::string_view engineText)
{
    std::string reason = failureText(engineText);
    std::replace(reason.begin(), reason.end(), '\r', ' ');
    reason.erase(std::remove(reason.begin(), reason.end(), '\n'), reason.end());
    return reason;
}

// Why a certificate was refused, as the user reads it (UTF-8).
QString problemText(const tls::PeerCertificate& c)
{
    switch (c.problem) {
    case tls::Problem::UnknownIssuer: return QStringLiteral("издатель не входит в число доверенных");
    case tls::Problem::NameMismatch: return QStringLiteral("выдан для другого имени сервера");
    case tls::Problem::Expired: return QStringLiteral("срок действия истёк");
    case tls::Problem::NotYetValid: return QStringLiteral("срок действия ещё не начался");
    case tls::Problem::Revoked: return QStringLiteral("отозван");
    case tls::Problem::None:
    case tls::Problem::Other: break;
    }
    return QStringLiteral("не прошёл проверку (%1)").arg(QString::fromStdString(c.detail));
}

QString joinedNames(const tls::PeerCertificate& c)
{
    QStringList names;
    for (const std::string& n : c.names)
        names << QString::fromStdString(n);
    return names.isEmpty() ? QStringLiteral("?") : names.join(QStringLiteral(", "));
}

QSettings openStore()
{
    return QSettings(QStringLiteral("PelmarSoftware"), QStringLiteral("MORVA"));
}

// The settings key of a host's trusted certificate: host names ignore case.
QString pinKey(const std::string& host)
{
    return QStringLiteral("TlsPins/") + QString::fromStdString(host).toLower();
}

// The settings key of a host's TLS policy (the server's "sts" capability): "<port> <expiry, seconds since 1970>".
QString stsKey(const std::string& host)
{
    return QStringLiteral("Sts/") + QString::fromStdString(host).toLower();
}

// One value of "port=6697,duration=2592000"; -1 when it is missing or no number.
long long stsValue(std::string_view policy, std::string_view key)
{
    while (!policy.empty()) {
        const std::size_t comma = policy.find(',');
        const std::string_view item = policy.substr(0, comma);
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=') {
            const auto v = text::toInt(item.substr(key.size() + 1));
            return v && *v >= 0 ? *v : -1;
        }
        if (comma == std::string_view::npos)
            break;
        policy.remove_prefix(comma + 1);
    }
    return -1;
}

} // namespace

// The server's TLS policy. Offered on a plain link it names the secure port, and the client goes there at once;
// offered over TLS it says how long to keep going straight to TLS for this host (0: no longer).
void TForm1::applyStsPolicy(const std::string& policy)
{
    const long long port = stsValue(policy, "port");
    if (!IdIRC1.UseTls) {
        if (port <= 0 || port > 65535)
            return;
        showIn(words().system, cat({kHead, timeStamp(), kReply, connectionWords().stsUpgrade, text::toString(port)}));
        m_stsPort = static_cast<int>(port);
        IdIRC1.CloseConnection();
        QTimer::singleShot(0, this, [this] {
            if (!m_closed && !IdIRC1.Connected())
                connectToServer();
        });
        return;
    }
    const long long duration = stsValue(policy, "duration");
    if (duration < 0)
        return;
    QSettings s = openStore();
    if (duration == 0) {
        s.remove(stsKey(m_connection.host));
        return;
    }
    const long long until = QDateTime::currentSecsSinceEpoch() + duration;
    s.setValue(stsKey(m_connection.host), QStringLiteral("%1 %2").arg(IdIRC1.Port).arg(until));
}

void TForm1::preconnect()
{
    readConnection(openStore());
    if (!m_connection.autoConnect)
        return;
    prepareLink();
    IdIRC1.Preconnect();
}

void TForm1::prepareLink()
{
    IdIRC1.Host = m_connection.host;
    IdIRC1.Port = m_connection.port;
    IdIRC1.SetNick(m_connection.nick);
    IdIRC1.RealName = m_connection.realName;
    IdIRC1.Username = m_connection.ident;
    IdIRC1.SaslAccount = m_connection.saslAccount;
    IdIRC1.SaslPassword = m_connection.saslPassword;
    IdIRC1.SaslRequired = m_connection.saslRequired;
    IdIRC1.UseTls = m_connection.tls;
    IdIRC1.Encoding = m_connection.encoding;
    // A host that asked for TLS is reached over TLS while its policy lasts, on the port it named.
    const QStringList sts = openStore().value(stsKey(m_connection.host)).toString().split(QLatin1Char(' '));
    m_underSts = false;
    if (sts.size() == 2 && sts[1].toLongLong() > QDateTime::currentSecsSinceEpoch() && sts[0].toInt() > 0) {
        IdIRC1.UseTls = true;
        IdIRC1.Port = sts[0].toInt();
        m_underSts = true;
    }
    // The secure port a plain server just named holds until that connect is over (a certificate trusted on the
    // way is tried on the same port).
    if (m_stsPort > 0) {
        IdIRC1.UseTls = true;
        IdIRC1.Port = m_stsPort;
        m_underSts = true;
    }
    IdIRC1.TlsClientCertFile = QFile::encodeName(m_connection.tlsCert).toStdString();
    IdIRC1.TlsPinnedFingerprints.clear();
    const QString pin = openStore().value(pinKey(m_connection.host)).toString();
    if (!pin.isEmpty())
        IdIRC1.TlsPinnedFingerprints.insert(pin.toStdString());
    m_refusalDeclined = false;
    // With a certificate and no account password, the login is the certificate's.
    IdIRC1.SaslExternal = !m_connection.tlsCert.isEmpty() && m_connection.saslPassword.empty();
}

void TForm1::connectFailed(std::string_view engineText)
{
    m_connecting = false;
    m_stsPort = 0;
    // Called off by the user's disconnect: no error of the server's.
    const ConnectionWords& w = connectionWords();
    showIn(words().system, m_stayOffline ? cat({kHead, timeStamp(), kAlert, w.connectCancelled})
                                         : cat({kHead, timeStamp(), kAlert, w.connectFailed, oneLine(engineText)}));
}

// The system window first, so that the registration lines have a window to be echoed in.
bool TForm1::connectToServer()
{
    FindMemo(words().system);
    m_leaving.clear();
    prepareLink();
    m_connecting = true;
    try {
        IdIRC1.Connect();
    } catch (const EIdTlsRefused&) {
        m_connecting = false;
        // The refusal's line is in the system window already; the user decides about the certificate, and one
        // trusted now is tried again at once. A server that asked for TLS (a policy kept, or the move to its
        // secure port) must show a valid certificate: there the refusal is final and nobody is asked.
        const std::unique_ptr<TIdTlsRefusal> refusal = std::move(m_refusal);
        if (m_underSts)
            showIn(words().system, cat({kHead, timeStamp(), kAlert, connectionWords().certFinal}));
        else if (refusal && offerTrust(*refusal))
            return connectToServer();
        m_refusalDeclined = true;
        m_stsPort = 0;
        return false;
    } catch (const std::exception& e) {
        connectFailed(e.what());
        return false;
    } catch (...) {
        connectFailed("Unknown error");
        return false;
    }
    m_connecting = false;
    m_stsPort = 0;
    return IdIRC1.Connected();
}

// The connect refused the server's certificate: one red line with all that is known of it, kept for the question
// that follows once the connect has returned.
void TForm1::IdIRC1TlsRefused(TIdTCPClient* /*Sender*/, const TIdTlsRefusal& ARefusal)
{
    events::guarded([&] {
        const ConnectionWords& w = connectionWords();
        const tls::PeerCertificate& c = ARefusal.Certificate;
        showIn(words().system, cat({kHead, timeStamp(), kAlert, w.certRefused, text::fromQString(problemText(c)),
                                    w.certServer, ARefusal.Host, w.certIssuer, text::fromUtf8(c.issuer), w.certNames,
                                    text::fromQString(joinedNames(c)), ", SHA-256: ", c.fingerprint}));
        m_refusal = std::make_unique<TIdTlsRefusal>(ARefusal);
    });
}

bool TForm1::offerTrust(const TIdTlsRefusal& refusal)
{
    const tls::PeerCertificate& c = refusal.Certificate;
    const QString host = QString::fromStdString(refusal.Host);
    const QString question =
        QStringLiteral("Сертификат сервера %1 не принят: %2.\n\nИздатель: %3\nВыдан для: %4\nSHA-256: %5\n\n"
                       "Доверять этому сертификату для %1? Другой сертификат этого сервера снова будет отклонён.")
            .arg(host, problemText(c), QString::fromStdString(c.issuer), joinedNames(c),
                 QString::fromStdString(c.fingerprint));
    bool trusted = false;
    if (m_options.confirmTrust) {
        trusted = m_options.confirmTrust(question);
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("MORVA"), question, QMessageBox::NoButton,
                        isVisible() ? this : nullptr);
        QPushButton* trust = box.addButton(QStringLiteral("Доверять"), QMessageBox::AcceptRole);
        box.setDefaultButton(box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
        box.exec();
        trusted = box.clickedButton() == trust;
    }
    if (!trusted)
        return false;
    QSettings s = openStore();
    s.setValue(pinKey(refusal.Host), QString::fromStdString(c.fingerprint));
    s.sync();
    return true;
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
        case TIdIRCNote::SaslMissing: {
            std::string why = w.saslNotDone;
            if (AText == "no-credentials")
                why = w.saslNoCredentials;
            else if (AText == "no-cap")
                why = w.saslNoCap;
            else if (AText == "no-sasl")
                why = w.saslNotOffered;
            else if (AText == "refused")
                why = w.saslRefused;
            else if (AText.rfind("mechanisms ", 0) == 0)
                why = w.saslMechanisms + AText.substr(11);
            showIn(words().system, cat({kHead, timeStamp(), kAlert, w.saslMissing, why}));
            return;
        }
        case TIdIRCNote::BouncerError:
            showIn(words().system, cat({kHead, timeStamp(), kAlert, w.bouncerFailed, AText}));
            return;
        case TIdIRCNote::StsPolicy: applyStsPolicy(AText); return;
        case TIdIRCNote::Utf8Only:
            showIn(words().system, cat({kHead, timeStamp(), kReply, w.utf8Only,
                                        IdIRC1.Encoding == text::WireEncoding::Cp1251 ? w.utf8OnlyOverrides : ""}));
            return;
        case TIdIRCNote::LinkLost: break;
        }
        // The window's own notes are said now, whatever line (and its server time) was being handled.
        showOwnNote(words().system, cat({kHead, localTimeStamp(), kAlert, w.linkLost, oneLine(AText)}));
        // The members listed are no longer known to be there; the windows themselves stay for the reconnect.
        markWindowsOffline(false);
        rememberChannelKeys();
        m_rejoinDue = true;
        if (m_reconnectDelay == 0)
            m_reconnectDelay = reconnectFirstDelay;
        scheduleReconnect();
    });
}

void TForm1::rememberChannelKeys()
{
    // A try that connected and was dropped before registering knows no channels: what the last session knew stays.
    for (int i = 0; i < IdIRC1.Channels().Count(); ++i) {
        const TIdIRCChannel* c = IdIRC1.Channels().Items(i);
        auto known = std::find_if(m_rejoinKeys.begin(), m_rejoinKeys.end(),
                                  [&](const auto& k) { return text::sameText(k.first, c->Name()); });
        if (known != m_rejoinKeys.end())
            known->second = c->Key();
        else
            m_rejoinKeys.emplace_back(c->Name(), c->Key());
    }
}

void TForm1::markWindowsOffline(bool say)
{
    const std::string line = say ? cat({kHead, localTimeStamp(), kAlert, connectionWords().disconnected}) : "";
    for (int page = 0; page < sPageControl1->count(); ++page) {
        const int view = viewOfPage(page);
        if (NickList* list = page > 0 && view >= 0 ? userListAt(view + 2) : nullptr)
            list->Clear();
        const std::string name = windowNameOfPage(page);
        if (!line.empty() && !name.empty())
            showOwnNote(name, line);
    }
    startTimer1();
}

// The next try after a loss, unless the user turned reconnecting off or the server threw the user out; when none
// follows, the system window says why.
void TForm1::scheduleReconnect()
{
    if (m_closed || m_stayOffline || IdIRC1.Connected())
        return;
    const ConnectionWords& w = connectionWords();
    if (!m_connection.reconnect || IdIRC1.KilledOrBanned()) {
        const std::string why = IdIRC1.KilledOrBanned() ? IdIRC1.KillReason() : w.reconnectOff;
        showOwnNote(words().system, cat({kHead, localTimeStamp(), kAlert, w.noReconnect, why}));
        return;
    }
    if (m_reconnectDelay <= 0)
        m_reconnectDelay = reconnectFirstDelay;
    showOwnNote(words().system,
                cat({kHead, localTimeStamp(), kAlert, w.reconnectIn, text::toString(m_reconnectDelay), w.seconds}));
    m_reconnectTimer.start(m_reconnectDelay * 1000);
}

void TForm1::cancelReconnect()
{
    m_reconnectTimer.stop();
    m_reconnectDelay = 0;
}

void TForm1::reconnectTimeout()
{
    if (m_closed || m_connecting || m_stayOffline || IdIRC1.Connected())
        return;
    // Each failed try waits twice as long as the one before, up to the longest wait.
    m_reconnectDelay = std::min(m_reconnectDelay * 2, reconnectMaxDelay);
    m_rejoinDue = true;
    // A certificate the user just declined is not offered again by a timer.
    if (!connectToServer() && !m_refusalDeclined)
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
        const std::string name = windowNameOfPage(page);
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
    // The keys stay: a try dropped before its joins were answered leaves them to the next one.
}

// :server <400-599> <me> [<param>...] :<text>, the server refusing what the user asked for. Shown in the window in
// view (the system window before any tab exists), as the server wrote it, less the own nick.
void TForm1::rawErrorReply(const RawLine& l, int code)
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
    // :server 471-475 <me> <channel> :Cannot join channel (+l, +i, +b, +k): the window the join opened is still
    // empty and goes; the reason is shown where the user looks next.
    if (code >= 471 && code <= 475) {
        const std::string channel = text::upper(std::string(events::beforeOrEmpty(rest, ' ')));
        const int view = m_registry.IndexOf(channel, WindowRegistry::Kind::View);
        const TIRCMemo* memo = memoAt(view);
        const NickList* list = userListAt(view + 2);
        if (memo && memo->lineCount() == 0 && (!list || list->Count() == 0))
            DeleteTabs(channel);
    }
    std::string window = activeWindowName();
    if (window.empty())
        window = words().system;
    showIn(window, cat({kHead, timeStamp(), kReply, text}));
}

} // namespace morva
