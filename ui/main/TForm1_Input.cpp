// The input line: formatting keys, the colour picker key, history, completion, pastes, and what a submitted line
// sends and shows.
#include "engine/MessageSplitter.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/main/EventText.h"
#include "ui/main/NickList.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/SecretMask.h"
#include "ui/main/TForm1.h"
#include "view/AppendLine.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <tuple>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace morva {

using events::cat;
using events::kHead;
using events::words;

namespace {

// Hands every key press of its widget to a handler and swallows the keys the handler used. Owned by the widget.
class KeyFilter : public QObject
{
public:
    using Handler = std::function<bool(QKeyEvent*)>;
    KeyFilter(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        return m_handler(static_cast<QKeyEvent*>(event));
    }

private:
    Handler m_handler;
};

// The own-message echo pieces around the nick.
constexpr std::string_view kMessageHead = " \x03"
                                          "14\x02<\x03"
                                          "9";
constexpr std::string_view kMessageEnd = "\x03"
                                         "14>\x02\x03"
                                         "1 ";
constexpr std::string_view kActionHead = "\x03 \x03"
                                         "13";

const std::string& notConnected()
{
    static const std::string s = "\x03"
                                 "4" +
                                 std::string("Вы не подключены к серверу");
    return s;
}

const std::string& systemWindowHint()
{
    static const std::string s =
        std::string("Сообщения пишутся в окне канала или привата; команды, начинающиеся с «/», работают и здесь");
    return s;
}

// The Latin letter on the same key of the Russian layout (ЙЦУКЕН) for the letters the shortcuts use, so that
// Ctrl+B, Ctrl+U, Ctrl+R and Ctrl+K work whichever of the two layouts is active.
int latinKeyOf(int key)
{
    switch (key) {
    case 0x418: // И
        return Qt::Key_B;
    case 0x413: // Г
        return Qt::Key_U;
    case 0x41A: // К
        return Qt::Key_R;
    case 0x41B: // Л
        return Qt::Key_K;
    default: return key;
    }
}

const std::string& partWithoutChannel()
{
    static const std::string s = std::string("Укажите канал: /part #канал [причина]");
    return s;
}

// What a command typed without what it needs says, in the window in view.
struct UsageWords
{
    std::string join = "Укажите канал: /join #канал [ключ]";
    std::string me = "Укажите действие: /me текст";
    std::string query = "Укажите ник: /query ник [текст]";
    std::string nick = "Укажите новый ник: /nick ник";
    std::string topic = "Укажите канал: /topic #канал [тема]";
    std::string whois = "Укажите ник: /whois ник";
    std::string notice = "Укажите адресата и текст: /notice ник|#канал текст";
    std::string ctcp = "Укажите ник и команду: /ctcp ник КОМАНДА [параметры]";
    std::string server = "Укажите сервер: /server хост [порт] [+ для TLS]";
    std::string connect = "Укажите сеть: /connect сеть";
    std::string noNetwork = "Нет такой сети: ";
};
const UsageWords& usage()
{
    static const UsageWords w;
    return w;
}

// "Отправить 5 строк в #chan?": the noun agrees with the number as Russian wants it.
std::string pasteQuestion(std::size_t count, std::string_view window)
{
    const std::size_t lastTwo = count % 100;
    const std::size_t last = count % 10;
    const char* noun = (lastTwo >= 11 && lastTwo <= 14) ? "строк"
                       : last == 1                      ? "строку"
                       : (last >= 2 && last <= 4)       ? "строки"
                                                        : "строк";
    return "Отправить " + std::to_string(count) + " " + noun + " в " + std::string(window) + "?";
}

// The first word of s (trimmed) and the rest after it (trimmed).
std::pair<std::string, std::string> firstWord(std::string_view s)
{
    s = text::trim(s);
    const std::size_t blank = s.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(s), std::string()};
    return {std::string(s.substr(0, blank)), std::string(text::trim(s.substr(blank + 1)))};
}

// A pasted text's lines: split at CR LF, CR, LF and the paragraph separator; empty lines go.
std::vector<std::string> pastedLines(std::string_view all)
{
    std::vector<std::string> lines;
    std::string line;
    const auto flush = [&] {
        if (!line.empty())
            lines.push_back(std::move(line));
        line.clear();
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '\r' || all[i] == '\n') {
            flush();
        } else if (all.substr(i, 3) == "\u2029") {
            flush();
            i += 2;
        } else {
            line += all[i];
        }
    }
    flush();
    return lines;
}

} // namespace

void TForm1::wireInputLine()
{
    // The keys used here are kept from the edit field, whose own Ctrl+K and Ctrl+U would delete text and whose Tab
    // would move the focus away. A failure inside (a write that fails) ends the handler in an error box, never in
    // the event loop.
    sEdit1->installEventFilter(new KeyFilter(
        [this](QKeyEvent* key) {
            int code = key->key();
            runCommand([&] { sEdit1KeyDown(code, key->modifiers()); });
            return code == 0;
        },
        sEdit1));
    // Every way text gets in (the keys, the context menu, the middle button, a drop) ends here; only a paste
    // brings line breaks.
    connect(sEdit1, &QLineEdit::textEdited, this,
            [this](const QString& now) { runCommand([&] { inputEdited(now); }); });
    // What the line held before a paste, given back when the paste is refused.
    connect(sEdit1, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (!now.contains(QLatin1Char('\n')) && !now.contains(QLatin1Char('\r')) &&
            !now.contains(QChar(QChar::ParagraphSeparator)))
            m_beforePaste = now;
    });
    m_pasteTimer.setSingleShot(true);
    connect(&m_pasteTimer, &QTimer::timeout, this, [this] { runCommand([this] { pasteTick(); }); });
    typeIntoInput(sListBox1);
}

void TForm1::typeIntoInput(QWidget* from)
{
    // Only text: the keys that copy, select, scroll or walk the list stay where they were pressed.
    from->installEventFilter(new KeyFilter(
        [this](QKeyEvent* key) {
            const Qt::KeyboardModifiers held =
                key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            const QString typed = key->text();
            if (held || typed.isEmpty() || !typed.front().isPrint())
                return false;
            sEdit1->setFocus();
            QCoreApplication::sendEvent(sEdit1, key);
            return true;
        },
        from));
}

void TForm1::sEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);
    const auto appendCode = [this](char code) {
        // At the caret, as a typed character goes (replacing a selection); the caret ends after the code.
        sEdit1->insert(QString(QChar(static_cast<char16_t>(code))));
    };
    if (ctrl)
        Key = latinKeyOf(Key);
    if (ctrl && Key == Qt::Key_K) {
        Key = 0;
        if (showColourPicker)
            showColourPicker();
    } else if (ctrl && Key == Qt::Key_B) {
        appendCode('\x02');
        Key = 0;
    } else if (ctrl && Key == Qt::Key_R) {
        appendCode('\x16');
        Key = 0;
    } else if (ctrl && Key == Qt::Key_U) {
        appendCode('\x1f');
        Key = 0;
    } else if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
        walkHistory(Key == Qt::Key_Up);
        Key = 0;
    } else if (Key == Qt::Key_Tab && !ctrl && !Shift.testFlag(Qt::AltModifier)) {
        completeInput();
        Key = 0;
    } else if (Key == Qt::Key_Backtab) {
        // Shift+Tab would move the focus away from the input line, and the typing after it would be lost.
        Key = 0;
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        const std::string line = text::fromQString(sEdit1->text());
        if (line.empty())
            return;
        sEdit1->clear();
        const std::string active = activeWindowName();
        if (!active.empty())
            sessionInView().registry().history(active).add(line);
        submitLine(line);
    }
}

void TForm1::walkHistory(bool older)
{
    const std::string active = activeWindowName();
    if (active.empty())
        return;
    // One input line serves every window: a walk begun in another window ends when this one's begins.
    if (!text::sameNick(m_historyWindow, active, NickCaseMapping())) {
        if (!m_historyWindow.empty())
            sessionInView().registry().history(m_historyWindow).endWalk();
        m_historyWindow = active;
    }
    InputHistory& history = sessionInView().registry().history(active);
    const std::optional<std::string> line = older ? history.older(text::fromQString(sEdit1->text())) : history.newer();
    if (line)
        sEdit1->setText(text::toQString(*line));
}

const std::vector<std::string>& TForm1::inputCommands()
{
    static const std::vector<std::string> words = {"away",  "connect", "ctcp",   "disconnect", "join",
                                                   "me",    "msg",     "nick",   "notice",     "part",
                                                   "query", "quit",    "server", "topic",      "whois"};
    return words;
}

CompletionSources TForm1::completionSources()
{
    CompletionSources s;
    s.mapping = NickCaseMapping();
    s.ownNick = irc().Nick();
    const std::string active = activeWindowName();
    if (const NickList* list = userListAt(FindUserList(active)))
        for (const std::string& entry : list->entries())
            s.nicks.push_back(GetClearNick(entry));
    if (!active.empty() && !events::isChannel(active) && !text::sameText(active, words().system))
        s.nicks.emplace_back(events::partyOf(active));
    s.speakers = m_speakers.of(active);
    for (int i = 0; i < sessionInView().registry().Count(); ++i)
        if (sessionInView().registry().kindAt(i) == WindowRegistry::Kind::View &&
            events::isChannel(sessionInView().registry().nameAt(i)))
            s.channels.push_back(sessionInView().registry().nameAt(i));
    s.commands = inputCommands();
    for (const std::string& line : m_aliases.Lines())
        if (const std::size_t tilde = line.find('~'); tilde != std::string::npos && tilde > 0)
            s.commands.push_back(line.substr(0, tilde));
    return s;
}

void TForm1::completeInput()
{
    const std::string line = text::fromQString(sEdit1->text());
    const std::size_t caret = text::byteOffset(line, static_cast<std::size_t>(sEdit1->cursorPosition()));
    const auto done = m_completer.complete(line, caret, completionSources());
    if (!done)
        return;
    sEdit1->setText(text::toQString(done->line));
    sEdit1->setCursorPosition(static_cast<int>(text::utf16Index(done->line, done->caret)));
}

void TForm1::noteSpeaker(const std::string& channel, const std::string& nick)
{
    m_speakers.spoke(channel, nick, NickCaseMapping());
}

void TForm1::inputEdited(const QString& now)
{
    if (!now.contains(QLatin1Char('\n')) && !now.contains(QLatin1Char('\r')) &&
        !now.contains(QChar(QChar::ParagraphSeparator)))
        return;
    std::vector<std::string> lines = pastedLines(text::fromQString(now));
    const QString before = m_beforePaste;
    sEdit1->clear();
    if (!pasteLines(activeWindowName(), std::move(lines)))
        sEdit1->setText(before);
}

bool TForm1::pasteLines(const std::string& window, std::vector<std::string> lines)
{
    if (window.empty() || lines.empty())
        return true;
    if (lines.size() > static_cast<std::size_t>(kPasteWithoutAsking)) {
        const QString question = text::toQString(pasteQuestion(lines.size(), events::partyOf(window)));
        bool yes = false;
        if (confirmPaste) {
            yes = confirmPaste(question);
        } else {
            QMessageBox box(QMessageBox::Question, QStringLiteral("MORVA"), question, QMessageBox::NoButton, this);
            QPushButton* send = box.addButton(QStringLiteral("Отправить"), QMessageBox::AcceptRole);
            box.setDefaultButton(box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
            box.exec();
            yes = box.clickedButton() == send;
        }
        if (!yes)
            return false;
    }
    if (!irc().Connected()) {
        sayInView(notConnected());
        return true;
    }
    for (std::string& line : lines)
        m_paste.emplace_back(window, std::move(line));
    pasteTick();
    return true;
}

void TForm1::pasteTick()
{
    m_pasteTimer.stop();
    const auto now = [this]() -> std::int64_t {
        if (pasteClock)
            return pasteClock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    while (!m_paste.empty()) {
        // A window closed or a link gone calls the rest of the paste off.
        if (!irc().Connected() ||
            sessionInView().registry().IndexOf(m_paste.front().first, WindowRegistry::Kind::View) < 0) {
            m_paste.clear();
            return;
        }
        if (!m_pacer.take(now())) {
            m_pasteTimer.start(static_cast<int>(std::max<std::int64_t>(1, m_pacer.waitMs(now()))));
            return;
        }
        const auto [window, line] = std::move(m_paste.front());
        m_paste.pop_front();
        if (text::sameText(window, words().system)) {
            showIn(window, cat({kHead, timeStamp(), events::kPlain, systemWindowHint()}));
            continue;
        }
        // The pieces of a line cut in several count against the pace as well.
        for (std::size_t pieces = sayTo(window, std::string(events::partyOf(window)), line, false); pieces > 1;
             --pieces)
            m_pacer.charge(now());
    }
}

void TForm1::sayInView(std::string_view coded)
{
    const std::string active = activeWindowName();
    if (!active.empty())
        showIn(active, coded);
}

void TForm1::echoOwn(const std::string& window, bool action, const std::string& text, bool connected)
{
    // The engine sends nothing while not connected; the window in view then says so instead of showing a
    // message that never left. The time stamp is taken after the send.
    if (!connected)
        sayInView(notConnected());
    else if (action)
        showIn(window, cat({kHead, timeStamp(), kActionHead, irc().Nick(), " ", text}));
    else
        showIn(window, cat({kHead, timeStamp(), kMessageHead, irc().Nick(), kMessageEnd, text}));
}

std::size_t TForm1::messageRoom(const std::string& target, std::string_view command)
{
    // Our own user and host as the server shows them to others, once it has relayed a line of ours; until then
    // the longest they may be.
    std::string user = "~" + irc().Username;
    std::size_t hostBytes = MessageSplitter::kUnknownHostLength;
    if (const TIdIRCUser* me = irc().MyUser()) {
        const std::string& address = me->Address();
        if (const std::size_t at = address.find('@'); at != std::string::npos) {
            user = address.substr(0, at);
            hostBytes = irc().WireLength(std::string_view(address).substr(at + 1));
        }
    }
    return MessageSplitter::room(irc().WireLength(irc().Nick()), irc().WireLength(user), hostBytes, command,
                                 irc().WireLength(target));
}

std::size_t TForm1::sayTo(const std::string& window, const std::string& party, const std::string& text, bool action)
{
    std::size_t room = messageRoom(party, "PRIVMSG");
    // "^AACTION " and the closing "^A" go around every piece of an action.
    if (action)
        room -= std::min(room, std::size_t{9});
    std::vector<std::string> pieces =
        MessageSplitter::split(text, std::max<std::size_t>(room, 1), irc().WireEncoding());
    // An empty text still goes as it always has (an action of nothing, a line of nothing but what the server
    // makes of it).
    if (pieces.empty())
        pieces.emplace_back();
    for (const std::string& piece : pieces) {
        const bool connected = irc().Connected();
        if (action)
            irc().SendAction(party, piece);
        else
            irc().SendPrivmsg(party, piece);
        // What goes to the server is the typed text; what shows (and is logged) hides a password to the service.
        echoOwn(window, action, action ? piece : maskMessageText(party, piece), connected);
        if (!connected)
            break;
    }
    return pieces.size();
}

void TForm1::sendTyped(const std::string& line)
{
    // The engine drops what it cannot send without a word; a typed command says so where it was typed.
    if (!irc().Connected())
        sayInView(notConnected());
    else
        irc().SendRaw(line);
}

void TForm1::submitLine(const std::string& line)
{
    const std::string active = activeWindowName();
    // Typing into nothing (no window yet) shows nothing and creates no window.

    // The system window has no one to talk to: a message or an action there would go to a user named after it.
    const bool system = text::sameText(active, words().system);
    // Whom the window in view talks to: its name without the mark of a private window.
    const std::string party(events::partyOf(active));

    if (line.front() != '/') {
        if (active.empty())
            return;
        if (system) {
            showIn(active, cat({kHead, timeStamp(), events::kPlain, systemWindowHint()}));
            return;
        }
        sayTo(active, party, line, false);
        return;
    }

    const std::string command = line.substr(1);
    const std::size_t blank = command.find(' ');
    const std::string word = text::lower(command.substr(0, blank));
    // Everything after the first blank, untrimmed; a command without a blank is its own argument text.
    const std::string args = blank == std::string::npos ? command : command.substr(blank + 1);

    if (word == "me") {
        if (active.empty())
            return;
        if (system) {
            showIn(active, cat({kHead, timeStamp(), events::kPlain, systemWindowHint()}));
            return;
        }
        // "/me" with nothing after it is no action: the word itself is never sent as one.
        if (blank == std::string::npos || text::trim(args).empty()) {
            showIn(active, cat({kHead, timeStamp(), events::kPlain, usage().me}));
            return;
        }
        sayTo(active, party, args, true);
    } else if ((word == "part" || word == "msg") && runInputCommand(word, args, blank != std::string::npos)) {
        // "/part", "/me" and "/msg" have always come before the aliases.
    } else if (m_aliases.IsAlias(word)) {
        // An alias comes before the other commands of the program: a user's own "/join" stays his.
        sendTyped(AliasList::ExpandAlias(m_aliases.GetAliasBody(word), command));
    } else if (runInputCommand(word, args, blank != std::string::npos)) {
    } else {
        sendTyped(command);
    }
}

bool TForm1::runInputCommand(const std::string& word, const std::string& args, bool hasArgs)
{
    const std::string active = activeWindowName();
    // The words after the command, trimmed; empty for a command typed alone.
    const std::string rest = hasArgs ? std::string(text::trim(args)) : std::string();
    const auto say = [&](const std::string& what) { sayInView(cat({kHead, timeStamp(), events::kPlain, what})); };

    if (word == "part") {
        // "/part", "/part <reason>", "/part #chan", "/part #chan <reason>": without a channel named, the channel
        // in view.
        std::string channel;
        std::string reason = rest;
        if (events::isChannel(rest)) {
            std::tie(channel, reason) = firstWord(rest);
        } else if (events::isChannel(active)) {
            channel = active;
        }
        if (channel.empty()) {
            say(partWithoutChannel());
            return true;
        }
        const std::string window = text::upper(channel);
        if (sessionInView().registry().IndexOf(window, WindowRegistry::Kind::View) >= 0) {
            leaveWindow(window, reason, channel);
        } else if (!irc().Connected()) {
            sayInView(notConnected());
        } else {
            irc().SendPart(channel, reason);
            sessionInView().setLeaving(window, true);
        }
    } else if (word == "msg") {
        const std::size_t split = args.find(' ');
        // Without a text, or without a target (a second blank right after "msg"), there is nothing to send: a
        // "PRIVMSG" without its target would only earn an error reply, and its echo would have no window.
        if (!hasArgs || split == std::string::npos || split == 0)
            return true;
        const std::string target = args.substr(0, split);
        sayTo(events::queryWindow(text::upper(target)), target, args.substr(split + 1), false);
    } else if (word == "join") {
        // "/join #chan [key]"; a name without a channel mark gets "#", as the join button does.
        auto [channel, key] = firstWord(rest);
        if (channel.empty()) {
            say(usage().join);
            return true;
        }
        if (!irc().Rules().isChannel(channel))
            channel.insert(0, 1, '#');
        if (!irc().Connected()) {
            sayInView(notConnected());
            return true;
        }
        askedToJoin(channel);
        irc().SendJoin(channel, key);
    } else if (word == "query") {
        // "/query nick [text]": the private window comes into view, and the text, when there is one, goes there.
        const auto [nick, message] = firstWord(rest);
        if (nick.empty()) {
            say(usage().query);
            return true;
        }
        const std::string window = events::queryWindow(text::upper(nick));
        const int view = FindMemo(window);
        if (QWidget* tab = tabAt(view + 1)) {
            sPageControl1->setCurrentWidget(tab);
            sPageControl1Change(sPageControl1);
        }
        if (!message.empty())
            sayTo(window, nick, message, false);
    } else if (word == "nick") {
        const std::string nick = firstWord(rest).first;
        if (nick.empty())
            say(usage().nick);
        else
            sendTyped("NICK " + nick);
    } else if (word == "topic") {
        // "/topic [#chan] [text]": in a channel window that channel unless another is named; no text asks for the
        // topic.
        std::string channel;
        std::string topic = rest;
        if (events::isChannel(rest))
            std::tie(channel, topic) = firstWord(rest);
        else if (events::isChannel(active))
            channel = active;
        if (channel.empty())
            say(usage().topic);
        else if (!irc().Connected())
            sayInView(notConnected());
        else if (topic.empty())
            irc().SendRaw("TOPIC " + channel);
        else
            irc().SendTopic(channel, topic);
    } else if (word == "quit") {
        // Leaves every network.
        m_paste.clear();
        m_pasteTimer.stop();
        for (const auto& net : m_sessions)
            net->disconnectFromServer(rest);
    } else if (word == "disconnect") {
        Session* net = rest.empty() ? &sessionInView() : sessionByName(rest);
        if (!net)
            say(usage().noNetwork + rest);
        else if (net == &sessionInView())
            disconnectFromServer();
        else
            net->disconnectFromServer();
    } else if (word == "connect") {
        Session* net = rest.empty() ? nullptr : sessionByName(rest);
        if (rest.empty())
            say(usage().connect);
        else if (!net)
            say(usage().noNetwork + rest);
        else
            net->connectNow();
    } else if (word == "server") {
        // "/server host [port] [+]": the network in view goes to that server ("+" or "+port" for TLS).
        std::istringstream in(rest);
        std::string host;
        std::string port;
        std::string tls;
        in >> host >> port >> tls;
        if (host.empty()) {
            say(usage().server);
            return true;
        }
        Session& net = sessionInView();
        ConnectionSettings& c = net.connection();
        c.host = host;
        c.tls = tls == "+" || port == "+" || (!port.empty() && port.front() == '+');
        const std::string digits = !port.empty() && port.front() == '+' ? port.substr(1) : port;
        const auto number = text::toInt(digits);
        c.port = number && *number > 0 && *number < 65536 ? static_cast<int>(*number) : (c.tls ? 6697 : 6667);
        if (net.IdIRC1.Connected() || net.connecting())
            net.disconnectFromServer();
        net.connectNow();
    } else if (word == "whois") {
        if (rest.empty())
            say(usage().whois);
        else
            sendTyped("WHOIS " + rest);
    } else if (word == "away") {
        // Without a text: back again.
        sendTyped(rest.empty() ? std::string("AWAY") : "AWAY :" + rest);
    } else if (word == "notice") {
        const auto [target, message] = firstWord(rest);
        if (target.empty() || message.empty()) {
            say(usage().notice);
            return true;
        }
        const bool connected = irc().Connected();
        for (const std::string& piece : MessageSplitter::split(
                 message, std::max<std::size_t>(messageRoom(target, "NOTICE"), 1), irc().WireEncoding())) {
            irc().SendNotice(target, piece);
            if (connected)
                sayInView(cat({kHead, timeStamp(), events::kPlain,
                               "\x03"
                               "4-> *",
                               target, "* ", piece}));
        }
        if (!connected)
            sayInView(notConnected());
    } else if (word == "ctcp") {
        // "/ctcp nick COMMAND [args]"; a query without arguments goes without the blank before its end.
        const auto [target, query] = firstWord(rest);
        const auto [what, params] = firstWord(query);
        if (target.empty() || what.empty()) {
            say(usage().ctcp);
            return true;
        }
        const bool connected = irc().Connected();
        if (params.empty())
            irc().SendPrivmsg(target, "\x01" + text::upper(what) + "\x01");
        else
            irc().SendCtcpQuery(target, what, params);
        if (!connected)
            sayInView(notConnected());
        else
            sayInView(cat({kHead, timeStamp(), events::kPlain,
                           "\x03"
                           "4-> [",
                           target, "] ", text::upper(what), params.empty() ? "" : " ", params}));
    } else {
        return false;
    }
    return true;
}

} // namespace morva
