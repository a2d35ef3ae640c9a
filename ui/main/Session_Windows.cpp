// A session's windows: its registry of text views, tabs and nick lists, and the nick list operations.
#include "skin/SkinManager.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/main/ChatLog.h"
#include "ui/main/EventText.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/Session.h"
#include "ui/main/SessionHost.h"
#include "view/NickColours.h"
#include "view/TIRCMemo.h"

#include <algorithm>

#include <QCollator>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace morva {
namespace {

constexpr int kWindowTextLimit = 64 * 1024 * 1024;

} // namespace

int Session::FindMemo(const std::string& name)
{
    if (!m_host.registryOpen())
        return -1;
    const int found = m_registry.IndexOf(name, WindowRegistry::Kind::View);
    if (found >= 0)
        return found;

    auto* tab = new QWidget(m_host.tabParent());
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TIRCMemo(tab);
    view->Clear();
    view->setFont(m_host.windowFont().font);
    view->setReadOnly(true);
    // Room for a day of a busy channel: the view's own default (16 MiB) holds about 160,000 lines of chat, and
    // Cyrillic takes two bytes a letter since the text became UTF-8. A line costs about 170 bytes held, so this
    // limit stays within about 110 MiB at its fullest.
    view->setMaxLength(kWindowTextLimit);
    // A window that appears because a line arrived must not take the typing away from the input line.
    view->setFocusPolicy(Qt::ClickFocus);
    m_host.typeIntoInput(view);
    // Logging may be turned on while the window is open (the settings dialog).
    view->setLineObserver([this, name](std::string_view line) {
        if (m_log)
            m_log->write(name, line);
    });
    layout->addWidget(view);
    // The page is registered before it is added: adding the first page makes it current, and the refresh that
    // follows looks the new window up.
    const int at = m_registry.Add(name, view, tab);
    m_host.addTab(*this, tab, text::toQString(events::partyOf(name)));
    m_host.refreshTab(tab);
    return at;
}

int Session::FindUserList(const std::string& name) const
{
    if (!m_host.registryOpen())
        return -1;
    return m_registry.IndexOf(name + std::string(WindowRegistry::kListSuffix), WindowRegistry::Kind::List);
}

bool Session::DeleteTabs(const std::string& name)
{
    if (!m_host.registryOpen())
        return false;
    const int i = m_registry.IndexOf(name, WindowRegistry::Kind::View);
    if (i < 0)
        return false;
    // No other work runs in here (a handler of an incoming line may close a window, and must not let the lines
    // behind it run first). The window leaves the registry whole, then its widgets go, found by identity.
    const QPointer<TIRCMemo> view = m_registry.viewAt(i);
    const QPointer<QWidget> tab = m_registry.tabAt(i + 1);
    const WindowRegistry::Kind order[] = {WindowRegistry::Kind::View, WindowRegistry::Kind::Tab,
                                          WindowRegistry::Kind::List};
    for (const WindowRegistry::Kind kind : order)
        if (i < m_registry.Count() && m_registry.kindAt(i) == kind)
            m_registry.RemoveAt(i);

    m_host.forgetTab(tab.data());
    delete view.data();
    if (m_log)
        m_log->close(name);
    // What the window showed went with it: a window opened again shows a playback of it, and the keys of
    // windows long closed do not pile up.
    m_seenTagged.erase(text::upper(name));
    delete tab.data();
    return true;
}

int Session::FindNickEntry(const std::string& nick, const std::string& channel) const
{
    const NickList* list = userListAt(FindUserList(text::upper(channel)));
    return list ? list->IndexOfNick(nick) : -1;
}

void Session::AddNick(const std::string& channel, const std::string& entry)
{
    if (NickList* list = userListAt(FindUserList(text::upper(channel))))
        list->Add(entry);
}

void Session::DelNick(const std::string& channel, const std::string& nick)
{
    NickList* list = userListAt(FindUserList(text::upper(channel)));
    if (!list)
        return;
    list->Delete(list->IndexOfNick(GetClearNick(nick)));
}

int Session::viewOfTab(const QWidget* tab) const
{
    if (!tab)
        return -1;
    const int t = m_registry.IndexOfObject(tab);
    // A window's three entries stand together; a page whose entries were taken apart is no window.
    if (t < 1 || t + 1 >= m_registry.Count() || m_registry.kindAt(t) != WindowRegistry::Kind::Tab ||
        m_registry.kindAt(t - 1) != WindowRegistry::Kind::View ||
        m_registry.kindAt(t + 1) != WindowRegistry::Kind::List)
        return -1;
    return t - 1;
}

std::string Session::windowInView() const
{
    const int view = viewOfTab(m_host.tabInView());
    return view >= 0 ? m_registry.nameAt(view) : std::string();
}

std::vector<int> Session::windowViews() const
{
    std::vector<int> views;
    for (int i = 0; i + 2 < m_registry.Count(); ++i)
        if (m_registry.kindAt(i) == WindowRegistry::Kind::View &&
            m_registry.kindAt(i + 1) == WindowRegistry::Kind::Tab &&
            m_registry.kindAt(i + 2) == WindowRegistry::Kind::List)
            views.push_back(i);
    return views;
}

} // namespace morva
