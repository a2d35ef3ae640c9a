// The numeric server replies as the main window shows them: the welcome block, whois, the administrative lines,
// the channel list rows and the replies meant for the channel settings dialog; and the numerics that show nothing.
#include "TrafficFixture.h"
#include "ui/dialogs/ChannelListModel.h"
#include "ui/dialogs/TForm9.h"

#include <ctime>
#include <memory>

namespace morva::test {
namespace {

using Strings = std::vector<std::string>;

// The echo of the registration, the system window's first lines.
const Strings kRegistration = {"^C04<ts>^C ^C12-> CAP LS 302", "^C04<ts>^C ^C12-> NICK me",
                               "^C04<ts>^C ^C12-> USER ident 127.0.0.1 127.0.0.1 :Real Name"};

Strings withRegistration(Strings lines)
{
    Strings all = kRegistration;
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

class ServerReplies : public TrafficFixture
{
protected:
    void openWindows()
    {
        for (const char* name : {"#CHAN", "bob"})
            form->FindMemo(text::fromUtf8(name));
    }
    // Every window holds what it held before the lines came: the system window only the registration.
    void expectNothingShown()
    {
        EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "bob"}));
        expectWindow(kSystem, kRegistration);
        EXPECT_TRUE(shown("#CHAN").empty()) << dump("#CHAN");
        EXPECT_TRUE(shown("bob").empty()) << dump("bob");
    }
};

// --- lines shown ------------------------------------------------------------------------------------------------

struct ReplyCase
{
    const char* name;
    const char* active; // the window in view
    Strings lines;      // what the server sends
    const char* window; // where the lines go
    Strings shows;      // the coded lines they show there (after the registration, in the system window)
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The dates of the replies are shown in local time; the table reads them in UTC.
class ReplyTable : public ServerReplies, public ::testing::WithParamInterface<ReplyCase>
{
protected:
    void SetUp() override
    {
        m_zone = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "UTC");
        tzset();
        ServerReplies::SetUp();
    }
    void TearDown() override
    {
        ServerReplies::TearDown();
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray m_zone;
    bool m_hadZone = false;
};

// clang-format off
const ReplyCase kReplies[] = {
    {"Welcome", "#CHAN",
     {":srv 001 me :Welcome to the Test IRC Network me!ident@127.0.0.1",
      ":srv 002 me :Your host is srv, running version ngircd-26",
      ":srv 003 me :This server has been started Mon Dec 01 2026 at 10:00:00 (UTC)",
      ":srv 004 me srv ngircd-26 abBcCioqrRswx abehiIklmMnoOPqQrRstvVz",
      ":srv 005 me NETWORK=Test CHANTYPES=# CHANLIMIT=#:10 :are supported on this server",
      ":srv 006 me :six", ":srv 007 me :seven", ":srv 008 me :eight"},
     "Система",
     {"^C04<ts>^C ^C2Welcome to the Test IRC Network me!ident@127.0.0.1",
      "^C04<ts>^C ^C2Your host is srv, running version ngircd-26",
      "^C04<ts>^C ^C2This server has been started Mon Dec 01 2026 at 10:00:00 (UTC)",
      // The server's description and what it supports, as readable lines.
      "^C04<ts>^C ^C2Сервер srv, версия ngircd-26, режимы пользователей: abBcCioqrRswx, режимы каналов: abehiIklmMnoOPqQrRstvVz",
      "^C04<ts>^C ^C2Сервер поддерживает: NETWORK=Test CHANTYPES=# CHANLIMIT=#:10",
      "^C04<ts>^C ^C2six", "^C04<ts>^C ^C2seven", "^C04<ts>^C ^C2eight"}},
    {"WelcomeCyrillic", "#CHAN", {":srv 001 me :Добро пожаловать в сеть"}, "Система",
     {"^C04<ts>^C ^C2Добро пожаловать в сеть"}},
    {"WhoisInTheWindowInView", "#CHAN",
     {":srv 311 me bob ~b host.example * :Bob Real: Name",
      ":srv 319 me bob :@#chan +#другой",
      ":srv 312 me bob irc.example.net :Test server",
      ":srv 313 me bob :is an IRC operator",
      ":srv 317 me bob 42 1700000000 :seconds idle, signon time",
      ":srv 318 me bob :End of WHOIS list"},
     "#CHAN",
     {"^C04<ts>^C ^C2^Bbob^B является bob!~b@host.example",
      "^C04<ts>^C ^C2^Bbob^B реальное имя: Bob Real: Name",
      "^C04<ts>^C ^C2^Bbob^B каналы: @#chan +#другой",
      "^C04<ts>^C ^C2^Bbob^B сервер: irc.example.net",
      "^C04<ts>^C ^C2^Bbob^B — оператор IRC",
      // The idle time in words, the sign-on time as a date (the table runs in UTC).
      "^C04<ts>^C ^C2^Bbob^B время простоя: 42 секунды, в сети с 14.11.2023 22:13:20",
      "^C04<ts>^C ^C2Конец сведений о ^Bbob^B"}},
    {"WhoisDetails", "#CHAN",
     {":srv 330 me bob bobacct :is logged in as",
      ":srv 338 me bob 203.0.113.5 :actually using host",
      ":srv 338 me bob ~b@host.example 203.0.113.5 :Actually using host",
      ":srv 671 me bob :is using a secure connection",
      ":srv 276 me bob :has client certificate fingerprint 0a1b2c3d",
      ":srv 314 me bob ~b old.example * :Bob Was"},
     "#CHAN",
     {"^C04<ts>^C ^C2^Bbob^B учётная запись: bobacct",
      "^C04<ts>^C ^C2^Bbob^B настоящий адрес: 203.0.113.5",
      "^C04<ts>^C ^C2^Bbob^B настоящий адрес: ~b@host.example 203.0.113.5",
      "^C04<ts>^C ^C2^Bbob^B использует защищённое соединение",
      "^C04<ts>^C ^C2^Bbob^B отпечаток сертификата: 0a1b2c3d",
      "^C04<ts>^C ^C2^Bbob^B был bob!~b@old.example, реальное имя: Bob Was"}},
    // The Russian number forms, and the parts that are zero left out.
    {"IdleInWords", "#CHAN",
     {":srv 317 me bob 0 :seconds idle", ":srv 317 me bob 1 :seconds idle", ":srv 317 me bob 11 :seconds idle",
      ":srv 317 me bob 21 :seconds idle", ":srv 317 me bob 3723 :seconds idle",
      ":srv 317 me bob 90061 :seconds idle", ":srv 317 me bob 432300 :seconds idle",
      ":srv 317 me bob soon :seconds idle"},
     "#CHAN",
     {"^C04<ts>^C ^C2^Bbob^B время простоя: 0 секунд",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 1 секунда",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 11 секунд",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 21 секунда",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 1 час 2 минуты 3 секунды",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 1 день 1 час 1 минута 1 секунда",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 5 дней 5 минут",
      "^C04<ts>^C ^C2^Bbob^B время простоя: soon"}},
    {"AwayReplies", "bob",
     {":srv 301 me bob :Ушёл: скоро буду", ":srv 306 me :You have been marked as being away",
      ":srv 305 me :You are no longer marked as being away"},
     "bob",
     {"^C04<ts>^C ^C2^Bbob^B отсутствует: Ушёл: скоро буду",
      "^C04<ts>^C ^C2Вы отмечены как отсутствующий",
      "^C04<ts>^C ^C2Вы больше не отмечены как отсутствующий"}},
    {"Invitations", "#CHAN",
     {":srv 341 me bob #secret", ":srv 341 me bob :#secret", ":bob!b@h INVITE me :#тайный", ":bob!b@h INVITE ME #x"},
     "#CHAN",
     {"^C04<ts>^C ^C2^Bbob^B приглашён на канал #secret",
      "^C04<ts>^C ^C2^Bbob^B приглашён на канал #secret",
      "^C04<ts>^C ^C03^Bbob^B приглашает вас на канал #тайный",
      "^C04<ts>^C ^C03^Bbob^B приглашает вас на канал #x"}},
    // Where the server tells of the invitations of others: in the channel's window.
    {"InvitationOfAnother", "Система", {":bob!b@h INVITE alice #chan", ":bob!b@h INVITE alice #closed"}, "#CHAN",
     {"^C04<ts>^C ^C03^Bbob^B пригласил alice на канал #chan"}},
    {"TopicReplies", "Система",
     {":srv 331 me #chan :No topic is set", ":srv 332 me #chan :Тема: дня",
      ":srv 333 me #chan op!o@host.example 1700000000", ":srv 333 me #chan server.example :1700000000"},
     "#CHAN",
     {"^C04<ts>^C ^C3Тема канала не установлена^C", "^C04<ts>^C ^C3Тема канала: Тема: дня^C",
      "^C04<ts>^C ^C3Тему установил op 14.11.2023 22:13:20^C",
      "^C04<ts>^C ^C3Тему установил server.example 14.11.2023 22:13:20^C"}},
    {"WhoisNotInTheUsersWindow", "Система", {":srv 312 me bob irc.example.net :Test server"}, "Система",
     {"^C04<ts>^C ^C2^Bbob^B сервер: irc.example.net"}},
    // A last word with no blank after it is empty, missing words too.
    {"WhoisCutShort", "#CHAN",
     {":srv 312 me bob irc.example.net", ":srv 317 me bob 42", ":srv 311 me bob ~b", ":srv 319 me bob"},
     "#CHAN",
     {"^C04<ts>^C ^C2^Bbob^B сервер: ",
      "^C04<ts>^C ^C2^Bbob^B время простоя: 42 секунды",
      "^C04<ts>^C ^C2^Bbob^B является bob!@",
      "^C04<ts>^C ^C2^Bbob^B реальное имя: me bob ~b",
      "^C04<ts>^C ^C2^B^B каналы: me bob"}},
    {"MessageOfTheDay", "#CHAN",
     {":srv 375 me :- srv Message of the day -", ":srv 372 me :- Добро пожаловать: 10:00", ":srv 376 me :End of MOTD command"},
     "Система",
     {"^C04<ts>^C ^C2- srv Message of the day -", "^C04<ts>^C ^C2- Добро пожаловать: 10:00",
      "^C04<ts>^C ^C2End of MOTD command"}},
    {"NoMessageOfTheDay", "#CHAN", {":srv 422 me :MOTD File is missing"}, "Система",
     {"^C04<ts>^C ^C2MOTD File is missing"}},
    {"UserCounts", "#CHAN",
     {":srv 251 me :There are 2 users and 0 services on 1 servers", ":srv 252 me 1 :operator(s) online",
      ":srv 253 me 2 :unknown connection(s)", ":srv 254 me 3 :channels formed",
      ":srv 255 me :I have 2 clients and 0 servers", ":srv 265 me 2 5 :Current local users: 2, Max: 5",
      ":srv 266 me :Current global users: 2, Max: 5", ":srv 265 me 2 5"},
     "Система",
     {"^C04<ts>^C ^C2There are 2 users and 0 services on 1 servers", "^C04<ts>^C ^C021 operator(s) online",
      "^C04<ts>^C ^C022 unknown connection(s)", "^C04<ts>^C ^C023 channels formed",
      "^C04<ts>^C ^C2I have 2 clients and 0 servers", "^C04<ts>^C ^C12-> JOIN #Dawnhall",
      "^C04<ts>^C ^C2Current local users: 2, Max: 5",
      "^C04<ts>^C ^C2Current global users: 2, Max: 5", "^C04<ts>^C ^C022 5"}},
    {"AdministrativeLines", "#CHAN",
     {":srv 256 me srv :Administrative info", ":srv 257 me :Москва", ":srv 258 me :Room 1", ":srv 259 me :a@b"},
     "Система",
     {"^C04<ts>^C ^C2srv :Administrative info", "^C04<ts>^C ^C2:Москва", "^C04<ts>^C ^C2:Room 1"}},
};
// clang-format on

TEST_P(ReplyTable, ShowsTheLinesThere)
{
    const ReplyCase& c = GetParam();
    openWindows();
    activate(c.active);
    for (const std::string& line : c.lines)
        in(line);
    const bool system = std::string(c.window) == kSystem;
    expectWindow(c.window, system ? withRegistration(c.shows) : c.shows);
    // Nothing anywhere else, no window opened.
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "bob"}));
    if (!system)
        expectWindow(kSystem, kRegistration);
    for (const char* other : {"#CHAN", "bob"})
        if (std::string(other) != c.window) {
            EXPECT_TRUE(shown(other).empty()) << other << ":\n" << dump(other);
        }
}

INSTANTIATE_TEST_SUITE_P(Numerics, ReplyTable, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

// --- nothing shown ----------------------------------------------------------------------------------------------

TEST_F(ServerReplies, EndsOfListsShowNothing)
{
    openWindows();
    activate("#CHAN");
    for (const char* line : {
             ":srv 366 me #chan :End of NAMES list",
             ":srv 368 me #chan :End of channel ban list",
             ":srv 323 me :End of LIST",
             ":srv 324 me #chan +nt",
             ":srv 367 me #chan *!*@bad",
             ":srv 999 me :unknown numeric",
         })
        in(line);
    expectNothingShown();
}

// What the server refused the user is shown where the user looks, in the colour of server replies, with the
// server's own words less the own nick; before any window is in view, in the system window.
TEST_F(ServerReplies, ErrorRepliesShowWhereTheUserLooks)
{
    openWindows();
    activate("#CHAN");
    for (const char* line : {
             ":srv 433 me bob :Nickname already in use",
             ":srv 401 me nobody :No such nick or channel name",
             ":srv 403 me #none :No such channel",
             ":srv 482 me #chan :You are not channel operator",
             ":srv 421 me FOO :Unknown command",
             ":srv 451 * :You have not registered",
             ":srv 474 me #banned :Cannot join channel (+b)",
         })
        in(line);
    expectWindow("#CHAN", {"^C04<ts>^C ^C2bob Nickname already in use",
                           "^C04<ts>^C ^C2nobody No such nick or channel name", "^C04<ts>^C ^C2#none No such channel",
                           "^C04<ts>^C ^C2#chan You are not channel operator", "^C04<ts>^C ^C2FOO Unknown command",
                           "^C04<ts>^C ^C2You have not registered", "^C04<ts>^C ^C2#banned Cannot join channel (+b)"});
    // Still registering: the refused nick is also retried.
    expectWindow(kSystem, withRegistration({"^C04<ts>^C ^C12-> NICK me_"}));
    EXPECT_TRUE(shown("bob").empty()) << dump("bob");
}

// A bouncer that will not bind the link to the network asked for says so in a line of its own; the window shows its
// reason and code in the system window, in the colour of the program's own words about the connection.
TEST_F(ServerReplies, BouncerRefusalIsShownInTheSystemWindow)
{
    openWindows();
    activate("#CHAN");
    in(":bnc FAIL BOUNCER INVALID_NETID BIND 42 :Network not found");
    expectWindow(kSystem,
                 withRegistration({"^C04<ts>^C ^C04Баунсер отказал: Network not found (INVALID_NETID BIND 42)"}));
    EXPECT_TRUE(shown("#CHAN").empty()) << dump("#CHAN");
}

TEST_F(ServerReplies, LastUserCountIsShownAndJoinsTheAutoJoinChannel)
{
    openWindows();
    in(":srv 255 me :I have 1 users, 0 services and 0 servers");
    ASSERT_TRUE(server.waitFor("JOIN #Dawnhall\r\n", pump()));
    expectWindow(kSystem, withRegistration({"^C04<ts>^C ^C2I have 1 users, 0 services and 0 servers",
                                            "^C04<ts>^C ^C12-> JOIN #Dawnhall"}));
    EXPECT_TRUE(shown("#CHAN").empty());
}

// The auto-join belongs to the registration: the user counts a /lusers brings later join nothing.
TEST_F(ServerReplies, LaterUserCountsJoinNothing)
{
    in(":srv 255 me :I have 1 users, 0 services and 0 servers");
    ASSERT_TRUE(server.waitFor("JOIN #Dawnhall\r\n", pump()));
    in(":srv 255 me :I have 2 users, 0 services and 0 servers");
    form->IdIRC1.WriteLine("MARKER");
    ASSERT_TRUE(server.waitFor("MARKER\r\n", pump()));
    const std::string sent = server.received();
    EXPECT_EQ(sent.find("JOIN"), sent.rfind("JOIN")) << sent;
}

// --- the channel list -------------------------------------------------------------------------------------------

class ChannelListReplies : public ServerReplies
{
protected:
    void SetUp() override
    {
        ServerReplies::SetUp();
        list = std::make_unique<TForm9>(form->IdIRC1);
        form->Form9 = list.get();
    }
    void TearDown() override
    {
        form->Form9 = nullptr;
        list.reset();
        ServerReplies::TearDown();
    }
    Strings rows()
    {
        list->rows().flush();
        Strings out;
        for (int i = 0; i < list->rows().rowCount(); ++i) {
            const ChannelListModel::Row& r = list->rows().row(i);
            out.push_back(std::string(r.channel + "|" + r.users + "|" + r.topic));
        }
        return out;
    }
    std::unique_ptr<TForm9> list;
};

TEST_F(ChannelListReplies, ListStartClearsAndShowsRowsFollow)
{
    in(":srv 322 me #early 1 :before the start");
    EXPECT_FALSE(list->isVisible());
    in(":srv 321 me Channel :Users  Name");
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(rows().empty());
    in(":srv 322 me #chan 12 :[+nt] Тема: с двоеточием");
    in(":srv 322 me #Канал 3 :");
    in(":srv 322 me #cut 7");
    in(":srv 323 me :End of LIST");
    // A row without a topic colon takes the whole content as its topic; its count is the cut-off last word.
    EXPECT_EQ(rows(), (Strings{"#chan|12|[+nt] Тема: с двоеточием", "#Канал|3|", "#cut||me #cut 7"}));
    expectWindow(kSystem, kRegistration);
    // The next list starts afresh; rows also come while the window is closed.
    list->hide();
    in(":srv 322 me #hidden 2 :while hidden");
    EXPECT_EQ(rows().size(), 4u);
    in(":srv 321 me Channel :Users  Name");
    EXPECT_TRUE(rows().empty());
    in(":srv 322 me #again 5 :x");
    EXPECT_EQ(rows(), Strings{"#again|5|x"});
}

TEST_F(ChannelListReplies, WithoutTheListWindowNothingFails)
{
    form->Form9 = nullptr;
    in(":srv 321 me Channel :Users  Name");
    in(":srv 322 me #chan 12 :topic");
    EXPECT_TRUE(rows().empty());
    expectWindow(kSystem, kRegistration);
}

// --- the replies for the channel settings dialog ----------------------------------------------------------------

struct RecordingSettings : ChannelSettingsLink
{
    bool showing = true;
    Strings modes;
    Strings bans;
    bool isShowing() const override { return showing; }
    bool topicLoaded(const std::string&, const std::string&) override { return true; }
    bool modesLoaded(const std::string& channel, const std::string& m) override
    {
        modes.push_back(std::string(channel + " " + m));
        return true;
    }
    bool banLoaded(const std::string& channel, const std::string& mask) override
    {
        bans.push_back(std::string(channel + " " + mask));
        return true;
    }
};

class SettingsReplies : public ServerReplies
{
protected:
    void SetUp() override
    {
        ServerReplies::SetUp();
        form->setChannelSettings(&dialog);
    }
    void TearDown() override
    {
        form->setChannelSettings(nullptr);
        ServerReplies::TearDown();
    }
    RecordingSettings dialog;
};

struct ModeCase
{
    const char* name;
    const char* line;
    const char* modes;
};

class ModeReplyTable : public SettingsReplies, public ::testing::WithParamInterface<ModeCase>
{};

// clang-format off
const ModeCase kModes[] = {
    {"TwoLetters",        ":srv 324 me #chan +nt",                "#chan nt"},
    {"LonePlus",          ":srv 324 me #chan +",                  "#chan "},
    {"PlusWithBlanks",    ":srv 324 me #chan +  ",                "#chan "},
    {"KeyDropped",        ":srv 324 me #chan +ntk secret",        "#chan ntk"},
    // The parameters are no modes: a key spelled with mode letters ticks nothing.
    {"KeyAndLimitDropped", ":srv 324 me #chan +ntkl secret 10",   "#chan ntkl"},
    {"KeyOfModeLetters",  ":srv 324 me #chan +kl mstcr 5",        "#chan kl"},
    {"TrailingColon",     ":srv 324 me #chan :+sn",               "#chan sn"},
    {"NoModesAtAll",      ":srv 324 me #chan",                    "#chan "},
    {"CyrillicKey",       ":srv 324 me #канал +k ключ",           "#канал k"},
};
// clang-format on

TEST_P(ModeReplyTable, HandsTheLettersToTheShowingDialog)
{
    openWindows();
    in(GetParam().line);
    EXPECT_EQ(dialog.modes, Strings{GetParam().modes});
    expectNothingShown();
}

INSTANTIATE_TEST_SUITE_P(Reply324, ModeReplyTable, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsReplies, BanMasksWithAndWithoutSetter)
{
    openWindows();
    in(":srv 367 me #chan *!*@bad.example op!o@h 1700000000");
    in(":srv 367 me #chan *!*@плохой");
    in(":srv 367 me  #chan  nick!*@*  ");
    in(":srv 368 me #chan :End of channel ban list");
    EXPECT_EQ(dialog.bans, (Strings{"#chan *!*@bad.example", "#chan *!*@плохой", "#chan nick!*@*"}));
    expectNothingShown();
}

TEST_F(SettingsReplies, NotShowingDropsModesAndBans)
{
    joinWithNames("#chan", "me");
    dialog.showing = false;
    in(":srv 367 me #chan *!*@bad");
    in(":srv 324 me #chan +nt");
    EXPECT_TRUE(dialog.modes.empty());
    EXPECT_TRUE(dialog.bans.empty());
    // The mode event shows the reply in the channel's window instead.
    expectWindow("#CHAN", {"^C04<ts>^C ^C14me [ident@127.0.0.1] зашел на #chan^C", "^C04<ts> ^C15Режимы канала +nt^C"});
}

} // namespace
} // namespace morva::test
