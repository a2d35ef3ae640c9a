// The main window's commands: the toolbar, the main menu, the nick list box's menu, the actions menu and the
// now-playing announcement.
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/dialogs/FailureText.h"
#include "ui/dialogs/Prompts.h"
#include "ui/main/EventText.h"
#ifdef MORVA_HAVE_DBUS
#include "ui/main/MprisNowPlaying.h"
#endif
#include "ui/main/NickPrefix.h"
#include "ui/main/TForm1.h"
#include "util/NowPlaying.h"
#include "view/AppendLine.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace morva {
namespace {

using events::cat;
using events::kHead;
using events::words;

// The texts the commands show or send, built once.
struct CommandWords
{
    std::string notConnected = std::string("\x03"
                                           "4Вы не подключены к серверу");
    std::string joinCaption = std::string("Войти...");
    std::string joinPrompt = std::string("Введите имя канала");
    std::string kickCaption = std::string("Введите причину");
    std::string kickPrompt = std::string("Причина кика");
    std::string maskCaption = std::string("Введите маску");
    std::string maskPrompt = std::string("Введите маску");
    std::string listens = std::string("слушает: ");
    std::string actionsUnreadable = std::string("Не удалось прочитать файл actions.txt");
    std::string actionsEmpty = std::string("Файл actions.txt пуст");
};
const CommandWords& commandWords()
{
    static const CommandWords w;
    return w;
}

const QString kActionsFile = QStringLiteral("actions.txt");
// What the server tells the others when the user disconnects.

// The lines of "actions.txt" in the current directory, split at CR LF, CR or LF; nullopt when it cannot be read.
// A line end at the very end of the file starts no further line.
std::optional<std::vector<std::string>> readActions()
{
    QFile f(kActionsFile);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray raw = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    // Older files are Windows-1251, newer ones may be UTF-8.
    const std::string bytes =
        text::decodeFile(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size()))).text;
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Blanks and control characters (every byte up to the blank) off both ends.
std::string trimmed(std::string_view s)
{
    auto low = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && low(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && low(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// A menu caption shows "&" as the mark of a keyboard accelerator; a literal one is doubled.
QString menuCaption(const std::string& name)
{
    return text::toQString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Whether the dialog was accepted.
bool openModal(QDialog* dialog)
{
    if (!dialog)
        return false;
    // A second click while the dialog shows (it may still wait for the server) brings the same dialog forward.
    if (dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return false;
    }
    return dialog->exec() == QDialog::Accepted;
}

} // namespace

void TForm1::runCommand(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowError(failureText(e), this);
    } catch (...) {
        ShowError("Неизвестная ошибка", this);
    }
}

void TForm1::buildMenus()
{
    auto item = [this](QMenu* menu, const QString& caption, std::function<void()> body) {
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, body = std::move(body)] { runCommand(body); });
        return a;
    };

    // What the mode, kick and ban items send; the main menu's "Управление" shares them with the nick menu.
    auto writeMode = [this](const char* mode) {
        return [this, mode] {
            onSelectedUser([this, mode](const std::string& channel, const std::string& nick) {
                irc().WriteLine("MODE " + channel + " " + mode + " " + nick);
            });
        };
    };
    auto kick = [this] {
        onSelectedUser([this](const std::string& channel, const std::string& nick) {
            irc().SendKick(channel, nick, irc().Nick());
        });
    };
    auto banByNick = writeMode("+b");

    MainMenu = new QMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* connection = MainMenu->addMenu(QStringLiteral("Подключение"));
    item(connection, QStringLiteral("Подключиться"), [this] { ToolButton1Click(); });
    item(connection, QStringLiteral("Отключиться"), [this] { ToolButton2Click(); });
    QMenu* channel = MainMenu->addMenu(QStringLiteral("Канал"));
    item(channel, QStringLiteral("Войти"), [this] { ToolButton3Click(); });
    item(channel, QStringLiteral("Выйти"), [this] { ToolButton4Click(); });
    channel->addSeparator();
    item(channel, QStringLiteral("Режимы"), [this] { ToolButton5Click(); });
    channel->addSeparator();
    QMenu* music = channel->addMenu(QStringLiteral("Музыка"));
    item(music, QStringLiteral("AIMP 2/3"), [this] { A1Click(); });
    QMenu* control = MainMenu->addMenu(QStringLiteral("Управление"));
    for (const char* mode : {"+o", "-o", "+h", "-h", "+v", "-v"})
        item(control, QString::fromLatin1(mode), writeMode(mode));
    item(control, QStringLiteral("+b"), banByNick);
    item(control, QStringLiteral("Кикнуть"), kick);
    item(control, QStringLiteral("Игнор-лист"), [this] { openModal(Form8); });
    QMenu* settings = MainMenu->addMenu(QStringLiteral("Настройки"));
    item(settings, QStringLiteral("Сети"), [this] { showNetworks(); });
    item(settings, QStringLiteral("Настройки"), [this] {
        // Saved settings hold from the next connect on, without a restart.
        if (openModal(Form3))
            reloadConnectionSettings();
    });
    item(settings, QStringLiteral("Внешний вид"), [this] {
        openModal(Form5);
        loadAppearance();
    });
    settings->addSeparator();
    item(settings, QStringLiteral("Алиасы"), [this] { openModal(Form10); });
    QMenu* help = MainMenu->addMenu(QStringLiteral("Справка"));
    item(help, QStringLiteral("Справка"), [this] { OpenHelp(); });
    item(help, QStringLiteral("О программе"), [this] { openModal(Form6); });
    item(MainMenu, QStringLiteral("Выход"), [this] { ToolButton6Click(); });

    NickMenu = new QMenu(this);
    NickMenu->setObjectName(QStringLiteral("NickMenu"));
    // "whois" needs a selected entry only: it asks about a user, not about the channel in view.
    item(NickMenu, QStringLiteral("Информация"), [this] {
        std::string entry;
        if (selectedEntry(entry))
            irc().WriteLine("whois " + GetClearNick(entry));
    });
    ActionsMenu = NickMenu->addMenu(QStringLiteral("Действия"));
    NickMenu->addSeparator();
    QMenu* modes = NickMenu->addMenu(QStringLiteral("Управление"));
    item(modes, QStringLiteral("(+q) Владелец"), writeMode("+q"));
    item(modes, QStringLiteral("(-q) Снять владельца"), writeMode("-q"));
    // The one mode item that goes through the engine, and so the one whose line the system window shows.
    item(modes, QStringLiteral("(+a) Защита"), [this] {
        onSelectedUser(
            [this](const std::string& channel, const std::string& nick) { irc().SendMode(channel, "+a", nick); });
    });
    item(modes, QStringLiteral("(-a) Снять защиту"), writeMode("-a"));
    modes->addSeparator();
    item(modes, QStringLiteral("(+o) Оператор"), writeMode("+o"));
    item(modes, QStringLiteral("(-o) Снять оператора"), writeMode("-o"));
    item(modes, QStringLiteral("(+h) Полуоператор"), writeMode("+h"));
    item(modes, QStringLiteral("(-h) Снять полуоператора"), writeMode("-h"));
    item(modes, QStringLiteral("(+v) Голос"), writeMode("+v"));
    item(modes, QStringLiteral("(-v) Снять голос"), writeMode("-v"));
    NickMenu->addSeparator();
    QMenu* kicks = NickMenu->addMenu(QStringLiteral("Кикнуть"));
    item(kicks, QStringLiteral("Кикнуть"), kick);
    item(kicks, QStringLiteral("Кикнуть по причине"), [this] {
        onSelectedUser([this](const std::string& channel, const std::string& nick) {
            const CommandWords& w = commandWords();
            if (const auto reason = InputBox(w.kickCaption, w.kickPrompt, irc().Nick(), this))
                irc().SendKick(channel, nick, *reason);
        });
    });
    QMenu* bans = NickMenu->addMenu(QStringLiteral("Бан"));
    item(bans, QStringLiteral("По нику"), banByNick);
    // The address bans need the engine's record of the user; a user it has seen only in a names reply has no
    // address, and then the ban covers the nick from any address.
    item(bans, QStringLiteral("По IP"), [this] {
        onSelectedUser([this](const std::string& channel, const std::string& nick) {
            const TIdIRCUser* u = irc().Users().FindUser(nick);
            const std::string mask = u && !u->Address().empty() ? "*!" + u->Address() : nick + "!*@*";
            irc().WriteLine("MODE " + channel + " +b " + mask);
        });
    });
    item(bans, QStringLiteral("По маске"), [this] {
        onSelectedUser([this](const std::string& channel, const std::string& nick) {
            const TIdIRCUser* u = irc().Users().FindUser(nick);
            const std::string proposed = u && !u->Address().empty() ? u->Nick() + "!" + u->Address() : nick + "!*@*";
            const CommandWords& w = commandWords();
            const auto mask = InputBox(w.maskCaption, w.maskPrompt, proposed, this);
            if (mask && !text::trim(*mask).empty())
                irc().WriteLine("MODE " + channel + " +b " + std::string(text::trim(*mask)));
        });
    });
    item(NickMenu, QStringLiteral("В игнор"), [this] { N32Click(); });
}

void TForm1::wireToolBar()
{
    const std::pair<QToolButton*, void (TForm1::*)(QObject*)> buttons[] = {
        {ToolButton1, &TForm1::ToolButton1Click}, {ToolButton2, &TForm1::ToolButton2Click},
        {ToolButton3, &TForm1::ToolButton3Click}, {ToolButton4, &TForm1::ToolButton4Click},
        {ToolButton5, &TForm1::ToolButton5Click}, {ToolButton6, &TForm1::ToolButton6Click},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QToolButton::clicked, this,
                [this, button, handler] { runCommand([&] { (this->*handler)(button); }); });
}

bool TForm1::firstTabInView() const
{
    return sPageControl1->currentIndex() <= 0;
}

bool TForm1::selectedEntry(std::string& entry) const
{
    const QListWidgetItem* it = sListBox1->currentItem();
    if (!it || !it->isSelected())
        return false;
    entry = text::fromQString(it->text());
    return true;
}

void TForm1::onSelectedUser(const std::function<void(const std::string& channel, const std::string& nick)>& body)
{
    std::string entry;
    if (firstTabInView() || !selectedEntry(entry))
        return;
    body(activeWindowName(), ClearName(entry));
}

// Connect: a try now, instead of any automatic one still waiting.
void TForm1::ToolButton1Click(QObject* /*Sender*/)
{
    sessionInView().connectNow();
}

// Disconnect: the server is told why the link goes ("QUIT :MORVA") and the link is dropped. The windows stay, each
// saying that it is offline, and the next connect joins the channels again.
void TForm1::ToolButton2Click(QObject* /*Sender*/)
{
    disconnectFromServer();
}

void TForm1::disconnectFromServer(const std::string& reason)
{
    // A paste still going out goes no further.
    m_paste.clear();
    m_pasteTimer.stop();
    sessionInView().disconnectFromServer(reason);
}

void TForm1::ToolButton3Click(QObject* /*Sender*/)
{
    const CommandWords& w = commandWords();
    const auto answer = InputBox(w.joinCaption, w.joinPrompt, std::string(), this);
    if (!answer)
        return;
    // "#chan key": the window is the channel alone; the key goes out as typed, its case included.
    const std::string_view typed = text::trim(*answer);
    std::string name(typed.substr(0, typed.find(' ')));
    const std::string key(text::trim(typed.substr(name.size())));
    if (name.empty())
        return;
    if (name.front() != '#')
        name.insert(0, 1, '#');
    if (!irc().Connected()) {
        showIn(words().system, w.notConnected);
        return;
    }
    // The channel goes out as typed: the server names a new channel so. The window is found in any case.
    askedToJoin(name);
    FindMemo(name);
    irc().SendJoin(name, key);
}

// Leave: the window in view goes at once, without waiting for the server's answer.
void TForm1::ToolButton4Click(QObject* /*Sender*/)
{
    if (firstTabInView())
        return;
    leaveWindow(activeWindowName());
}

void TForm1::ToolButton5Click(QObject* /*Sender*/)
{
    if (irc().Connected() && !firstTabInView() && events::isChannel(activeWindowName()))
        openModal(Form4);
}

void TForm1::ToolButton6Click(QObject* /*Sender*/)
{
    close();
}

void TForm1::sendActionToActive(const std::string& text)
{
    const std::string target = activeWindowName();
    // Without a connection the engine would send nothing; an echo would claim the action went out.
    if (!irc().Connected()) {
        showIn(target, commandWords().notConnected);
        return;
    }
    irc().SendAction(std::string(events::partyOf(target)), text);
    showIn(target, cat({kHead, timeStamp(),
                        "\x03 \x03"
                        "13",
                        irc().Nick(), " ", text}));
}

void TForm1::A1Click(QObject* /*Sender*/)
{
    if (firstTabInView())
        return;
    std::string now = trimmed(ReadNowPlaying(m_nowPlayingBlock));
#ifdef MORVA_HAVE_DBUS
    // AIMP first, as always; then whatever player the desktop's session bus offers.
    if (now.empty())
        now = trimmed(readMprisNowPlaying());
#endif
    if (now.empty())
        return;
    sendActionToActive(commandWords().listens + now);
}

void TForm1::CreateSubMenu()
{
    const auto lines = readActions();
    if (!lines) {
        NickMenu->removeAction(ActionsMenu->menuAction());
        return;
    }
    for (const std::string& line : *lines) {
        const std::string name(events::beforeOrEmpty(line, ':'));
        QAction* a = ActionsMenu->addAction(menuCaption(name));
        // The name as written in the file: the caption may carry accelerator marks that are not part of it.
        a->setData(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        connect(a, &QAction::triggered, this, [this, a] { runCommand([&] { NewMenuClick(a); }); });
    }
}

void TForm1::NewMenuClick(QAction* item)
{
    std::string entry;
    if (firstTabInView() || !selectedEntry(entry))
        return;
    const CommandWords& w = commandWords();
    const auto lines = readActions();
    if (!lines) {
        ShowError(w.actionsUnreadable, this);
        return;
    }
    if (lines->empty()) {
        ShowError(w.actionsEmpty, this);
        return;
    }
    const QByteArray wanted = item ? item->data().toByteArray() : QByteArray();
    const std::string name(wanted.constData(), static_cast<std::size_t>(wanted.size()));
    const std::string* chosen = &lines->front();
    for (const std::string& line : *lines)
        if (events::beforeOrEmpty(line, ':') == name)
            chosen = &line;
    const std::string nick = ClearName(entry);
    std::string text;
    for (char c : events::afterOrAll(*chosen, ':')) {
        if (c == '$')
            text += nick;
        else
            text += c;
    }
    sendActionToActive(text);
}

} // namespace morva
