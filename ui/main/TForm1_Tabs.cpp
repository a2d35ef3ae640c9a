// The main window's tabs: their captions and unread marks, the title's count, popups and desktop notes.
#include "engine/TIdIRCUser.h"
#include "popup/TMSNPopUp.h"
#include "skin/SkinManager.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/dialogs/TForm5.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/EventText.h"
#include "ui/main/NickList.h"
#include "ui/main/RawLine.h"
#include "ui/main/SecretMask.h"
#include "ui/main/TForm1.h"
#include "util/WildMatch.h"
#include "view/AppendLine.h"
#include "view/FormatParser.h"
#include "view/TIRCMemo.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>

namespace morva {

using events::cat;

namespace {

// Between a network's number and a window's name in a popup's address.
constexpr char kAddressMark = '\x1f';

} // namespace

bool TForm1::appActive() const
{
    if (applicationActive)
        return applicationActive();
    return window()->isActiveWindow() && !window()->isMinimized();
}

void TForm1::noteActivity(QWidget* tab, TabActivity::Level level)
{
    if (level == TabActivity::Level::None || !tab || tab == sPageControl1->currentWidget())
        return;
    // A tab out of view that a flood fills changes only with its first line and with each mention.
    if (!m_activity.note(tab, level))
        return;
    refreshTab(tab);
    refreshTitle();
}

void TForm1::refreshTab(QWidget* tab)
{
    const int page = sPageControl1->indexOf(tab);
    const Session* net = sessionOfTab(tab);
    const int view = net ? net->viewOfTab(tab) : -1;
    if (page < 0 || view < 0)
        return;
    const std::string& name = net->registry().nameAt(view);
    const bool several = m_sessions.size() > 1;
    // With several networks, each network's server window bears its name and every tab its colour.
    QString caption = several && text::sameText(name, events::words().system) && !net->name().empty()
                          ? text::toQString(net->name())
                          : text::toQString(events::partyOf(name));
    const QIcon mark = several ? networkMark(*net, text::sameText(name, events::words().system)) : QIcon();
    if (several || !sPageControl1->tabIcon(page).isNull())
        sPageControl1->setTabIcon(page, mark);
    if (const int n = m_activity.count(tab); n > 0)
        caption += QStringLiteral(" (%1)").arg(n);
    if (sPageControl1->tabText(page) != caption)
        sPageControl1->setTabText(page, caption);
    // Colours that read on the skin's window, light or dark. The tab in view and a tab under the mouse take the
    // skin's own colours from its style sheet; the others are drawn in the colour set here (the skin's muted text
    // while nothing is unread).
    const bool dark = m_skins.skin().window.lightness() < 128;
    QColor colour = m_skins.skin().mutedText;
    switch (m_activity.level(tab)) {
    case TabActivity::Level::None: break;
    case TabActivity::Level::Event: colour = dark ? QColor(0x9a, 0xa8, 0xb8) : QColor(0x6a, 0x7f, 0x96); break;
    case TabActivity::Level::Message: colour = dark ? QColor(0x6c, 0xb4, 0xff) : QColor(0x00, 0x5a, 0xc8); break;
    case TabActivity::Level::Mention: colour = dark ? QColor(0xff, 0x7a, 0x5c) : QColor(0xc8, 0x28, 0x10); break;
    }
    // Setting a colour repaints the tab bar even when it is the same; a flooded tab out of view would repaint it
    // for every line.
    if (sPageControl1->tabBar()->tabTextColor(page) != colour)
        sPageControl1->tabBar()->setTabTextColor(page, colour);
}

void TForm1::refreshTitle()
{
    const int n = m_activity.total();
    QString title = n > 0 ? QStringLiteral("MORVA (%1)").arg(n) : QStringLiteral("MORVA");
    if (n > 0 && m_sessions.size() > 1 && sPageControl1) {
        // Which networks the unread lines are in: "MORVA (Dawnhall 3, Libera 1)".
        QStringList parts;
        for (const auto& net : m_sessions) {
            int unread = 0;
            for (const int view : net->windowViews())
                unread += m_activity.count(net->tabAt(view + 1));
            if (unread > 0)
                parts << QStringLiteral("%1 %2").arg(text::toQString(net->name())).arg(unread);
        }
        title = QStringLiteral("MORVA (%1)").arg(parts.join(QStringLiteral(", ")));
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TForm1::tabShown(int page)
{
    QWidget* tab = sPageControl1->widget(page);
    if (m_tabInView && m_tabInView != tab) {
        // What the user has seen of the window left ends here; the marker shows it on return.
        if (const Session* net = sessionOfTab(m_tabInView.data()))
            if (TIRCMemo* view = net->memoAt(net->viewOfTab(m_tabInView.data())))
                view->markRead();
    }
    m_tabInView = tab;
    if (!tab)
        return;
    m_activity.seen(tab);
    refreshTab(tab);
    refreshTitle();
}

void TForm1::openSearch()
{
    if (TIRCMemo* view = sessionInView().memoAt(viewOfPage(sPageControl1->currentIndex())))
        view->openSearch();
}

void TForm1::ShowPopUp(const std::string& title, const std::string& text, const std::string& window, bool toUser)
{
    ShowPopUp(session(0), title, text, window, toUser);
}

void TForm1::notify(Session& session, const std::string& title, const std::string& text, const std::string& window,
                    bool toUser)
{
    // With several networks the note says which one it comes from.
    if (m_sessions.size() > 1 && !session.name().empty())
        ShowPopUp(session, cat({"[", session.name(), "] ", title}), text, window, toUser);
    else
        ShowPopUp(session, title, text, window, toUser);
}

void TForm1::ShowPopUp(Session& session, const std::string& title, const std::string& text, const std::string& window,
                       bool toUser)
{
    if (!m_popup)
        return;
    // A full stack refuses another popup: in a flood of lines out of view the text need not even be made.
    const bool own = m_notifyMode != NotifyMode::Desktop && !m_popup->StackFull();
    const bool desktop = m_notifyMode != NotifyMode::Popup && toUser;
    if (!own && !desktop)
        return;
    // Both ways show plain text: the codes would show as boxes there.
    const auto plain = [this](const std::string& coded) {
        parseFormatCodes(coded, m_popupText, m_popupRuns);
        return m_popupText;
    };
    const std::string plainTitle = plain(title);
    const std::string plainText = plain(text);
    // The window it speaks of, by its own name (so that "#Chan" and "#chan" are one), with its network's number
    // in front while there are several.
    std::string about = window.empty() ? title : window;
    const int view = session.registry().IndexOf(about, WindowRegistry::Kind::View);
    if (view >= 0)
        about = session.registry().nameAt(view);
    if (sessionCount() > 1)
        about = std::to_string(session.serial) + kAddressMark + about;
    if (own)
        showOwnPopUp(plainTitle, plainText, about);
    if (desktop)
        showOnDesktop(plainTitle, plainText, about);
}

void TForm1::showOwnPopUp(const std::string& title, const std::string& text, const std::string& window)
{
    if (!m_popup)
        return;
    // The popup's address is the window it speaks of; its click handler (FormCreate) shows that window.
    m_popup->URL = window;
    m_popup->ShowPopUp(title, text);
}

void TForm1::showOnDesktop(const std::string& title, const std::string& text, const std::string& window)
{
    if (!m_desktop) {
        m_desktop = DesktopNotifier::create();
        m_desktop->OnActivated = [this](DesktopNotifier*, const std::string& w) { showWindowFromPopup(w); };
        // Only "desktop" leaves the note without a popup; "both" has shown it already.
        m_desktop->OnUnavailable = [this](DesktopNotifier*, const DesktopNote& note) {
            if (!m_closed && m_notifyMode == NotifyMode::Desktop)
                showOwnPopUp(note.title, note.text, note.window);
        };
    }
    // Keyed by the window's own name, so that "#Chan" and "#chan" replace one note.
    m_desktop->show(DesktopNote{window, title, text});
}

void TForm1::showWindowFromPopup(const std::string& address, Session* net)
{
    if (m_closed)
        return;
    std::string window = address;
    if (!net) {
        net = &session(0);
        // "<network number><mark><window>" while there are several networks.
        if (const std::size_t mark = address.find(kAddressMark); mark != std::string::npos) {
            window = address.substr(mark + 1);
            for (const auto& s : m_sessions)
                if (std::to_string(s->serial) == address.substr(0, mark))
                    net = s.get();
        }
    }
    if (const int view = net->registry().IndexOf(window, WindowRegistry::Kind::View); view >= 0) {
        if (QWidget* tab = net->tabAt(view + 1)) {
            sPageControl1->setCurrentWidget(tab);
            sPageControl1Change(sPageControl1);
        }
    }
    QWidget* top = this->window();
    if (top->isMinimized())
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    top->show();
    top->raise();
    top->activateWindow();
}

} // namespace morva
