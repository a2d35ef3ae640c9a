// The input line: what a submitted line sends to the server and shows, the formatting keys, and the not-connected
// and system-window answers.
#include "TrafficFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace morva::test {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kHint =
    "Сообщения пишутся в окне канала или привата; команды, начинающиеся с «/», работают и здесь";

// Sends what is typed as Enter would, through the key handler.
void submit(TForm1& form, std::string_view utf8)
{
    form.sEdit1->setText(text::toQString(coded(utf8)));
    int key = Qt::Key_Return;
    form.sEdit1KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(key, 0);
}

struct InputCase
{
    const char* name;
    const char* active; // the window in view
    const char* typed;
    Strings sent;       // the lines that reach the server, in order, coded
    const char* window; // the one window that shows a new line (besides the echo of sent lines), or null
    std::string shows;  // that line, coded
    Strings tabsAfter;  // empty: unchanged
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputTable : public TrafficFixture, public ::testing::WithParamInterface<InputCase>
{
protected:
    void beforeConnect() override
    {
        form->aliasList() = {"j~JOIN $",        "twice~PRIVMSG #chan :$ and $",
                             "w~WHOIS first $", "W~WHOIS last $",
                             "part~QUIT alias", "me~QUIT alias",
                             "msg~QUIT alias",  std::string("ж~JOIN #ж$"),
                             "~QUIT nameless"};
    }
};

const Strings kTabs = {"Система", "#CHAN", "alice"};

std::string msg(const char* text)
{
    return std::string("^C04<ts> ^C14^B<^C9me^C14>^B^C1 ") + text;
}
std::string act(const char* text)
{
    return std::string("^C04<ts>^C ^C13me ") + text;
}

// clang-format off
const InputCase kInputs[] = {
    {"PlainText",         "#CHAN",   "hello there",       {"PRIVMSG #CHAN :hello there"},      "#CHAN",   msg("hello there"), {}},
    {"Blanks",            "#CHAN",   "   ",               {"PRIVMSG #CHAN :   "},              "#CHAN",   msg("   "), {}},
    {"Cyrillic",          "#CHAN",   "привет, мир",       {"PRIVMSG #CHAN :привет, мир"},      "#CHAN",   msg("привет, мир"), {}},
    {"FormattingCodes",   "#CHAN",   "^Bbold^B ^C4red",   {"PRIVMSG #CHAN :^Bbold^B ^C4red"},  "#CHAN",   msg("^Bbold^B ^C4red"), {}},
    {"PrivateWindow",     "alice",   "hi",                {"PRIVMSG alice :hi"},               "alice",   msg("hi"), {}},
    {"EmptyLine",         "#CHAN",   "",                  {},                                  nullptr,   "", {}},
    {"SystemWindowText",  "Система", "hello",             {},                                  "Система", std::string("^C04<ts>^C ") + kHint, {}},
    {"SystemWindowSlash", "Система", "/JOIN #new",        {"JOIN #new"},                       nullptr,   "", {}},
    {"Me",                "#CHAN",   "/me waves",         {"PRIVMSG #CHAN :^AACTION waves^A"}, "#CHAN",   act("waves"), {}},
    {"MeCapitals",        "#CHAN",   "/ME waves  twice ", {"PRIVMSG #CHAN :^AACTION waves  twice ^A"}, "#CHAN", act("waves  twice "), {}},
    // "/me" with nothing to do sends nothing: the word itself is no action.
    {"MeAlone",           "#CHAN",   "/me",               {},                                  "#CHAN",   "^C04<ts>^C Укажите действие: /me текст", {}},
    {"MeBlanks",          "#CHAN",   "/me   ",            {},                                  "#CHAN",   "^C04<ts>^C Укажите действие: /me текст", {}},
    {"MeInPrivate",       "alice",   "/me nods",          {"PRIVMSG alice :^AACTION nods^A"},  "alice",   act("nods"), {}},
    {"MeInSystemWindow",  "Система", "/me waves",         {},                                  "Система", std::string("^C04<ts>^C ") + kHint, {}},
    {"MsgNewWindow",      "#CHAN",   "/msg bob hi there", {"PRIVMSG bob :hi there"},           "BOB",     msg("hi there"), {"Система", "#CHAN", "alice", "BOB"}},
    {"MsgMixedCase",      "#CHAN",   "/MsG bob x",        {"PRIVMSG bob :x"},                  "BOB",     msg("x"), {"Система", "#CHAN", "alice", "BOB"}},
    {"MsgOpenWindow",     "#CHAN",   "/msg ALICE hey",    {"PRIVMSG ALICE :hey"},              "alice",   msg("hey"), {}},
    {"MsgCyrillicNick",   "#CHAN",   "/msg вася привет",  {"PRIVMSG вася :привет"},            "ВАСЯ",    msg("привет"), {"Система", "#CHAN", "alice", "ВАСЯ"}},
    {"MsgWithoutText",    "#CHAN",   "/msg bob",          {},                                  nullptr,   "", {}},
    {"MsgAlone",          "#CHAN",   "/msg",              {},                                  nullptr,   "", {}},
    {"MsgWithoutTarget",  "#CHAN",   "/msg  bob hi",      {},                                  nullptr,   "", {}},
    {"Part",              "#CHAN",   "/part #chan",       {"PART #chan"},                      nullptr,   "", {"Система", "alice"}},
    {"PartCapitals",      "alice",   "/PART #Chan",       {"PART #Chan"},                      nullptr,   "", {"Система", "alice"}},
    {"PartReason",        "#CHAN",   "/part #chan пока, всем", {"PART #chan :пока, всем"},       nullptr,   "", {"Система", "alice"}},
    // Without a channel named, the words are the reason and the channel is the one in view.
    {"PartInViewReason",  "#CHAN",   "/Part see you",     {"PART #CHAN :see you"},             nullptr,   "", {"Система", "alice"}},
    {"PartAlone",         "#CHAN",   "/part",             {"PART #CHAN"},                      nullptr,   "", {"Система", "alice"}},
    {"PartAloneBlank",    "#CHAN",   "/part ",            {"PART #CHAN"},                      nullptr,   "", {"Система", "alice"}},
    {"PartInPrivate",     "alice",   "/part",             {},                                  "alice",   "^C04<ts>^C Укажите канал: /part #канал [причина]", {}},
    {"PartNoWindow",      "alice",   "/part #gone bye",   {"PART #gone :bye"},                 nullptr,   "", {}},
    {"RawCapitals",       "#CHAN",   "/JOIN #new",        {"JOIN #new"},                       nullptr,   "", {}},
    {"JoinSmall",         "#CHAN",   "/join #new",        {"JOIN #new"},                       nullptr,   "", {}},
    {"JoinKey",           "#CHAN",   "/join #new  secret ", {"JOIN #new secret"},              nullptr,   "", {}},
    {"JoinAddsMark",      "#CHAN",   "/join new",         {"JOIN #new"},                       nullptr,   "", {}},
    {"JoinAlone",         "#CHAN",   "/join",             {},                                  "#CHAN",   "^C04<ts>^C Укажите канал: /join #канал [ключ]", {}},
    {"Query",             "#CHAN",   "/query bob",        {},                                  nullptr,   "", {"Система", "#CHAN", "alice", "BOB"}},
    {"QueryText",         "#CHAN",   "/query bob hi there", {"PRIVMSG bob :hi there"},         "BOB",     msg("hi there"), {"Система", "#CHAN", "alice", "BOB"}},
    {"QueryOpenWindow",   "#CHAN",   "/query Alice yo",   {"PRIVMSG Alice :yo"},               "alice",   msg("yo"), {}},
    {"QueryAlone",        "#CHAN",   "/query",            {},                                  "#CHAN",   "^C04<ts>^C Укажите ник: /query ник [текст]", {}},
    {"Nick",              "#CHAN",   "/nick новый",       {"NICK новый"},                      nullptr,   "", {}},
    {"NickAlone",         "#CHAN",   "/nick ",            {},                                  "#CHAN",   "^C04<ts>^C Укажите новый ник: /nick ник", {}},
    {"Topic",             "#CHAN",   "/topic new: topic", {"TOPIC #CHAN :new: topic"},         nullptr,   "", {}},
    {"TopicAsk",          "#CHAN",   "/topic",            {"TOPIC #CHAN"},                     nullptr,   "", {}},
    {"TopicOther",        "alice",   "/topic #x hi all",  {"TOPIC #x :hi all"},                nullptr,   "", {}},
    {"TopicOtherAsk",     "#CHAN",   "/TOPIC #x",         {"TOPIC #x"},                        nullptr,   "", {}},
    {"TopicInPrivate",    "alice",   "/topic hi",         {},                                  "alice",   "^C04<ts>^C Укажите канал: /topic #канал [тема]", {}},
    {"Whois",             "#CHAN",   "/whois bob",        {"WHOIS bob"},                       nullptr,   "", {}},
    {"WhoisAlone",        "#CHAN",   "/whois",            {},                                  "#CHAN",   "^C04<ts>^C Укажите ник: /whois ник", {}},
    {"Away",              "#CHAN",   "/away gone fishing", {"AWAY :gone fishing"},             nullptr,   "", {}},
    {"Back",              "#CHAN",   "/away",             {"AWAY"},                            nullptr,   "", {}},
    {"Notice",            "#CHAN",   "/notice bob psst, hi", {"NOTICE bob :psst, hi"},         "#CHAN",   "^C04<ts>^C ^C4-> *bob* psst, hi", {}},
    {"NoticeNoText",      "#CHAN",   "/notice bob",       {},                                  "#CHAN",   "^C04<ts>^C Укажите адресата и текст: /notice ник|#канал текст", {}},
    {"Ctcp",              "#CHAN",   "/ctcp bob version", {"PRIVMSG bob :^AVERSION^A"},        "#CHAN",   "^C04<ts>^C ^C4-> [bob] VERSION", {}},
    {"CtcpArgs",          "alice",   "/ctcp bob PING 123 4", {"PRIVMSG bob :^APING 123 4^A"},  "alice",   "^C04<ts>^C ^C4-> [bob] PING 123 4", {}},
    {"CtcpNoCommand",     "#CHAN",   "/ctcp bob",         {},                                  "#CHAN",   "^C04<ts>^C Укажите ник и команду: /ctcp ник КОМАНДА [параметры]", {}},
    {"RawMixedKeepsAll",  "#CHAN",   "/Mode #chan +t  x", {"Mode #chan +t  x"},                nullptr,   "", {}},
    {"RawAlone",          "#CHAN",   "/LIST",             {"LIST"},                            nullptr,   "", {}},
    {"Alias",             "#CHAN",   "/j #x",             {"JOIN #x"},                         nullptr,   "", {}},
    {"AliasCapitals",     "#CHAN",   "/J #x",             {"JOIN #x"},                         nullptr,   "", {}},
    {"AliasTwoDollars",   "#CHAN",   "/twice a  b ",      {"PRIVMSG #chan :a  b  and a  b "},  nullptr,   "", {}},
    {"AliasLastWins",     "#CHAN",   "/w bob",            {"WHOIS last bob"},                  nullptr,   "", {}},
    {"AliasAlone",        "#CHAN",   "/j",                {"JOIN j"},                          nullptr,   "", {}},
    {"AliasCyrillicName", "#CHAN",   "/Ж чат",            {"JOIN #жчат"},                      nullptr,   "", {}},
    {"EmptyWordNoAlias",  "#CHAN",   "/ x",               {" x"},                              nullptr,   "", {}},
};
// clang-format on

TEST_P(InputTable, SendsAndShows)
{
    const InputCase& c = GetParam();
    for (const char* name : {"#CHAN", "alice"})
        form->FindMemo(text::fromUtf8(name));
    activate(c.active);
    const std::size_t before = server.received().size();

    submit(*form, c.typed);
    EXPECT_TRUE(form->sEdit1->text().isEmpty());

    // What the windows show, taken before the marker line goes out: the system window echoes every sent line.
    Strings system = {"^C04<ts>^C ^C12-> CAP LS 302", "^C04<ts>^C ^C12-> NICK me",
                      "^C04<ts>^C ^C12-> USER ident 127.0.0.1 127.0.0.1 :Real Name"};
    for (const std::string& line : c.sent)
        system.push_back("^C04<ts>^C ^C12-> " + line);
    const bool toSystem = c.window && std::string(c.window) == kSystem;
    if (toSystem)
        system.push_back(c.shows);
    expectWindow(kSystem, system);
    const Strings& tabsAfter = c.tabsAfter.empty() ? kTabs : c.tabsAfter;
    for (const std::string& tab : tabsAfter) {
        if (tab == kSystem)
            continue;
        if (c.window && tab == c.window)
            expectWindow(tab, {c.shows});
        else
            EXPECT_TRUE(shown(tab).empty()) << tab << ":\n" << dump(tab);
    }
    EXPECT_EQ(tabs(), tabsAfter);

    form->IdIRC1.SendRaw("PING :marker");
    ASSERT_TRUE(server.waitFor("PING :marker\r\n", pump()));
    std::string want;
    for (const std::string& line : c.sent)
        want += coded(line) + "\r\n";
    EXPECT_EQ(std::string(server.received().substr(before)), std::string(want + "PING :marker\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Submit, InputTable, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Passwords typed into commands: sent as typed, masked where they show and in the logs ------------------------

struct SecretCase
{
    const char* name;
    const char* typed;
    const char* sent;   // on the wire, coded
    const char* echo;   // the system window's echo of it
    const char* window; // the window that shows the message as well, or null
    const char* shows;  // its text there
};

void PrintTo(const SecretCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecretTable : public TrafficFixture, public ::testing::WithParamInterface<SecretCase>
{
protected:
    void beforeCreate() override { setStored("Logs", QStringLiteral("-1")); }
    QString log(const char* window) const
    {
        QFile f(QDir(dataDir).filePath(QStringLiteral("Logs/") + QString::fromUtf8(window) + QStringLiteral(".log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// clang-format off
const SecretCase kSecrets[] = {
    {"Oper",              "/oper admin s3cret",                  "oper admin s3cret",                  "oper admin ********",                  nullptr, nullptr},
    {"OperCapitals",      "/OPER admin s3cret",                  "OPER admin s3cret",                  "OPER admin ********",                  nullptr, nullptr},
    {"MsgIdentify",       "/msg NickServ IDENTIFY s3cret",       "PRIVMSG NickServ :IDENTIFY s3cret",  "PRIVMSG NickServ :IDENTIFY ********",  "NICKSERV", "IDENTIFY ********"},
    {"MsgIdentifyAcct",   "/msg nickserv identify acct s3cret",  "PRIVMSG nickserv :identify acct s3cret", "PRIVMSG nickserv :identify acct ********", "NICKSERV", "identify acct ********"},
    {"MsgRegister",       "/msg NickServ REGISTER s3cret a@b.c", "PRIVMSG NickServ :REGISTER s3cret a@b.c", "PRIVMSG NickServ :REGISTER ******** a@b.c", "NICKSERV", "REGISTER ******** a@b.c"},
    {"MsgGhost",          "/msg NickServ ghost me2 s3cret",      "PRIVMSG NickServ :ghost me2 s3cret", "PRIVMSG NickServ :ghost me2 ********", "NICKSERV", "ghost me2 ********"},
    {"NsIdentify",        "/ns identify s3cret",                 "ns identify s3cret",                 "ns identify ********",                 nullptr, nullptr},
    {"NickServIdentify",  "/nickserv IDENTIFY acct s3cret",      "nickserv IDENTIFY acct s3cret",      "nickserv IDENTIFY acct ********",      nullptr, nullptr},
    {"NickServSetPass",   "/NickServ set password s3cret",       "NickServ set password s3cret",       "NickServ set password ********",       nullptr, nullptr},
    // Not the service, or no password: shown as typed.
    {"OtherNick",         "/msg bob IDENTIFY s3cret",            "PRIVMSG bob :IDENTIFY s3cret",       "PRIVMSG bob :IDENTIFY s3cret",         "BOB",   "IDENTIFY s3cret"},
    {"NsInfo",            "/ns info bob",                        "ns info bob",                        "ns info bob",                          nullptr, nullptr},
};
// clang-format on

TEST_P(SecretTable, SentAsTypedShownAndLoggedMasked)
{
    const SecretCase& c = GetParam();
    form->FindMemo(text::fromUtf8("#CHAN"));
    activate("#CHAN");
    const std::size_t before = server.received().size();
    submit(*form, c.typed);
    form->IdIRC1.SendRaw("PING :marker");
    ASSERT_TRUE(server.waitFor("PING :marker\r\n", pump()));
    EXPECT_EQ(std::string(server.received().substr(before)), coded(c.sent) + "\r\nPING :marker\r\n");

    const Strings system = shown(kSystem);
    ASSERT_GE(system.size(), 2u);
    EXPECT_EQ(system[system.size() - 2], std::string("<ts> -> ") + c.echo);
    if (c.window) {
        const Strings lines = shown(c.window);
        ASSERT_EQ(lines.size(), 1u) << dump(c.window);
        EXPECT_EQ(lines[0], std::string("<ts> <me> ") + c.shows);
    }
    // The logs keep what the windows show.
    const bool secret = std::string_view(c.echo).find("s3cret") != std::string_view::npos;
    EXPECT_EQ(log(kSystem).contains(QStringLiteral("s3cret")), secret) << log(kSystem).toStdString();
    EXPECT_TRUE(log(kSystem).contains(QString::fromUtf8(c.echo))) << log(kSystem).toStdString();
    if (c.window) {
        EXPECT_EQ(log(c.window).contains(QStringLiteral("s3cret")), secret) << log(c.window).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Submit, SecretTable, ::testing::ValuesIn(kSecrets),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Keys, through the input line's own key events -------------------------------------------------------------

struct KeyCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* after; // the input line's text, coded, after "ab" with the caret at its start
};

// clang-format off
const KeyCase kKeys[] = {
    // The codes go in at the caret.
    {"CtrlB",      Qt::Key_B,  Qt::ControlModifier,                    "^Bab"},
    {"CtrlShiftB", Qt::Key_B,  Qt::ControlModifier | Qt::ShiftModifier, "^Bab"},
    {"CtrlR",      Qt::Key_R,  Qt::ControlModifier,                    "^Vab"},
    {"CtrlU",      Qt::Key_U,  Qt::ControlModifier,                    "^_ab"},
    {"CtrlAltU",   Qt::Key_U,  Qt::ControlModifier | Qt::AltModifier,   "^_ab"},
    {"CtrlK",      Qt::Key_K,  Qt::ControlModifier,                    "ab"},
    // The Russian layout gives the Cyrillic letters of the same keys: И, К, Г, Л.
    {"CtrlCyrillicB", Qt::Key(0x418), Qt::ControlModifier,             "^Bab"},
    {"CtrlCyrillicR", Qt::Key(0x41A), Qt::ControlModifier,             "^Vab"},
    {"CtrlCyrillicU", Qt::Key(0x413), Qt::ControlModifier,             "^_ab"},
    {"CtrlCyrillicK", Qt::Key(0x41B), Qt::ControlModifier,             "ab"},
    // Nothing sent from this window yet: Up and Down leave the line; Tab with nothing to complete too.
    {"Up",         Qt::Key_Up, Qt::NoModifier,                         "ab"},
    {"ShiftUp",    Qt::Key_Up, Qt::ShiftModifier,                      "ab"},
    {"Down",       Qt::Key_Down, Qt::NoModifier,                       "ab"},
    {"Tab",        Qt::Key_Tab, Qt::NoModifier,                        "ab"},
    {"PlainB",     Qt::Key_B,  Qt::NoModifier,                         "bab"},
};
// clang-format on

class KeyTable : public FormFixture, public ::testing::WithParamInterface<KeyCase>
{};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(KeyTable, ChangesTheLine)
{
    const KeyCase& c = GetParam();
    create();
    int pickerShown = 0;
    form->showColourPicker = [&] { ++pickerShown; };
    form->sEdit1->setText(QStringLiteral("ab"));
    // The caret at the start: the edit field's own Ctrl+K and Ctrl+U would delete there.
    form->sEdit1->setCursorPosition(0);
    if (c.key >= 0x400 && c.key <= 0xffff) {
        // QTest knows Latin keys only; a Cyrillic letter goes as the window system sends it.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(QChar(c.key).toLower()));
        QApplication::sendEvent(form->sEdit1, &press);
    } else {
        QTest::keyClick(form->sEdit1, c.key, c.modifiers, c.key == Qt::Key_B && !c.modifiers ? 0 : -1);
    }
    EXPECT_EQ(std::string(text::fromQString(form->sEdit1->text())), std::string(coded(c.after)));
    const bool picker = c.key == Qt::Key_K || c.key == Qt::Key(0x41B);
    EXPECT_EQ(pickerShown, picker ? 1 : 0);
    if (c.modifiers.testFlag(Qt::ControlModifier) && !picker) {
        EXPECT_EQ(form->sEdit1->cursorPosition(), 1) << "the caret after the code";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormFixture, CtrlKWithoutAColourPickerChangesNothing)
{
    create();
    form->sEdit1->setText(QStringLiteral("ab"));
    form->sEdit1->setCursorPosition(0);
    QTest::keyClick(form->sEdit1, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("ab"));
}

class InputLine : public TrafficFixture
{};

TEST_F(InputLine, EnterKeySubmitsThroughTheEditField)
{
    form->FindMemo("#CHAN");
    activate("#CHAN");
    QTest::keyClicks(form->sEdit1, QStringLiteral("hi"));
    QTest::keyClick(form->sEdit1, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(form->sEdit1, Qt::Key_Return);
    EXPECT_TRUE(form->sEdit1->text().isEmpty());
    ASSERT_TRUE(server.waitFor("PRIVMSG #CHAN :hi\x02\r\n", pump()));
    expectWindow("#CHAN", {msg("hi^B")});
    QTest::keyClicks(form->sEdit1, QStringLiteral("/me x"));
    QTest::keyClick(form->sEdit1, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(server.waitFor("PRIVMSG #CHAN :\x01"
                               "ACTION x\x01\r\n",
                               pump()));
    expectWindow("#CHAN", {msg("hi^B"), act("x")});
}

// --- Not connected ---------------------------------------------------------------------------------------------

struct OfflineCase
{
    const char* name;
    const char* typed;
    bool says; // the window in view says "Вы не подключены к серверу" in red; otherwise nothing is shown
};

// clang-format off
const OfflineCase kOffline[] = {
    {"PlainText",   "hello",          true},
    {"Me",          "/me waves",      true},
    {"Msg",         "/msg bob hi",    true},
    {"MsgNoText",   "/msg bob",       false},
    // Every command for the server says so too, where it was typed.
    {"Raw",         "/JOIN #x",       true},
    {"Alias",       "/j #x",          true},
    {"Part",        "/part #chan",    false},
    {"PartOther",   "/part #other",   true},
    {"Notice",      "/notice bob hi", true},
    {"Ctcp",        "/ctcp bob ping", true},
    {"Join",        "/join #x",       true},
    {"Nick",        "/nick x",        true},
    {"Whois",       "/whois bob",     true},
    {"Away",        "/away обед",     true},
    {"Back",        "/away",          true},
    {"Topic",       "/topic новая",   true},
};
// clang-format on

class OfflineTable : public FormFixture, public ::testing::WithParamInterface<OfflineCase>
{
protected:
    std::vector<std::string> lines(const char* utf8Name) const
    {
        std::vector<std::string> out;
        const WindowRegistry& r = form->registry();
        const TIRCMemo* v = r.viewAt(r.IndexOf(text::fromUtf8(utf8Name), WindowRegistry::Kind::View));
        for (int i = 0; v && i < v->lineCount(); ++i)
            out.push_back(std::string(v->lineText(i)));
        return out;
    }
};

void PrintTo(const OfflineCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(OfflineTable, SaysSoInTheWindowInViewInsteadOfTheEcho)
{
    const OfflineCase& c = GetParam();
    create();
    form->aliasList() = {"j~JOIN $"};
    ASSERT_FALSE(form->IdIRC1.Connected());
    for (const char* name : {"Система", "#CHAN"})
        form->FindMemo(text::fromUtf8(name));
    form->sPageControl1->setCurrentIndex(1);
    submit(*form, c.typed);
    // "/part" closes the window whatever the connection.
    const bool parted = std::string(c.typed) == "/part #chan";
    EXPECT_EQ(form->sPageControl1->count(), parted ? 1 : 2);
    EXPECT_TRUE(lines("Система").empty());
    if (parted)
        return;
    ASSERT_EQ(lines("#CHAN"), c.says ? Strings{"Вы не подключены к серверу"} : Strings{});
    if (c.says) {
        EXPECT_EQ(form->memoAt(form->FindMemo("#CHAN"))->formatAt(0, 0).foreground, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Offline, OfflineTable, ::testing::ValuesIn(kOffline),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormFixture, TypingBeforeAnyWindowCreatesNone)
{
    create();
    for (const char* typed : {"hello", "/me waves", "/msg bob hi", "/part #chan", "/JOIN #x"}) {
        SCOPED_TRACE(typed);
        submit(*form, typed);
        EXPECT_EQ(form->sPageControl1->count(), 0);
    }
}

// --- /quit and /query ------------------------------------------------------------------------------------------

// The reason goes with the QUIT alone (no PART before it), so that every channel reads it; the windows stay.
TEST_F(InputLine, QuitSaysTheReasonAndKeepsTheWindows)
{
    form->FindMemo("#CHAN");
    form->FindMemo("alice");
    activate("#CHAN");
    form->quitWaitMs = 100;
    const std::size_t from = server.received().size();
    submit(*form, "/quit пока, всем");
    ASSERT_TRUE(server.waitFor("QUIT :пока, всем\r\n", pump()));
    EXPECT_EQ(std::string(server.received().substr(from)), "QUIT :пока, всем\r\n");
    EXPECT_FALSE(form->IdIRC1.Connected());
    EXPECT_EQ(tabs(), (Strings{"Система", "#CHAN", "alice"}));
}

// On a server that speaks Windows-1251 (the home network's) what is typed goes out as the bytes it always did.
TEST_F(InputLine, AWindows1251ServerGetsTheOldBytes)
{
    form->IdIRC1.Encoding = text::WireEncoding::Cp1251;
    form->FindMemo("#CHAN");
    activate("#CHAN");
    const std::size_t before = server.received().size();
    submit(*form, "Привет, Ёжик!");
    submit(*form, "/me машет");
    submit(*form, "/nick Вася");
    ASSERT_TRUE(server.waitFor("NICK \xC2\xE0\xF1\xFF\r\n", pump()));
    EXPECT_EQ(std::string(server.received().substr(before)),
              "PRIVMSG #CHAN :\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6\xE8\xEA!\r\n"
              "PRIVMSG #CHAN :\x01"
              "ACTION \xEC\xE0\xF8\xE5\xF2\x01\r\n"
              "NICK \xC2\xE0\xF1\xFF\r\n");
}

TEST_F(InputLine, QuitAloneSaysTheProgramsName)
{
    form->FindMemo("#CHAN");
    activate("#CHAN");
    submit(*form, "/QUIT");
    ASSERT_TRUE(server.waitFor("QUIT :MORVA\r\n", pump()));
    EXPECT_FALSE(form->IdIRC1.Connected());
}

// A user's alias of the same name comes before the program's newer commands ("/part", "/me" and "/msg" excepted,
// see the table).
TEST_F(InputLine, AnAliasComesBeforeTheNewerCommands)
{
    form->aliasList() = {"away~PRIVMSG #chan :brb $", "Topic~PRIVMSG #chan :$"};
    form->FindMemo("#CHAN");
    activate("#CHAN");
    submit(*form, "/away 5 min");
    submit(*form, "/TOPIC today");
    ASSERT_TRUE(server.waitFor("PRIVMSG #chan :today\r\n", pump()));
    const std::string got = server.received();
    EXPECT_NE(got.find("PRIVMSG #chan :brb 5 min\r\n"), std::string::npos);
    EXPECT_EQ(got.find("AWAY"), std::string::npos);
    EXPECT_EQ(got.find("TOPIC"), std::string::npos);
}

TEST_F(InputLine, QueryBringsThePrivateWindowIntoView)
{
    form->FindMemo("#CHAN");
    activate("#CHAN");
    submit(*form, "/query Вася");
    EXPECT_EQ(form->activeWindowName(), "ВАСЯ");
    EXPECT_EQ(form->sPageControl1->tabText(form->sPageControl1->currentIndex()).toStdString(), "ВАСЯ");
}

// --- History ---------------------------------------------------------------------------------------------------

class InputHistoryKeys : public TrafficFixture
{
protected:
    std::string line() const { return text::fromQString(form->sEdit1->text()); }
    void key(Qt::Key k) { QTest::keyClick(form->sEdit1, k); }
    void type(const char* utf8)
    {
        form->sEdit1->setText(text::toQString(utf8));
        key(Qt::Key_Return);
    }
};

TEST_F(InputHistoryKeys, EachWindowWalksItsOwnLines)
{
    for (const char* name : {"#CHAN", "alice"})
        form->FindMemo(name);
    activate("#CHAN");
    type("один");
    type("/me два");
    activate("alice");
    type("три");
    key(Qt::Key_Up);
    EXPECT_EQ(line(), "три");
    key(Qt::Key_Up);
    EXPECT_EQ(line(), "три") << "nothing older in this window";

    activate("#CHAN");
    form->sEdit1->setText(QStringLiteral("недописанное"));
    key(Qt::Key_Up);
    EXPECT_EQ(line(), "/me два");
    key(Qt::Key_Up);
    EXPECT_EQ(line(), "один");
    key(Qt::Key_Down);
    EXPECT_EQ(line(), "/me два");
    key(Qt::Key_Down);
    EXPECT_EQ(line(), "недописанное") << "the line being typed comes back";
}

TEST_F(InputHistoryKeys, OutlivesTheWindow)
{
    form->FindMemo("#CHAN");
    activate("#CHAN");
    type("hello");
    // Closed and opened again, as a reconnect does to its channels.
    ASSERT_TRUE(form->DeleteTabs("#CHAN"));
    form->FindMemo("#CHAN");
    activate("#CHAN");
    key(Qt::Key_Up);
    EXPECT_EQ(line(), "hello");
}

// --- Completion through the keys -------------------------------------------------------------------------------

TEST_F(InputLine, TabCompletesTheLatestSpeakerAndKeepsTheFocus)
{
    joinWithNames("#chan", "@alice +Alfred bob me");
    activate("#CHAN");
    form->show();
    form->activateWindow();
    form->sEdit1->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    QTest::keyClicks(form->sEdit1, QStringLiteral("al"));
    QTest::keyClick(form->sEdit1, Qt::Key_Tab);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("Alfred: "));
    EXPECT_TRUE(form->sEdit1->hasFocus());
    QTest::keyClick(form->sEdit1, Qt::Key_Tab);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("alice: "));

    // alice speaks: she comes first now.
    in(":alice!a@h PRIVMSG #chan :hi");
    form->sEdit1->setText(QStringLiteral("ok AL"));
    QTest::keyClick(form->sEdit1, Qt::Key_Tab);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("ok alice "));
    EXPECT_EQ(form->sEdit1->cursorPosition(), 9);
    EXPECT_TRUE(form->sEdit1->hasFocus());

    // Channels after "#", commands after "/".
    form->sEdit1->setText(QStringLiteral("see #c"));
    QTest::keyClick(form->sEdit1, Qt::Key_Tab);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("see #CHAN "));
    form->sEdit1->setText(QStringLiteral("/wh"));
    QTest::keyClick(form->sEdit1, Qt::Key_Tab);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("/whois "));
}

// Typed text is never lost: keys typed in the text view or the nick list go to the input line, Shift+Tab keeps
// the focus there, and a tab change gives it back. Copying in the view stays the view's.
TEST_F(InputLine, TypingAlwaysReachesTheInputLine)
{
    joinWithNames("#chan", "me bob");
    form->FindMemo("alice");
    activate("#CHAN");
    form->show();
    form->activateWindow();
    form->sEdit1->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    QTest::keyClicks(form->sEdit1, QStringLiteral("hel"));
    QTest::keyClick(form->sEdit1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(form->sEdit1->hasFocus()) << "Shift+Tab moved the focus";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lo"));

    TIRCMemo* v = view("#CHAN");
    v->setFocus(Qt::MouseFocusReason); // a click into the text view
    ASSERT_TRUE(v->hasFocus());
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(v->hasFocus()) << "a copy is no typing";
    QTest::keyClicks(v, QStringLiteral(", bo"));
    EXPECT_TRUE(form->sEdit1->hasFocus());

    form->sListBox1->setFocus(Qt::MouseFocusReason); // a click into the nick list
    ASSERT_TRUE(form->sListBox1->hasFocus());
    QTest::keyClicks(form->sListBox1, QStringLiteral("b!"));
    EXPECT_TRUE(form->sEdit1->hasFocus());
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("hello, bob!"));

    v->setFocus(Qt::MouseFocusReason);
    activate("alice");
    EXPECT_TRUE(form->sEdit1->hasFocus()) << "a tab change leaves the focus in the old view";
}

// --- Long lines ------------------------------------------------------------------------------------------------

class LongLines : public TrafficFixture
{
protected:
    // The messages the server got since before, without CR LF (a join sends lines of its own besides).
    Strings sentSince(std::size_t before)
    {
        Strings out;
        std::string all(server.received().substr(before));
        for (std::size_t end; (end = all.find("\r\n")) != std::string::npos; all.erase(0, end + 2))
            if (all.rfind("PRIVMSG", 0) == 0)
                out.push_back(all.substr(0, end));
        return out;
    }
    // What the window's echoes say after "<me> " (or "me " for an action), joined without the blanks.
    std::string echoedWithoutBlanks(const char* window, std::string_view head) const
    {
        std::string all;
        for (const std::string& l : shown(window)) {
            const std::size_t at = l.find(head);
            if (at != std::string::npos)
                all += l.substr(at + head.size());
        }
        std::erase(all, ' ');
        return all;
    }
    Strings sendLong(const std::string& typed)
    {
        form->FindMemo("#CHAN");
        activate("#CHAN");
        const std::size_t before = server.received().size();
        submit(*form, typed);
        // A marker of this send's own: one found from an earlier send would end the wait before these lines came.
        const std::string marker = "PING :marker" + std::to_string(before);
        form->IdIRC1.SendRaw(marker);
        EXPECT_TRUE(server.waitFor(marker + "\r\n", pump()));
        return sentSince(before);
    }
    static std::string words(const char* word, int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += std::string(word) + std::to_string(i) + " ";
        s.pop_back();
        return s;
    }
    // ":me!~ident@" + a host of 63 + " ": what the server puts in front of "PRIVMSG ..." when it relays it.
    static constexpr std::size_t kRelayed = 1 + 2 + 1 + 6 + 1 + 63 + 1;
};

TEST_F(LongLines, CutAtBlanksToFitTheRelayedLineInEitherEncoding)
{
    const std::string text = words("слово", 120); // 120 words of 6 to 8 characters, twice the bytes in UTF-8
    std::size_t counts[2] = {};
    int row = 0;
    for (const text::WireEncoding e : {text::WireEncoding::Utf8, text::WireEncoding::Cp1251}) {
        SCOPED_TRACE(row);
        form->IdIRC1.Encoding = e;
        const Strings lines = sendLong(text);
        counts[row++] = lines.size();
        for (const std::string& l : lines) {
            EXPECT_EQ(l.rfind("PRIVMSG #CHAN :", 0), 0u) << l;
            EXPECT_LE(kRelayed + l.size() + 2, 512u) << l;
            // No piece starts or ends inside a word: each ends with a whole "словоN".
            EXPECT_NE(l.back(), ' ');
        }
        EXPECT_EQ(shown("#CHAN").size(), [&] {
            std::size_t n = 0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(row); ++i)
                n += counts[i];
            return n;
        }());
    }
    // 1569 bytes in UTF-8, 969 in Windows-1251, 420 to a line.
    EXPECT_EQ(counts[0], 4u);
    EXPECT_EQ(counts[1], 3u);
    // Both sends echoed the whole text, piece by piece.
    std::string twice = text + text;
    std::erase(twice, ' ');
    EXPECT_EQ(echoedWithoutBlanks("#CHAN", "<me> "), twice);
}

TEST_F(LongLines, ActionPiecesKeepTheirWrapping)
{
    form->IdIRC1.Encoding = text::WireEncoding::Utf8;
    const std::string text = words("x", 200);
    const Strings lines = sendLong("/me " + text);
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& l : lines) {
        EXPECT_EQ(l.rfind("PRIVMSG #CHAN :\x01"
                          "ACTION ",
                          0),
                  0u)
            << l;
        EXPECT_EQ(l.back(), '\x01');
        EXPECT_LE(kRelayed + l.size() + 2, 512u) << l;
    }
    std::string all = text;
    std::erase(all, ' ');
    EXPECT_EQ(echoedWithoutBlanks("#CHAN", " me "), all);
    EXPECT_EQ(shown("#CHAN").size(), lines.size());
}

TEST_F(LongLines, OurOwnAddressOnceKnownGivesMoreRoom)
{
    form->IdIRC1.Encoding = text::WireEncoding::Utf8;
    // The server relayed our join: the host is 9 bytes, not 63.
    in(":me!ident@127.0.0.1 JOIN :#chan");
    const std::string text(440, 'a');
    const Strings lines = sendLong(text);
    // ":me!ident@127.0.0.1 PRIVMSG #CHAN :" + CR LF leave 475.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), std::string("PRIVMSG #CHAN :").size() + 440);
}

// --- Pastes ----------------------------------------------------------------------------------------------------

class Paste : public TrafficFixture
{
protected:
    void beforeConnect() override
    {
        form->confirmPaste = [this](const QString& question) {
            questions.push_back(text::fromQString(question));
            return answer;
        };
        form->pasteClock = [this] { return now; };
    }
    // Pastes into the input line as the context menu or Ctrl+V does.
    void paste(const char* utf8)
    {
        form->FindMemo("#CHAN");
        activate("#CHAN");
        QApplication::clipboard()->setText(text::toQString(utf8));
        form->sEdit1->setText(QStringLiteral("typed "));
        form->sEdit1->end(false);
        QTest::keyClick(form->sEdit1, Qt::Key_V, Qt::ControlModifier);
    }
    // The lines the server got, after a marker so that all have arrived.
    Strings received()
    {
        form->IdIRC1.SendRaw("PING :marker" + std::to_string(++markers));
        EXPECT_TRUE(server.waitFor("PING :marker" + std::to_string(markers) + "\r\n", pump()));
        Strings out;
        std::string all(server.received());
        for (std::size_t end; (end = all.find("\r\n")) != std::string::npos; all.erase(0, end + 2))
            if (all.rfind("PRIVMSG", 0) == 0)
                out.push_back(all.substr(0, end));
        return out;
    }

    Strings questions;
    bool answer = true;
    std::int64_t now = 1000;
    int markers = 0;
};

TEST_F(Paste, ThreeLinesGoAtOnceWithoutAsking)
{
    paste("one\r\ntwo\n\nthree\n");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(received(), (Strings{"PRIVMSG #CHAN :typed one", "PRIVMSG #CHAN :two", "PRIVMSG #CHAN :three"}));
    EXPECT_EQ(shown("#CHAN").size(), 3u);
    EXPECT_TRUE(form->sEdit1->text().isEmpty());
    EXPECT_FALSE(form->pasteTimer().isActive());
}

TEST_F(Paste, MoreLinesAskAndARefusalSendsNothing)
{
    answer = false;
    paste("1\n2\n3\n4\n5");
    EXPECT_EQ(questions, Strings{"Отправить 5 строк в #CHAN?"});
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("typed ")) << "what was typed stays";
    EXPECT_TRUE(shown("#CHAN").empty());
    EXPECT_EQ(form->pendingPasteLines(), 0);
}

TEST_F(Paste, AcceptedLinesGoAtAPace)
{
    paste("1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(questions, Strings{"Отправить 7 строк в #CHAN?"});
    // The first few at once, the rest one per interval as the timer comes round.
    EXPECT_EQ(received().size(), static_cast<std::size_t>(LinePacer::kBurst));
    EXPECT_EQ(form->pendingPasteLines(), 3);
    ASSERT_TRUE(form->pasteTimer().isActive());
    EXPECT_EQ(form->pasteTimer().interval(), LinePacer::kIntervalMs);
    for (int i = 1; i <= 3; ++i) {
        now += LinePacer::kIntervalMs;
        form->pasteTick();
        EXPECT_EQ(received().size(), static_cast<std::size_t>(LinePacer::kBurst + i));
    }
    EXPECT_EQ(received().back(), "PRIVMSG #CHAN :7");
    EXPECT_EQ(form->pendingPasteLines(), 0);
    EXPECT_FALSE(form->pasteTimer().isActive());
    EXPECT_EQ(shown("#CHAN").size(), 7u);
}

TEST_F(Paste, ClosingTheWindowCallsTheRestOff)
{
    paste("1\n2\n3\n4\n5\n6");
    ASSERT_EQ(form->pendingPasteLines(), 2);
    ASSERT_TRUE(form->DeleteTabs("#CHAN"));
    now += 10 * LinePacer::kIntervalMs;
    form->pasteTick();
    EXPECT_EQ(received().size(), static_cast<std::size_t>(LinePacer::kBurst));
    EXPECT_EQ(form->pendingPasteLines(), 0);
}

TEST_F(Paste, DisconnectingCallsTheRestOff)
{
    paste("1\n2\n3\n4\n5\n6");
    ASSERT_EQ(form->pendingPasteLines(), 2);
    form->ToolButton2Click();
    EXPECT_EQ(form->pendingPasteLines(), 0);
    EXPECT_FALSE(form->pasteTimer().isActive());
}

} // namespace
} // namespace morva::test
