// The main window's window registry, the nick list box refresh and the nick list operations.
#include "skin/SkinManager.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "ui/main/ChatLog.h"
#include "ui/main/EventText.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/TForm1.h"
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

int TForm1::FindMemo(const std::string& name)
{
    if (!m_registryOpen)
        return -1;
    const int found = m_registry.IndexOf(name, WindowRegistry::Kind::View);
    if (found >= 0)
        return found;

    auto* tab = new QWidget(sPageControl1);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TIRCMemo(tab);
    view->Clear();
    view->setFont(m_font.font);
    view->setReadOnly(true);
    // Room for a day of a busy channel: the view's own default (16 MiB) holds about 160,000 lines of chat, and
    // Cyrillic takes two bytes a letter since the text became UTF-8. A line costs about 170 bytes held, so this
    // limit stays within about 110 MiB at its fullest.
    view->setMaxLength(kWindowTextLimit);
    // A window that appears because a line arrived must not take the typing away from the input line.
    view->setFocusPolicy(Qt::ClickFocus);
    typeIntoInput(view);
    // Logging may be turned on while the window is open (the settings dialog).
    view->setLineObserver([this, name](std::string_view line) {
        if (m_log)
            m_log->write(name, line);
    });
    layout->addWidget(view);
    // The page is registered before it is added: adding the first page makes it current, and the refresh that
    // follows looks the new window up.
    const int at = m_registry.Add(name, view, tab);
    sPageControl1->addTab(tab, text::toQString(events::partyOf(name)));
    refreshTab(tab);
    return at;
}

int TForm1::FindUserList(const std::string& name) const
{
    if (!m_registryOpen)
        return -1;
    return m_registry.IndexOf(name + std::string(WindowRegistry::kListSuffix), WindowRegistry::Kind::List);
}

bool TForm1::DeleteTabs(const std::string& name)
{
    if (!m_registryOpen)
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

    m_activity.forget(tab.data());
    refreshTitle();
    delete view.data();
    if (m_log)
        m_log->close(name);
    // What the window showed went with it: a window opened again shows a playback of it, and the keys of
    // windows long closed do not pile up.
    m_seenTagged.erase(text::upper(name));
    delete tab.data();
    return true;
}

std::string TForm1::activeWindowName() const
{
    return windowNameOfPage(sPageControl1->currentIndex());
}

std::string TForm1::windowNameOfPage(int page) const
{
    // The registry's name, not the caption: the caption of a private window may read like the system window's.
    const int view = viewOfPage(page);
    return view >= 0 ? m_registry.nameAt(view) : std::string();
}

bool TForm1::systemWindowInView() const
{
    return text::sameText(activeWindowName(), events::words().system);
}

void TForm1::sPageControl1Change(QObject* /*Sender*/)
{
    // A refresh of the list already shown (a join, a part, a mode, a nick change) keeps what the user is looking
    // at: the selected member, whatever its prefix has become, and the place in the box (held by its top entry
    // while that is unchanged, else by the scroll position). A tab change starts at the top with nothing selected.
    const std::string owner = sPageControl1->currentIndex() < 0 ? std::string() : activeWindowName();
    const bool refresh = !owner.empty() && owner == m_boxOwner;
    std::string selected;
    QString top;
    int scroll = 0;
    if (refresh) {
        if (const QListWidgetItem* it = sListBox1->currentItem(); it && it->isSelected())
            selected = GetClearNick(text::fromQString(it->text()));
        scroll = sListBox1->verticalScrollBar()->value();
        if (scroll > 0)
            if (const QListWidgetItem* it = sListBox1->itemAt(1, 1))
                top = it->text();
    }
    sListBox1->clear();
    m_boxOwner.clear();
    if (owner.empty())
        return;
    const NickList* list = userListAt(FindUserList(owner));
    if (!list)
        return;
    // By rank first (the server's highest prefix on top, members without one last), then by name: the prefix
    // characters' own order ("~" after the letters) says nothing of rank.
    struct Row
    {
        int rank;
        QString name;
        QString entry;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(list->Count()));
    for (const std::string& e : list->entries()) {
        const int rank = e.empty() ? 0 : PrefixRank(e.front());
        rows.push_back({rank, text::toQString(rank > 0 ? std::string_view(e).substr(1) : std::string_view(e)),
                        text::toQString(e)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        return collator.compare(a.name, b.name) < 0;
    });
    QStringList items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (Row& r : rows)
        items << std::move(r.entry);
    sListBox1->addItems(items);
    if (m_nickListColours) {
        const QColor base = m_skins.skin().base;
        for (int i = 0; i < sListBox1->count(); ++i)
            sListBox1->item(i)->setForeground(NickColours::colour(GetClearNick(text::fromQString(items[i])), base));
    }
    m_boxOwner = owner;
    if (!refresh) {
        sListBox1->scrollToTop();
        return;
    }
    // The rows are laid out now (cheap: they are of one height) so that the places below are the new ones.
    if (scroll > 0 || !selected.empty())
        sListBox1->doItemsLayout();
    if (scroll > 0) {
        const int row = top.isEmpty() ? -1 : static_cast<int>(items.indexOf(top));
        if (row >= 0)
            sListBox1->scrollToItem(sListBox1->item(row), QAbstractItemView::PositionAtTop);
        else
            sListBox1->verticalScrollBar()->setValue(scroll);
    }
    if (!selected.empty()) {
        for (int i = 0; i < sListBox1->count(); ++i) {
            if (!text::sameText(GetClearNick(text::fromQString(items[i])), selected))
                continue;
            // Selecting must not scroll: the entry may be out of sight.
            const int value = sListBox1->verticalScrollBar()->value();
            sListBox1->setCurrentRow(i);
            sListBox1->verticalScrollBar()->setValue(value);
            break;
        }
    }
}

void TForm1::Timer1Timer(QObject* /*Sender*/)
{
    Timer1.stop();
    sPageControl1Change(&Timer1);
}

void TForm1::startTimer1()
{
    if (!Timer1.isActive())
        Timer1.start();
}

int TForm1::FindNickEntry(const std::string& nick, const std::string& channel) const
{
    const NickList* list = userListAt(FindUserList(text::upper(channel)));
    return list ? list->IndexOfNick(nick) : -1;
}

void TForm1::AddNick(const std::string& channel, const std::string& entry)
{
    if (NickList* list = userListAt(FindUserList(text::upper(channel))))
        list->Add(entry);
}

void TForm1::DelNick(const std::string& channel, const std::string& nick)
{
    NickList* list = userListAt(FindUserList(text::upper(channel)));
    if (!list)
        return;
    list->Delete(list->IndexOfNick(GetClearNick(nick)));
}

} // namespace morva
