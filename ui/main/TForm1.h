// TForm1: the main window: the host of the networks' sessions, tabs, nick list box, input line, settings, start and
// end.
#pragma once

#include "engine/TIdIRC.h"
#include "ui/commands/AliasList.h"
#include "ui/commands/IgnoreList.h"
#include "ui/commands/LinePacer.h"
#include "ui/commands/NickCompleter.h"
#include "ui/commands/RecentSpeakers.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/dialogs/TForm5.h"
#include "ui/main/ChannelSettingsLink.h"
#include "ui/main/Mentions.h"
#include "ui/main/Session.h"
#include "ui/main/SessionHost.h"
#include "ui/main/TabActivity.h"
#include "ui/main/UserFiles.h"
#include "ui/main/WindowRegistry.h"
#include "view/FormatParser.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QDialog;
class QEventLoop;
class QLineEdit;
class QSettings;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace morva {

class ChatLog;
class DesktopNotifier;
class FramelessFrame;
class NetworksDialog;
class Host;
class SkinManager;
class SkinTitleBar;
class TForm7;
class TIRCMemo;
class TMSNPopUp;
class TForm9;
struct LineMarks;

// What the main window takes from the program around it. Empty fields take the running program's values.
struct TForm1Options
{
    QString exeDir;        // the executable's folder ("Aliases.txt", "ign.txt")
    QString dataDir;       // the per-user data folder, where those files go when exeDir cannot be written
    QStringList arguments; // the command line after the program name
    bool useArguments = false;
    // Shows a message box; a warning when the second argument is true. Default: a modal QMessageBox.
    std::function<void(const QString& text, bool warning)> messageBox;
    // Asks whether to trust a server certificate that failed verification; true trusts it. Default: a modal
    // question box.
    std::function<bool(const QString& text)> confirmTrust;
    // With "AutoConnect" on, the link the connect command takes over once the window is shown is begun before the
    // window is built, so that the server answers meanwhile (the program's start; the registration still waits).
    bool preconnect = false;
    // With no network stored at all (neither a network list nor the older single connection's keys), the network
    // list is offered once the window is up (the program's first start).
    bool offerNetworksAtFirstStart = false;
};

// The main window. It hosts a Session per network (Session.h: its engine, windows, nick lists and link) and owns
// what they share: the tabs, the nick list box, the input line, popups and desktop notes, skins, aliases, the
// ignore list and the chosen font. The input line, the toolbar and the menus act on the network of the tab in
// view. Creating it runs FormCreate (which ends with LoadParam); closing it runs FormClose once. Everything here
// runs on the UI thread; engine events reach the sessions there, and only while the window is open.
//
// For the tools and tests that knew one network, IdIRC1, FindMemo, memoAt, registry() ... act on the first network,
// which always exists. A registry position stays valid until the next DeleteTabs.
class TForm1 : public QWidget, public SessionHost, public LinkTimings
{
    Q_OBJECT

    // The networks, in the order of their tabs; the first always exists. Declared first: IdIRC1 refers into it.
    std::vector<std::unique_ptr<Session>> m_sessions;

public:
    TForm1(Host& host, SkinManager& skins, TForm1Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The connection settings a network's connect uses (ui/main/Session.h).
    using ConnectionSettings = morva::ConnectionSettings;

    // --- The colour picker of the input line, created by the main program after this window and not owned here;
    // null until then. (The menus' dialogs are the QDialog pointers with the commands below.)
    TForm7* Form7 = nullptr;

    // --- The first network's engine, and the controls (named as the window's layout names them).
    TIdIRC& IdIRC1;
    // The channel list, created by the main program after this window and not owned here; null until then. (The
    // channel settings dialog is Form4 below; the replies reach it through setChannelSettings.)
    TForm9* Form9 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr; // connect
    QToolButton* ToolButton2 = nullptr; // disconnect
    QToolButton* ToolButton3 = nullptr; // join
    QToolButton* ToolButton4 = nullptr; // leave the current window
    QToolButton* ToolButton5 = nullptr; // channel settings
    QToolButton* ToolButton6 = nullptr; // exit
    QTabWidget* sPageControl1 = nullptr;
    QListWidget* sListBox1 = nullptr;
    QLineEdit* sEdit1 = nullptr;
    QMenu* MainMenu = nullptr;    // dropped down by the "MORVA" button
    QMenu* NickMenu = nullptr;    // the nick list box's context menu
    QMenu* ActionsMenu = nullptr; // "Действия" in NickMenu
    QTimer Timer1;

    // --- The networks (Session.h): the one of a tab page, the one of the tab in view (the first while no tab is).
    Session& session(int i) const { return *m_sessions[static_cast<std::size_t>(i)]; }
    int sessionCount() const { return static_cast<int>(m_sessions.size()); }
    Session* sessionOfPage(int page) const;
    Session* sessionOfTab(const QWidget* tab) const;
    Session& sessionInView() const;

    // Reads the stored networks again (TForm1_Settings.cpp): a new one gets a session, a removed one is
    // disconnected and its tabs closed, the others take their new settings at their next connect.
    void loadNetworkConfigs();
    // An irc:// or ircs:// link (the command line): the network of its server, or a new one made from the first
    // network's identity, connected when it is not, and the link's channel joined and brought into view. False when
    // it is no such link.
    bool openIrcUrl(const std::string& url);
    // The network list "Сети" (the settings menu, and the first start when main.cpp asks for it).
    void showNetworks();
    NetworksDialog* networksDialog() const { return m_networksDialog; }
    // The session of the network with that id, or of that name (case-blind); null when none.
    Session* sessionById(const QString& id) const;
    Session* sessionByName(std::string_view name) const;
    // Brings the tab n (0 the first) into view; a step of +1 or -1 through every tab, round.
    void showPage(int page);
    void stepPage(int step);

    // --- The first network's window registry (tests and tools).
    int FindMemo(const std::string& name);
    int FindUserList(const std::string& name) const;
    bool DeleteTabs(const std::string& name);
    void sPageControl1Change(QObject* Sender = nullptr);
    void Timer1Timer(QObject* Sender = nullptr);
    // Enables Timer1 unless it already runs: one refresh of the nick list box, 500 ms after the first call.
    void startTimer1();

    TIRCMemo* memoAt(int i) const { return session(0).memoAt(i); }
    QWidget* tabAt(int i) const { return session(0).tabAt(i); }
    NickList* userListAt(int i) const { return session(0).userListAt(i); }
    const WindowRegistry& registry() const { return session(0).registry(); }
    // The name of the window in view (its registry name); empty when there is no tab.
    std::string activeWindowName() const;
    // The name of the window on that page; empty when there is none.
    std::string windowNameOfPage(int page) const;
    // Whether the tab in view is the system window (known by its registry name, never by a caption).
    bool systemWindowInView() const;

    // --- Nick lists; channel names are looked up in upper case.
    int FindNickEntry(const std::string& nick, const std::string& channel) const;
    void AddNick(const std::string& channel, const std::string& entry);
    void DelNick(const std::string& channel, const std::string& nick);

    // Sets the notifier's title and text (their formatting codes left out) and shows one popup; a left click on it
    // brings this window forward with window (the title when empty) in view. By "Notify" the note goes to the
    // desktop's notifications instead, or to both; a note the desktop does not take shows as the popup. Only what
    // speaks to the user (a mention, a private message) goes to the desktop: other notes (a channel's line while
    // its tab is out of view) stay popups, and under "desktop" alone they are not shown.
    void ShowPopUp(const std::string& title, const std::string& text, const std::string& window = {},
                   bool toUser = true);
    void ShowPopUp(Session& session, const std::string& title, const std::string& text, const std::string& window,
                   bool toUser);
    // Whether the main window is the active one (popups depend on it); empty asks the window system. Tests set it.
    std::function<bool()> applicationActive;
    // The unread state of the windows out of view, and what counts as a mention.
    const TabActivity& activity() const { return m_activity; }
    const Mentions& mentions() const override { return m_mentions; }
    const PopupRule& popupRule() const override { return m_popupRule; }
    bool nickListColours() const { return m_nickListColours; }
    // Reads the appearance settings the window follows: "HighlightWords", "PopupMentionsOnly", "NickListColours",
    // "Notify".
    void loadAppearance();
    // Opens the search bar of the window in view (Ctrl+F).
    void openSearch();
    // Brings the main window to the front with that window's tab in view (a popup was clicked).
    void showWindowFromPopup(const std::string& window, Session* session = nullptr);
    // Whether the sender nick!address is on the ignore list.
    bool InIgnore(const std::string& nick, const std::string& address) const override
    {
        return m_ignore.InIgnore(nick, address);
    }
    // The channel settings dialog, once it exists; null (the default) counts as not showing.
    void setChannelSettings(ChannelSettingsLink* link) { m_channelSettings = link; }

    // --- Toolbar, main menu, nick menu, actions menu and now playing (TForm1_Commands.cpp). Every handler runs on
    // the UI thread; a failure inside one (a direct write without a connection) ends it and shows an error box.
    void ToolButton1Click(QObject* Sender = nullptr); // connect
    void ToolButton2Click(QObject* Sender = nullptr); // disconnect
    void ToolButton3Click(QObject* Sender = nullptr); // join a channel
    void ToolButton4Click(QObject* Sender = nullptr); // leave the window in view
    void ToolButton5Click(QObject* Sender = nullptr); // channel settings
    void ToolButton6Click(QObject* Sender = nullptr); // exit
    void A1Click(QObject* Sender = nullptr);          // "AIMP 2/3"
    void CreateSubMenu();
    void NewMenuClick(QAction* item);
    // Opens "Help.chm" from the executable's folder with the system's handler, or "Help.html" there when the file
    // or a handler is missing; the outcome is ignored (TForm1_Help.cpp).
    void OpenHelp();
    // The modal dialogs the menus open; their owners set them, and a null one opens nothing. Held as QDialog so
    // that the menus need none of their headers.
    QDialog* Form3 = nullptr;  // connection settings
    QDialog* Form4 = nullptr;  // channel settings
    QDialog* Form5 = nullptr;  // appearance
    QDialog* Form6 = nullptr;  // about
    QDialog* Form8 = nullptr;  // ignore list
    QDialog* Form10 = nullptr; // alias editor
    // Reads the stored connection settings again (the settings dialog saved them): the next connect uses them, and
    // "Logs" takes effect at once.
    void reloadConnectionSettings();
    // Tests and tools: the settings the connect command uses, and the shared-memory block the player publishes.
    void setConnectionSettings(const ConnectionSettings& c) { session(0).connection() = c; }
    // The first network's automatic reconnect: whether a try is due, and the wait before the next one. (The waits
    // themselves, which tests shorten, are the LinkTimings this window holds for every network.)
    bool reconnectPending() const { return session(0).reconnectPending(); }
    int reconnectDelaySeconds() const { return session(0).reconnectDelaySeconds(); }
    void setNowPlayingBlock(std::string name) { m_nowPlayingBlock = std::move(name); }

    // --- The input line, "В игнор" and "Справка" (TForm1_Input.cpp, TForm1_Ignore.cpp, TForm1_Help.cpp).
    // Key is a Qt key code; it becomes 0 when the key was used here, and the edit field then does not see it.
    void sEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void N32Click(QObject* Sender = nullptr);
    // Ctrl+K in the input line: shows the colour picker; empty while there is none.
    std::function<void()> showColourPicker;
    // Asks whether to send a paste of many lines; true sends. Empty: a modal question box.
    std::function<bool(const QString& question)> confirmPaste;
    // The clock that paces pasted lines, in milliseconds. Empty: the steady clock (tests set their own).
    std::function<std::int64_t()> pasteClock;
    // A paste of more lines than this asks first.
    static constexpr int kPasteWithoutAsking = 3;
    // Sends the pasted lines whose turn has come and starts the paste timer for the rest (its timeout calls this).
    void pasteTick();
    int pendingPasteLines() const { return static_cast<int>(m_paste.size()); }
    const QTimer& pasteTimer() const { return m_pasteTimer; }
    // The words the input line completes after "/": its own commands (the aliases join them).
    static const std::vector<std::string>& inputCommands();
    // Hands a local file to the system's handler; whether one took it. Empty: the desktop's own (tests replace it).
    std::function<bool(const QString& file)> openDocument;

    // --- Start, settings and end.
    void FormCreate();
    void LoadParam();
    void FormShow();
    void FormClose();
    void SaveParam();
    void ParseAliasList();
    bool closed() const override { return m_closed; }

    const ConnectionSettings& connectionSettings() const { return session(0).connection(); }
    ChosenFont& chosenFont() { return m_font; }
    std::vector<std::string>& aliasList() { return m_aliases.Lines(); }
    std::vector<std::string>& ignoreList() { return m_ignore.Masks(); }
    AliasList& aliases() { return m_aliases; }
    IgnoreList& ignore() { return m_ignore; }
    TMSNPopUp* popup() const { return m_popup.get(); }
    // The desktop's notifier, once a note has gone to it; null before.
    DesktopNotifier* desktopNotifier() const { return m_desktop.get(); }
    const UserFiles& userFiles() const { return m_files; }
    SkinManager& skins() const { return m_skins; }
    SkinTitleBar* titleBar() const { return m_titleBar; }
    // The first network's window logs; null while logging is off.
    ChatLog* chatLog() const;
    QToolButton* toolBarMenuButton() const { return m_toolBarMenuButton; }

    // --- What the sessions need of this window (SessionHost.h).
    bool registryOpen() const override { return m_registryOpen; }
    QWidget* tabParent() override;
    void addTab(Session& session, QWidget* tab, const QString& caption) override;
    QWidget* tabInView() const override;
    void bringIntoView(QWidget* tab) override;
    void forgetTab(QWidget* tab) override;
    void refreshTab(QWidget* tab) override;
    void refreshNickBox() override;
    void refreshNickBoxSoon() override { startTimer1(); }
    void noteActivity(QWidget* tab, TabActivity::Level level) override;
    void notify(Session& session, const std::string& title, const std::string& text, const std::string& window,
                bool toUser) override;
    bool appActive() const override;
    const ChosenFont& windowFont() const override { return m_font; }
    void typeIntoInput(QWidget* from) override;
    void noteSpeaker(const std::string& channel, const std::string& nick) override;
    ChannelSettingsLink* channelSettings() const override { return m_channelSettings; }
    TForm9* channelList() const override { return Form9; }
    void awaitFirstPaint() override;
    void showMessage(const QString& text, bool warning) override;
    bool confirmTrust(const QString& question) override;
    QString logFolder(const Session& session) const override;
    void bouncerNetworks(Session& parent, const std::vector<BouncerNetwork>& networks) override;
    void bouncerNetworkChanged(Session& parent, const BouncerNetwork& network, bool removed) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildMenus();
    QToolButton* addToolButton(const char* name, const char* icon, const QString& hint);
    void applyExtendedBorders(bool on);
    void applySkinColours();
    void applyGeometry(int left, int top, int width, int height);
    void saveLines(const QString& fileName, const std::vector<std::string>& lines);
    void showMessage(const QString& text) { showMessage(text, false); }
    // Commands (TForm1_Commands.cpp).
    void wireToolBar();
    // Runs a command; an exception out of it is shown in an error box instead of reaching the event loop.
    void runCommand(const std::function<void()>& body);
    // The nick menu's checks: a channel or private window in view (the first tab is not), an entry selected.
    bool firstTabInView() const;
    bool selectedEntry(std::string& entry) const;
    // A nick menu command on the selected user of the window in view; does nothing without both.
    void onSelectedUser(const std::function<void(const std::string& channel, const std::string& nick)>& body);
    // The own-action echo in the window in view, or the not-connected line there when nothing could go out.
    void sendActionToActive(const std::string& text);
    // The input line's key filter (TForm1_Input.cpp).
    void wireInputLine();
    void submitLine(const std::string& line);
    // A typed command's line to the server, or the not-connected line in the window in view.
    void sendTyped(const std::string& line);
    // Up and Down in the input line: the window in view's history, one line older or newer.
    void walkHistory(bool older);
    // Tab in the input line.
    void completeInput();
    CompletionSources completionSources();
    // Text that came into the input line with line breaks in it (a paste): its lines go out as messages.
    void inputEdited(const QString& now);
    // False when the user refused to send them.
    bool pasteLines(const std::string& window, std::vector<std::string> lines);
    // A message (or an action) from the window in view to party, cut to fit the relayed line, each piece sent
    // and echoed in window; the number of pieces sent.
    std::size_t sayTo(const std::string& window, const std::string& party, const std::string& text, bool action);
    // The own-message echo, or the not-connected line in the window in view when nothing went out.
    void echoOwn(const std::string& window, bool action, const std::string& text, bool connected);
    // The bytes a PRIVMSG or NOTICE to target has for its text, as the server relays it to the others.
    std::size_t messageRoom(const std::string& target, std::string_view command);
    // A line said in the window in view, for the echo of a command or its usage.
    void sayInView(std::string_view coded);
    // The commands of the input line (TForm1_Input.cpp): true when word was one of them.
    bool runInputCommand(const std::string& word, const std::string& args, bool hasArgs);
    // The disconnect of the network in view; a paste still going out goes no further.
    void disconnectFromServer(const std::string& reason = {});

    // What the input line and the commands do in the network in view (its session's own operations).
    TIdIRC& irc() const { return sessionInView().IdIRC1; }
    void showIn(const std::string& window, std::string_view line) { sessionInView().showIn(window, line); }
    const std::string& timeStamp() { return sessionInView().timeStamp(); }
    void leaveWindow(const std::string& window, const std::string& reason = {}, const std::string& typed = {})
    {
        sessionInView().leaveWindow(window, reason, typed);
    }
    void askedToJoin(const std::string& channel) { sessionInView().askedToJoin(channel); }
    // The caption (with the count) and the colour of a tab, and the title with the total.
    void refreshTitle();
    // A tab came into view: it is read; the one that left gets its read marker.
    void tabShown(int page);
    // Registry position of the text view of the tab at page in its session's registry, or -1.
    int viewOfPage(int page) const;
    Session& addSession(const NetworkConfig& network);
    // A network of a bouncer: a session of its own through the parent's server and identity, connected at once
    // (from the event loop) and never stored.
    void addBouncerChild(Session& parent, const BouncerNetwork& network);
    void removeSession(Session& session);
    // The small coloured square of a network's tabs while there are several networks.
    QIcon networkMark(const Session& session, bool server) const;
    void refreshAllTabs();
    // The first network, made before anything else of the window.
    static std::vector<std::unique_ptr<Session>> firstSession(Host& host, SessionHost& ui, const LinkTimings& t);

    Host& m_host;
    SkinManager& m_skins;
    TForm1Options m_options;
    UserFiles m_files;
    // The window whose nick list the nick list box shows (upper case); empty while it shows none.
    std::string m_boxOwner;
    const Session* m_boxSession = nullptr; // and the network it belongs to
    int m_lastSerial = 0;
    NetworksDialog* m_networksDialog = nullptr;
    std::unique_ptr<TMSNPopUp> m_popup;
    std::unique_ptr<DesktopNotifier> m_desktop; // created by the first note for the desktop
    void showOwnPopUp(const std::string& title, const std::string& text, const std::string& window);
    void showOnDesktop(const std::string& title, const std::string& text, const std::string& window);
    AliasList m_aliases;
    IgnoreList m_ignore;
    ChannelSettingsLink* m_channelSettings = nullptr;
    std::string m_popupText;            // what ShowPopUp strips the codes into
    std::vector<FormatRun> m_popupRuns; // and the runs it drops
    ChosenFont m_font;
    TabActivity m_activity;
    Mentions m_mentions;
    PopupRule m_popupRule;
    NotifyMode m_notifyMode = NotifyMode::Popup; // "Notify"
    bool m_nickListColours = false;
    QPointer<QWidget> m_tabInView;
    std::string m_nowPlayingBlock = "AIMP2_RemoteInfo";
    // The input line: Tab's cycle, the speakers it puts first, the window whose history Up and Down walk, and the
    // pasted lines waiting for their turn (window, text).
    NickCompleter m_completer;
    RecentSpeakers m_speakers;
    std::string m_historyWindow;
    std::deque<std::pair<std::string, std::string>> m_paste;
    LinePacer m_pacer;
    QTimer m_pasteTimer;
    QString m_beforePaste; // the input line as it was before the text with line breaks came in

    QWidget* m_frame = nullptr;
    QVBoxLayout* m_frameLayout = nullptr;
    FramelessFrame* m_frameless = nullptr;
    SkinTitleBar* m_titleBar = nullptr;
    QToolButton* m_toolBarMenuButton = nullptr;
    bool m_registryOpen = false;
    bool m_shownOnce = false;
    bool m_reframing = false;
    bool m_closed = false;
    // A connect made before the window has painted for the first time waits for that painting (at most
    // kFirstPaintWaitMs, for a window that is never exposed) between the link and the registration: the server
    // takes the connection at once, and the first and costliest paint does not interrupt its first replies.
    bool m_firstPaintDone = false;
    QEventLoop* m_firstPaintWait = nullptr;
    static constexpr int kFirstPaintWaitMs = 300;
};

} // namespace morva
