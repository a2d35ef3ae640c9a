// The engine's failure messages in the interface's words.
#include "ui/dialogs/FailureText.h"

#include "engine/IdSocket.h"
#include "text/TextUtil.h"

#include <string>

namespace morva {
namespace {

// What a socket error number means to the user.
const char* socketProblem(int code)
{
    using namespace net;
    switch (code) {
    case WSAECONNREFUSED: return "сервер отказал в соединении";
    case WSAETIMEDOUT: return "сервер не ответил вовремя";
    case WSAECONNRESET: return "сервер сбросил соединение";
    case WSAECONNABORTED: return "соединение прервано";
    case WSAENETRESET: return "сеть сбросила соединение";
    case WSAENETDOWN: return "сеть недоступна";
    case WSAENETUNREACH: return "сеть недостижима";
    case WSAEHOSTDOWN: return "сервер не работает";
    case WSAEHOSTUNREACH: return "нет пути к серверу";
    case WSAHOST_NOT_FOUND: return "сервер с таким именем не найден";
    case WSATRY_AGAIN: return "имя сервера пока не удалось найти (проверьте DNS)";
    case WSANO_RECOVERY: return "ошибка службы имён (DNS)";
    case WSANO_DATA: return "у имени сервера нет адреса (проверьте DNS)";
    case WSAEADDRINUSE: return "адрес уже занят";
    case WSAEADDRNOTAVAIL: return "адрес недоступен";
    case WSAENOTCONN: return "нет соединения";
    case WSAESHUTDOWN: return "соединение уже закрыто";
    case WSAEACCES: return "доступ запрещён";
    case WSAEMFILE: return "слишком много открытых файлов";
    case WSAENOBUFS: return "не хватает памяти для сокета";
    case WSAEINTR: return "операция прервана";
    default: return "сетевая ошибка";
    }
}

// "Socket Error # <n>\r\n<description>": the meaning and the number.
bool socketError(std::string_view s, std::string& out)
{
    constexpr std::string_view head = "Socket Error # ";
    if (s.substr(0, head.size()) != head)
        return false;
    s.remove_prefix(head.size());
    const std::size_t end = s.find_first_not_of("0123456789");
    const auto code = text::toInt(s.substr(0, end));
    if (!code)
        return false;
    out = std::string(socketProblem(*code)) + " (ошибка сокета " + std::to_string(*code) + ")";
    return true;
}

// The engine's whole messages.
struct Whole
{
    std::string_view engine;
    std::string_view user;
};
// clang-format off
constexpr Whole kWhole[] = {
    {"Not Connected",                                 "Нет подключения к серверу"},
    {"Connection Closed Gracefully.",                 "Сервер закрыл соединение"},
    {"Connect timed out.",                            "Сервер не ответил на подключение вовремя"},
    {"Already connected.",                            "Подключение уже установлено"},
    {"Max line length exceeded.",                     "Сервер прислал слишком длинную строку"},
    {"Read Timeout",                                  "Сервер не отвечает"},
    {"IRC Connect Failed",                            "Не удалось подключиться к серверу"},
    {"Unknown error",                                 "Неизвестная ошибка"},
    {"TLS handshake failed.",                         "Не удалось установить защищённое соединение"},
    {"TLS handshake timed out.",                      "Сервер не завершил установку защищённого соединения вовремя"},
    {"TLS is not available.",                         "Защищённые соединения (TLS) недоступны"},
    {"The server's certificate was not accepted.",    "Сертификат сервера не принят"},
    {"the server closed the connection.",             "сервер закрыл соединение"},
    {"the server closed the connection",              "сервер закрыл соединение"},
    {"the session is closed",                         "сеанс закрыт"},
    {"damaged record",                                "повреждённые данные"},
};
// The engine's messages that lead a detail of their own; the detail is read in turn.
constexpr Whole kLeading[] = {
    {"TLS handshake failed: ",                        "Не удалось установить защищённое соединение: "},
    {"TLS stream failed: ",                           "Ошибка защищённого соединения: "},
    {"TLS write failed: ",                            "Ошибка отправки по защищённому соединению: "},
    {"CA file not loaded: ",                          "Файл доверенных сертификатов не загружен: "},
    {"Client certificate not loaded: ",               "Сертификат клиента не загружен: "},
};
// The liveness checks: "<head><n> seconds".
constexpr Whole kTimeouts[] = {
    {"Ping timeout: ",                                "Сервер не отвечает: нет ответа на PING за "},
    {"Registration timeout: ",                        "Сервер не завершил регистрацию за "},
};
// clang-format on

} // namespace

std::string failureText(std::string_view s)
{
    for (const Whole& w : kWhole)
        if (s == w.engine)
            return std::string(w.user);
    std::string out;
    if (socketError(s, out))
        return out;
    for (const Whole& w : kLeading)
        if (s.substr(0, w.engine.size()) == w.engine)
            return std::string(w.user) + failureText(s.substr(w.engine.size()));
    // "Ping timeout: <n> seconds" and "Registration timeout: <n> seconds", the link's liveness checks.
    constexpr std::string_view seconds = " seconds";
    for (const Whole& w : kTimeouts) {
        if (s.size() <= w.engine.size() + seconds.size() || s.substr(0, w.engine.size()) != w.engine ||
            s.substr(s.size() - seconds.size()) != seconds)
            continue;
        const std::string_view n = s.substr(w.engine.size(), s.size() - w.engine.size() - seconds.size());
        if (text::toInt(n))
            return std::string(w.user) + std::string(n) + " с";
    }
    return std::string(s);
}

std::string failureText(const std::exception& e)
{
    return failureText(std::string_view(e.what()));
}

} // namespace morva
