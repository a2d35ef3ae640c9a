// The main window's start and end: FormCreate, LoadParam, FormShow, FormClose and SaveParam.
#include "popup/TMSNPopUp.h"
#include "skin/SkinManager.h"
#include "text/QtText.h"
#include "ui/dialogs/NetworkStore.h"
#include "ui/dialogs/NetworksDialog.h"
#include "ui/dialogs/StoredValues.h"
#include "ui/dialogs/TForm3.h"
#include "ui/dialogs/TForm5.h"
#include "ui/main/ChatLog.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/DisplaySync.h"
#include "ui/main/TForm1.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace morva {
namespace {

const QString kAliasFile = QStringLiteral("Aliases.txt");
const QString kIgnoreFile = QStringLiteral("ign.txt");

QString organization()
{
    return QStringLiteral("PelmarSoftware");
}
QString application()
{
    return QStringLiteral("MORVA");
}

std::string readText(const QSettings& s, const char* key, const char* def)
{
    return text::fromQString(readStoredString(s, QLatin1String(key), QString::fromUtf8(def)));
}

} // namespace

void TForm1::FormCreate()
{
    for (const auto& net : m_sessions)
        net->clearWindows();
    m_registryOpen = true;
    m_popup = std::make_unique<TMSNPopUp>();
    // A popup's address is the name of the window it speaks of: a click shows that window, and no browser opens.
    m_popup->Options.exclude(TMSNPopupOption::msnAutoOpenURL);
    m_popup->OnURLClick = [this](TMSNPopUp*, const std::string& window) { showWindowFromPopup(window); };
    m_ignore.Masks().clear();
    m_aliases.Lines() = m_files.load(kAliasFile);
    ParseAliasList();
    m_ignore.Masks() = m_files.load(kIgnoreFile);
    // An edit is written at once, so that a crash loses nothing; the write at close stays.
    m_aliases.OnChanged = [this] {
        if (!m_closed)
            saveLines(kAliasFile, m_aliases.FileLines());
    };
    m_ignore.OnChanged = [this] {
        if (!m_closed)
            saveLines(kIgnoreFile, m_ignore.Masks());
    };
    m_popup->TimeOut = 2;
    CreateSubMenu();
    m_font = ChosenFont{};
    m_font.font = font();
    LoadParam();
}

void TForm1::ParseAliasList()
{
    m_aliases.ParseAliasList();
}

void TForm1::reloadConnectionSettings()
{
    QSettings s(organization(), application());
    // "Настройки" edits the first network.
    takeFlatKeysIntoFirstNetwork(s);
    session(0).readConnection(s);
    session(0).readLinkSettings(s);
    loadNetworkConfigs();
}

void TForm1::loadNetworkConfigs()
{
    QSettings s(organization(), application());
    const std::vector<NetworkConfig> networks = loadNetworks(s);
    const bool logs = readStoredBool(s, QStringLiteral("Logs"), false);
    // Networks no longer in the list go (the first session always stays: it takes the first network).
    for (std::size_t i = m_sessions.size(); i-- > 1;) {
        const NetworkConfig& own = m_sessions[i]->network();
        // A bouncer's network stays while its parent does.
        const QString& id = own.bouncerParent.isEmpty() ? own.id : own.bouncerParent;
        const bool kept =
            std::any_of(networks.begin(), networks.end(), [&](const NetworkConfig& n) { return n.id == id; });
        if (!kept)
            removeSession(*m_sessions[i]);
    }
    for (std::size_t i = 0; i < networks.size(); ++i) {
        if (i == 0) {
            // The first network's connect settings are the single connection's keys, which the store writes for it.
            session(0).setNetwork(networks[0], true, logs);
            continue;
        }
        if (Session* known = sessionById(networks[i].id))
            known->setNetwork(networks[i], false, logs);
        else
            addSession(networks[i]);
    }
    // The first network's log folder depends on whether there are others.
    session(0).setNetwork(session(0).network(), true, logs);
    refreshAllTabs();
}

bool TForm1::openIrcUrl(const std::string& link)
{
    const std::optional<text::IrcUrl> url = text::parseIrcUrl(link);
    if (!url || m_closed)
        return false;
    QSettings s(organization(), application());
    std::vector<NetworkConfig> networks = loadNetworks(s);
    Session* net = nullptr;
    if (NetworkConfig* known = findNetworkFor(networks, url->host, url->portGiven ? url->port : 0))
        net = sessionById(known->id);
    if (!net) {
        // A server of no network: a new network with the first one's identity, kept in the list.
        NetworkConfig made = networkFromUrl(*url, networks.empty() ? NetworkConfig{} : networks.front());
        made.id = newNetworkId(networks);
        made.autoJoin.clear();
        networks.push_back(made);
        saveNetworks(s, networks);
        loadNetworkConfigs();
        net = sessionById(made.id);
    }
    if (!net)
        return false;
    for (const auto& [channel, key] : url->channels)
        net->joinNowOrLater(channel, key);
    if (!net->IdIRC1.Connected() && !net->connecting())
        net->connectNow();
    return true;
}

void TForm1::showNetworks()
{
    if (m_closed)
        return;
    if (!m_networksDialog) {
        m_networksDialog = new NetworksDialog(this);
        m_networksDialog->connectRequested = [this](const QString& id) {
            if (Session* net = sessionById(id))
                QTimer::singleShot(0, net, [net] { net->connectNow(); });
        };
        m_networksDialog->changed = [this] {
            // The first network's keys were written too: its connect settings follow them.
            QSettings s(organization(), application());
            session(0).readConnection(s);
            session(0).readLinkSettings(s);
            loadNetworkConfigs();
        };
    }
    m_networksDialog->exec();
}

void TForm1::LoadParam()
{
    const QSettings s(organization(), application());

    session(0).readConnection(s);
    m_skins.setSkinName(readStoredString(s, QStringLiteral("Skin"), SkinManager::kBuiltInName));
    m_skins.setExtendedBorders(readStoredBool(s, QStringLiteral("sk"), true));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desk = screen ? screen->geometry().size() : QSize(1024, 768);
    const int left = readStoredInt(s, QStringLiteral("psl"), 0);
    const int top = readStoredInt(s, QStringLiteral("pst"), 0);
    const int width = readStoredInt(s, QStringLiteral("psw"), static_cast<int>(std::lround(desk.width() / 1.2)));
    const int height = readStoredInt(s, QStringLiteral("psh"), static_cast<int>(std::lround(desk.height() / 1.2)));
    applyGeometry(left, top, width, height);

    session(0).readLinkSettings(s);
    loadNetworkConfigs();

    const std::string fontText = readText(s, "font", "");
    if (!fontText.empty())
        StrToFont(fontText, m_font);
    loadAppearance();
}

void TForm1::loadAppearance()
{
    const QSettings s(organization(), application());
    m_mentions.setWords(readText(s, "HighlightWords", ""));
    m_popupRule.mentionsOnly = readStoredBool(s, QStringLiteral("PopupMentionsOnly"), false);
    m_notifyMode = readStoredNotifyMode(s);
    const bool colours = readStoredBool(s, QStringLiteral("NickListColours"), false);
    if (colours != m_nickListColours) {
        m_nickListColours = colours;
        m_boxOwner.clear(); // drawn again from scratch
        sPageControl1Change(sPageControl1);
    }
}

void TForm1::applyGeometry(int left, int top, int width, int height)
{
    QRect r(left, top, std::max(width, minimumWidth()), std::max(height, minimumHeight()));
    // A stored place on a screen that is no longer there (or a damaged value) would put the window out of reach:
    // it is brought back onto the primary screen, as large as fits.
    const QScreen* screen = QGuiApplication::primaryScreen();
    bool reachable = false;
    for (const QScreen* sc : QGuiApplication::screens())
        reachable = reachable || sc->geometry().intersected(r).width() >= 100;
    if (screen && !reachable) {
        const QRect avail = screen->availableGeometry();
        r.setSize(r.size().boundedTo(avail.size()).expandedTo(minimumSize()));
        r.moveTopLeft(avail.topLeft());
    }
    move(r.topLeft());
    resize(r.size());
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_reframing || m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    FormShow();
}

void TForm1::FormShow()
{
    // The first paint of the window (a whole window of freshly mapped pixels) is awaited by the first connect,
    // so that it lands neither in the connect wait nor among the server's first replies.
    if (QWindow* window = windowHandle(); window && !window->isExposed())
        window->installEventFilter(this);
    else
        m_firstPaintDone = true;
    // "AutoConnect": the connect command, from the event loop right after the window is up, so that a slow or
    // refused connect never holds up the first paint.
    if (session(0).connection().autoConnect)
        QTimer::singleShot(0, this, [this] { ToolButton1Click(); });
    // The other networks the profile connects at start, each after the one before.
    for (std::size_t i = 1; i < m_sessions.size(); ++i)
        if (m_sessions[i]->connection().autoConnect)
            QTimer::singleShot(0, m_sessions[i].get(), [net = m_sessions[i].get()] { net->connectNow(); });
    // Links on the command line: each one's network connects and its channel comes into view.
    for (const QString& a : m_options.arguments)
        if (a.startsWith(QLatin1String("irc://"), Qt::CaseInsensitive) ||
            a.startsWith(QLatin1String("ircs://"), Qt::CaseInsensitive))
            QTimer::singleShot(0, this, [this, url = a.toStdString()] { openIrcUrl(url); });
    if (m_options.offerNetworksAtFirstStart) {
        const QSettings s(organization(), application());
        if (!s.contains(QStringLiteral("Networks/Order")) && !s.contains(QStringLiteral("Server")) &&
            !s.contains(QStringLiteral("Host")))
            QTimer::singleShot(0, this, [this] { showNetworks(); });
    }
    if (!m_options.arguments.isEmpty() && m_options.arguments.front().toUpper() == QLatin1String("/COOL"))
        showMessage(QStringLiteral("ЫЫ:)\r\nВы нашли эту пасхалкутеперь вы самый кульный юзер MORVA-а"));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints while it handles the expose; what follows in the event loop comes after the painting.
    if (event->type() == QEvent::Expose && watched == windowHandle() && !m_firstPaintDone) {
        QTimer::singleShot(0, this, [this] {
            // An expose that hides the window (minimised) is not the painting awaited.
            QWindow* window = windowHandle();
            if (m_firstPaintDone || (window && !window->isExposed()))
                return;
            m_firstPaintDone = true;
            if (window)
                window->removeEventFilter(this);
            // The painting is done here; the display copies it in its own time, and the next paint would wait
            // for that copy wherever it falls. Waiting for it now keeps it out of the first replies.
            syncWithDisplay();
            if (m_firstPaintWait)
                m_firstPaintWait->quit();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::awaitFirstPaint()
{
    if (m_firstPaintDone || m_firstPaintWait || m_closed || !isVisible() || isMinimized())
        return;
    QEventLoop wait;
    m_firstPaintWait = &wait;
    QTimer::singleShot(kFirstPaintWaitMs, &wait, &QEventLoop::quit);
    // Between the link and the registration no click or key may act: a command typed now would reach the server
    // before NICK and USER, a disconnect would leave the connect half done.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    m_firstPaintWait = nullptr;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm1::SaveParam()
{
    QSettings s(organization(), application());
    // A minimised or maximised window is stored at its normal place, where the next start shows it.
    const QRect r = (isMinimized() || isMaximized()) ? normalGeometry() : QRect(pos(), size());
    s.setValue(QStringLiteral("psl"), QString::number(r.left()));
    s.setValue(QStringLiteral("pst"), QString::number(r.top()));
    s.setValue(QStringLiteral("psw"), QString::number(r.width()));
    s.setValue(QStringLiteral("psh"), QString::number(r.height()));
}

void TForm1::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_firstPaintWait)
        m_firstPaintWait->quit();
    // From here on no engine event reaches the window, also while the connections are being closed below.
    for (const auto& net : m_sessions)
        net->unwireEngineEvents();
    Timer1.stop();

    SaveParam();
    for (const auto& net : m_sessions)
        net->clearWindows();
    m_registryOpen = false;
    m_popup.reset();
    m_desktop.reset();
    saveLines(kIgnoreFile, m_ignore.Masks());
    saveLines(kAliasFile, m_aliases.FileLines());
    {
        QSettings s(organization(), application());
        s.setValue(QStringLiteral("font"), text::toQString(FontToStr(m_font)));
        s.sync();
    }
    m_ignore.Masks().clear();
    m_aliases.Lines().clear();
    // Every server hears that we leave (everyone in our channels reads why).
    for (const auto& net : m_sessions)
        net->close();
}

void TForm1::saveLines(const QString& fileName, const std::vector<std::string>& lines)
{
    QString error;
    if (!m_files.save(fileName, lines, &error))
        showMessage(QStringLiteral("Не удалось сохранить файл \"%1\": %2").arg(fileName, error), true);
}

} // namespace morva
