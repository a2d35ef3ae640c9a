// TForm1: the main window: window registry, nick lists, settings, and the program's start and end.
#pragma once

#include "engine/TIdIRC.h"
#include "ui/commands/AliasList.h"
#include "ui/commands/IgnoreList.h"
#include "ui/commands/LinePacer.h"
#include "ui/commands/NickCompleter.h"
#include "ui/commands/RecentSpeakers.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/dialogs/TForm5.h"
#include "ui/main/Mentions.h"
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
class Host;
class SkinManager;
class SkinTitleBar;
class TForm7;
class TIRCMemo;
class TMSNPopUp;
class TForm9;
struct LineMarks;

// What the incoming traffic needs of the channel settings dialog. While it shows it asks the server for its
// channel's modes, bans and topic; the replies are offered to it with the channel they name, and each says whether
// the dialog took it (it shows for that channel and is waiting for that reply). A reply it does not take is shown
// in the channel's window as usual. The dialog implements it; the main window holds it without owning it. UI
// thread only.
class ChannelSettingsLink
{
public:
    virtual ~ChannelSettingsLink() = default;
    virtual bool isShowing() const = 0;
    // The topic reply: into the topic field, remembered as the topic last loaded.
    virtual bool topicLoaded(const std::string& channel, const std::string& topic) = 0;
    // The mode reply: the letters of the channel's modes, without "+" and without parameters (empty for none).
    virtual bool modesLoaded(const std::string& /*channel*/, const std::string& /*modes*/) { return false; }
    // One ban-list reply: the mask, for the ban list.
    virtual bool banLoaded(const std::string& /*channel*/, const std::string& /*mask*/) { return false; }
};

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
};

// The main window. It owns the engine IdIRC1, the window registry (a text view, a tab and a nick list per
// window name), the popup notifier, the alias and ignore lists and the chosen font. Creating it runs FormCreate
// (which ends with LoadParam); closing it runs FormClose once. Everything here runs on the UI thread; engine
// events reach it there, and only while it is open.
//
// The registry hands out positions: FindMemo(name) is the position of the window's text view, FindUserList(name)
// that of its nick list; memoAt/userListAt give the objects. A position stays valid until the next DeleteTabs.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    TForm1(Host& host, SkinManager& skins, TForm1Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The connection settings loaded at start, held for the connect command and the automatic join.
    struct ConnectionSettings
    {
        std::string host;
        int port = 6667;
        std::string nick = "NewUser";
        std::string realName = "MORVA USER";
        std::string ident = "morva";
        std::string autoJoin = "#Dawnhall";
        bool autoConnect = false; // "AutoConnect": connect once the window is up
        bool logs = false;        // "Logs": keep a log of the windows
        bool reconnect = true;    // "Reconnect": connect again by itself after the link was lost
        std::string saslAccount;  // "SaslAccount", "SaslPass": the login while registering
        std::string saslPassword;
        bool saslRequired = false; // "SaslRequire": no registration without the login
        bool tls = false;          // "TLS": connect over TLS
        QString tlsCert;           // "TlsCert": the client certificate's PEM file, offered when set
        text::WireEncoding encoding = text::WireEncoding::Cp1251; // "Encoding": the wire's encoding
    };

    // --- The colour picker of the input line, created by the main program after this window and not owned here;
    // null until then. (The menus' dialogs are the QDialog pointers with the commands below.)
    TForm7* Form7 = nullptr;

    // --- The engine and the controls (named as the window's layout names them).
    TIdIRC IdIRC1;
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

    // --- Window registry.
    int FindMemo(const std::string& name);
    int FindUserList(const std::string& name) const;
    bool DeleteTabs(const std::string& name);
    void sPageControl1Change(QObject* Sender = nullptr);
    void Timer1Timer(QObject* Sender = nullptr);
    // Enables Timer1 unless it already runs: one refresh of the nick list box, 500 ms after the first call.
    void startTimer1();

    TIRCMemo* memoAt(int i) const { return m_registry.viewAt(i); }
    QWidget* tabAt(int i) const { return m_registry.tabAt(i); }
    NickList* userListAt(int i) const { return m_registry.listAt(i); }
    const WindowRegistry& registry() const { return m_registry; }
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

    // --- Incoming traffic (TForm1_Events.cpp, TForm1_Names.cpp). Bound to the engine by wireEngineEvents; none
    // lets a failure out to the engine.
    void IdIRC1Raw(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ACommand, const std::string& AContent,
                   bool& Suppress);
    void IdIRC1Names(TIdIRC* Sender, TIdIRCUsers* AUsers, TIdIRCChannel* AChannel);
    void IdIRC1NickChange(TIdIRC* Sender, TIdIRCUser* AUser, const std::string& ANewNick);
    void IdIRC1NickChanged(TIdIRC* Sender, const std::string& AOldNick);
    void IdIRC1ChannelMode(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel, const std::string& AChanName,
                           const std::string& AModes);
    void IdIRC1Kick(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCUser* AVictim, TIdIRCChannel* AChannel);
    void IdIRC1Kicked(TIdIRC* Sender, TIdIRCUser* AUser, TIdIRCChannel* AChannel);
    void IdIRC1Send(TIdIRC* Sender, const std::string& ACommand);
    void IdIRC1System(TIdIRC* Sender, TIdIRCUser* AUser, int ACmdCode, const std::string& ACommand,
                      const std::string& AContent);
    // What the engine says about the connection itself (TForm1_Connection.cpp): a dropped line, a lost link, the
    // nicks all refused.
    void IdIRC1Note(TIdIRC* Sender, TIdIRCNote ANote, const std::string& AText);
    void IdIRC1TlsRefused(TIdTCPClient* Sender, const TIdTlsRefusal& ARefusal);
    // Sets the notifier's title and text (their formatting codes left out) and shows one popup; a left click on it
    // brings this window forward with window (the title when empty) in view. By "Notify" the note goes to the
    // desktop's notifications instead, or to both; a note the desktop does not take shows as the popup. Only what
    // speaks to the user (a mention, a private message) goes to the desktop: other notes (a channel's line while
    // its tab is out of view) stay popups, and under "desktop" alone they are not shown.
    void ShowPopUp(const std::string& title, const std::string& text, const std::string& window = {},
                   bool toUser = true);
    // Whether the main window is the active one (popups depend on it); empty asks the window system. Tests set it.
    std::function<bool()> applicationActive;
    // The unread state of the windows out of view, and what counts as a mention.
    const TabActivity& activity() const { return m_activity; }
    const Mentions& mentions() const { return m_mentions; }
    const PopupRule& popupRule() const { return m_popupRule; }
    bool nickListColours() const { return m_nickListColours; }
    // Reads the appearance settings the window follows: "HighlightWords", "PopupMentionsOnly", "NickListColours",
    // "Notify".
    void loadAppearance();
    // Opens the search bar of the window in view (Ctrl+F).
    void openSearch();
    // Brings the main window to the front with that window's tab in view (a popup was clicked).
    void showWindowFromPopup(const std::string& window);
    // Whether the sender nick!address is on the ignore list.
    bool InIgnore(const std::string& nick, const std::string& address) const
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
    void setConnectionSettings(const ConnectionSettings& c) { m_connection = c; }
    // The automatic reconnect (TForm1_Connection.cpp): whether a try is due, and the wait before the next one.
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }
    int reconnectDelaySeconds() const { return m_reconnectDelay; }
    // The first wait after a loss and the longest, in seconds; tests shorten them.
    int reconnectFirstDelay = 5;
    int reconnectMaxDelay = 300;
    // How long a QUIT (the disconnect, /quit, closing the program) is given to reach the server before the link is
    // dropped, in milliseconds: until the server closes its end, at most this long.
    int quitWaitMs = 1000;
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
    bool closed() const { return m_closed; }

    const ConnectionSettings& connectionSettings() const { return m_connection; }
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
    // The window logs; null while logging is off.
    ChatLog* chatLog() const { return m_log.get(); }
    QToolButton* toolBarMenuButton() const { return m_toolBarMenuButton; }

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
    // All On... bindings of the engine sit here; unwireEngineEvents drops them all.
    void wireEngineEvents();
    void unwireEngineEvents();
    void saveLines(const QString& fileName, const std::vector<std::string>& lines);
    void showMessage(const QString& text, bool warning = false);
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
    // Text typed while a text view or the nick list has the focus goes to the input line, which takes the focus.
    void typeIntoInput(QWidget* from);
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
    // Says QUIT with reason (the program's name when empty) and drops the link; every window stays, the channels
    // marked offline, to be joined again by the next connect. A connect still under way is called off. No
    // automatic reconnect follows until the user connects again.
    void disconnectFromServer(const std::string& reason = {});
    // A channel's message or action was shown: its sender is the latest speaker there.
    void noteSpeaker(const std::string& channel, const std::string& nick);
    // Connecting (TForm1_Connection.cpp). connectToServer makes one try with the stored settings and says whether
    // the link came up; the reconnect schedules tries after a loss and rejoins the open channels once registered.
    bool connectToServer();
    // A connect try failed (the engine's text) or was called off by a disconnect: the system window says which.
    void connectFailed(std::string_view engineText);
    // The engine's connection settings from the stored ones (an STS policy and a trusted certificate included).
    void prepareLink();
    // The stored connection settings, and the early connect of TForm1Options::preconnect.
    void readConnection(const QSettings& s);
    // The server password and the window logs of the stored settings.
    void readLinkSettings(const QSettings& s);
    void preconnect();
    // After a refused certificate: asks the user to trust it for its host and, when trusted, keeps its fingerprint
    // under "TlsPins". True when the user trusted it.
    bool offerTrust(const TIdTlsRefusal& refusal);
    void scheduleReconnect();
    void cancelReconnect();
    // The keys the engine knew of its channels, kept for the rejoin (a channel it no longer knows keeps its key).
    void rememberChannelKeys();
    // The link is gone: each channel's nick list empties, and with say every window says "disconnected"; the tabs
    // stay for the next connect.
    void markWindowsOffline(bool say);
    void reconnectTimeout();
    void rejoinChannels();
    void applyStsPolicy(const std::string& policy);

    // Incoming traffic helpers (TForm1_Events.cpp).
    struct RawLine;
    // An error reply (400-599) the user caused: shown where the user looks.
    void rawErrorReply(const RawLine& l, int code);
    void rawPrivmsg(const RawLine& l);
    void rawNotice(const RawLine& l);
    void rawTopicReply(const RawLine& l);
    void rawJoin(const RawLine& l);
    void rawPart(const RawLine& l);
    void rawQuit(const RawLine& l);
    void rawTopic(const RawLine& l);
    // The server replies (TForm1_Replies.cpp).
    void rawWelcome(const RawLine& l);
    void rawServerInfo(const RawLine& l);
    void rawSupported(const RawLine& l);
    void rawServerNews(const RawLine& l);
    void rawServerCount(const RawLine& l);
    void rawWhoisUser(const RawLine& l);
    void rawWhoisServer(const RawLine& l);
    void rawWhoisIdle(const RawLine& l);
    void rawWhoisChannels(const RawLine& l);
    void rawWhoisOperator(const RawLine& l);
    void rawWhowasUser(const RawLine& l);
    void rawWhoisEnd(const RawLine& l);
    void rawWhoisAccount(const RawLine& l);
    void rawWhoisActually(const RawLine& l);
    void rawWhoisSecure(const RawLine& l);
    void rawWhoisCertificate(const RawLine& l);
    void rawAway(const RawLine& l);
    void rawUnaway(const RawLine& l);
    void rawNowAway(const RawLine& l);
    void rawInviting(const RawLine& l);
    void rawInvite(const RawLine& l);
    void rawNoTopic(const RawLine& l);
    void rawTopicSetBy(const RawLine& l);
    // The window in view, or the system window while there is none.
    std::string whereTheUserLooks() const;
    // "^B<nick>^B" + words + value where the user looks, nick being the reply's parameter after our own nick.
    void showAboutUser(const RawLine& l, std::string_view words, std::string_view value);
    void rawListStart(const RawLine& l);
    void rawListItem(const RawLine& l);
    void rawChannelModes(const RawLine& l);
    void rawBan(const RawLine& l);
    void rawAdmin(const RawLine& l);
    // Leaving: PART for a channel (with the reason, when there is one), and the window closes at once. The
    // channel's lines still in flight until the server's echo of the PART are dropped (m_leaving).
    // typed: the channel as the user wrote it, sent instead of the window's name.
    void leaveWindow(const std::string& window, const std::string& reason = {}, const std::string& typed = {});
    bool leaving(std::string_view channel) const;
    void setLeaving(const std::string& channel, bool on);
    // Appends line to the window of that name, creating it; an empty name and a channel being left show nothing.
    void showIn(const std::string& window, std::string_view line);
    // The same, noting the line as activity of that level when the window is out of view, with the marks given;
    // false when the line was dropped.
    bool showIn(const std::string& window, std::string_view line, TabActivity::Level level,
                const LineMarks* marks = nullptr);
    // A line someone said (a message or an action): head + nick + tail + text, the nick drawn in its colour. A line
    // that speaks to the user is highlighted and counted; the popup follows the popup rule.
    void showSaid(const std::string& window, std::string_view head, std::string_view nick, std::string_view tail,
                  std::string_view text, const std::string& popupTitle, const std::string& popupWindow);
    // Notes activity in the window whose text view is at registry position view, unless it is in view.
    void noteActivity(int view, TabActivity::Level level);
    // The caption (with the count) and the colour of a tab, and the title with the total.
    void refreshTab(QWidget* tab);
    void refreshTitle();
    // A tab came into view: it is read; the one that left gets its read marker.
    void tabShown(int page);
    bool appActive() const;
    // The same for a line of the window's own about the connection, said now whatever line is being handled: it
    // is never taken for a bouncer's playback.
    void showOwnNote(const std::string& window, std::string_view line);
    // Registry position of the text view of the tab at page, or -1.
    int viewOfPage(int page) const;
    // Renames in place, in the nick list at registry position list, every present form of oldNick to the same
    // prefix + newNick; line goes to the view at position view once per renamed entry.
    void renameNickForms(int list, int view, const std::string& oldNick, const std::string& newNick,
                         std::string_view line);
    bool channelSettingsShowing() const;
    // The time stamp of the line being handled: its server time when it carries one, otherwise the local time.
    const std::string& timeStamp();
    // The current local time as the lines show it, built once a second.
    const std::string& localTimeStamp();

    Host& m_host;
    SkinManager& m_skins;
    TForm1Options m_options;
    UserFiles m_files;
    WindowRegistry m_registry;
    // The window whose nick list the nick list box shows (upper case); empty while it shows none.
    std::string m_boxOwner;
    std::unique_ptr<TMSNPopUp> m_popup;
    std::unique_ptr<DesktopNotifier> m_desktop; // created by the first note for the desktop
    void showOwnPopUp(const std::string& title, const std::string& text, const std::string& window);
    void showOnDesktop(const std::string& title, const std::string& text, const std::string& window);
    AliasList m_aliases;
    IgnoreList m_ignore;
    ChannelSettingsLink* m_channelSettings = nullptr;
    std::string m_modesTakenFor;        // the channel whose mode reply the settings dialog just took
    std::string m_topicTakenFor;        // the channel whose topic reply the settings dialog just took
    std::vector<std::string> m_leaving; // channels parted whose PART the server has not echoed yet
    // Channels the user asked to join (/join, the join button) whose JOIN has not come yet: it brings them into view.
    std::vector<std::string> m_joinWanted;
    void askedToJoin(const std::string& channel);
    std::string m_stamp;
    std::string m_popupText;            // what ShowPopUp strips the codes into
    std::vector<FormatRun> m_popupRuns; // and the runs it drops
    long long m_stampSecond = -1;
    std::string m_taggedStamp; // the time stamp of a line that carries its own time
    // Per window (upper case), the server times and text hashes of the latest lines that carried a time: at most
    // kSeenTaggedPerWindow a window, the oldest going first, and none of a window once it is closed.
    static constexpr std::size_t kSeenTaggedPerWindow = 512;
    std::unordered_map<std::string, std::deque<std::pair<std::int64_t, std::size_t>>> m_seenTagged;
    ChosenFont m_font;
    ConnectionSettings m_connection;
    TabActivity m_activity;
    Mentions m_mentions;
    PopupRule m_popupRule;
    NotifyMode m_notifyMode = NotifyMode::Popup; // "Notify"
    bool m_nickListColours = false;
    QPointer<QWidget> m_tabInView;
    std::unique_ptr<ChatLog> m_log; // set while "Logs" is on
    std::string m_nowPlayingBlock = "AIMP2_RemoteInfo";
    bool m_connecting = false;
    std::unique_ptr<TIdTlsRefusal> m_refusal; // the certificate the connect now failing refused
    int m_stsPort = 0;              // the secure port the plain server just named: the next connect goes there over TLS
    bool m_refusalDeclined = false; // the last connect's certificate was refused and not trusted
    bool m_underSts = false;        // the link goes over TLS because the server asked for it: no certificate question
    bool m_disconnecting = false;   // the disconnect command runs; closing its windows lets other clicks in
    QTimer m_reconnectTimer;
    int m_reconnectDelay = 0;   // seconds of the wait now running or next
    bool m_rejoinDue = false;   // registered again after a loss: the open channels are joined again
    bool m_autoJoinDue = false; // this connection's user counts have not joined the auto-join channel yet
    bool m_stayOffline = false; // the user disconnected: no automatic reconnect until the user connects
    std::vector<std::pair<std::string, std::string>> m_rejoinKeys; // channel, key, as the engine knew them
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
    void awaitFirstPaint();
};

} // namespace morva
