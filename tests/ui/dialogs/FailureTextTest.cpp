// The engine's failure messages as the user reads them: every message the engine makes in Russian, a server's own
// words untouched.
#include "ui/dialogs/FailureText.h"

#include "engine/IdExceptions.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

struct FailureCase
{
    const char* name;
    std::string engine;
    const char* user;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailureTextTable : public ::testing::TestWithParam<FailureCase>
{};

// clang-format off
const FailureCase kFailures[] = {
    {"NotConnected",      EIdNotConnected().what(),          "Нет подключения к серверу"},
    {"ClosedGracefully",  EIdConnClosedGracefully().what(),  "Сервер закрыл соединение"},
    {"ConnectTimeout",    EIdConnectTimeout().what(),        "Сервер не ответил на подключение вовремя"},
    {"ReadTimeout",       EIdReadTimeout().what(),           "Сервер не отвечает"},
    {"LineTooLong",       EIdReadLnMaxLineLengthExceeded().what(), "Сервер прислал слишком длинную строку"},
    {"TlsRefused",        EIdTlsRefused().what(),            "Сертификат сервера не принят"},
    {"Refused",           "Socket Error # 10061\r\nConnection refused.",
                          "сервер отказал в соединении (ошибка сокета 10061)"},
    {"Reset",             "Socket Error # 10054\r\nConnection reset by peer.",
                          "сервер сбросил соединение (ошибка сокета 10054)"},
    {"HostNotFound",      "Socket Error # 11001\r\nHost not found.",
                          "сервер с таким именем не найден (ошибка сокета 11001)"},
    {"RareSocketError",   "Socket Error # 10040\r\nMessage too long.", "сетевая ошибка (ошибка сокета 10040)"},
    {"PingTimeout",       "Ping timeout: 300 seconds",       "Сервер не отвечает: нет ответа на PING за 300 с"},
    {"RegistrationTimeout", "Registration timeout: 60 seconds", "Сервер не завершил регистрацию за 60 с"},
    // A prefix of the TLS layer, and the socket error after it.
    {"TlsSocketError",    "TLS handshake failed: Socket Error # 10054\r\nConnection reset by peer.",
                          "Не удалось установить защищённое соединение: сервер сбросил соединение (ошибка сокета 10054)"},
    {"TlsPeerClosed",     "TLS handshake failed: the server closed the connection.",
                          "Не удалось установить защищённое соединение: сервер закрыл соединение"},
    // The library's own detail stays as it came.
    {"TlsLibraryDetail",  "TLS handshake failed: error:0A00010B:SSL routines::wrong version number",
                          "Не удалось установить защищённое соединение: error:0A00010B:SSL routines::wrong version number"},
    // Words the engine did not make: a server's reason, a text that only begins like ours.
    {"ServerReason",      "Closing Link: me[127.0.0.1] (Bye)", "Closing Link: me[127.0.0.1] (Bye)"},
    {"NotQuiteOurs",      "Not Connected yet",               "Not Connected yet"},
    {"PingTimeoutOfServer", "Ping timeout: 120 seconds ago", "Ping timeout: 120 seconds ago"},
    {"Empty",             "",                                ""},
};
// clang-format on

TEST_P(FailureTextTable, SaysItInTheUsersWords)
{
    EXPECT_EQ(failureText(GetParam().engine), GetParam().user);
}

INSTANTIATE_TEST_SUITE_P(Engine, FailureTextTable, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailureText, ReadsAnExceptionsMessage)
{
    EXPECT_EQ(failureText(EIdNotConnected()), "Нет подключения к серверу");
}

} // namespace
} // namespace morva
