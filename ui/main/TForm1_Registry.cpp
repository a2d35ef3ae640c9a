// The main window's sessions and their tab pages, the nick list box refresh, and the first network's registry.
#include "skin/SkinManager.h"
#include "text/Cp1251.h"
#include "text/QtText.h"
#include "ui/dialogs/StoredValues.h"
#include "ui/main/ChatLog.h"
#include "ui/main/EventText.h"
#include "ui/main/NickPrefix.h"
#include "ui/main/TForm1.h"
#include "view/NickColours.h"
#include "view/TIRCMemo.h"

#include <algorithm>

#include <QCollator>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace morva {
Session* TForm1::sessionOfTab(const QWidget* tab) const
{
    for (const auto& s : m_sessions)
        if (s->ownsTab(tab))
            return s.get();
    return nullptr;
}

Session* TForm1::sessionOfPage(int page) const
{
    return page < 0 ? nullptr : sessionOfTab(sPageControl1->widget(page));
}

Session& TForm1::sessionInView() const
{
    Session* s = sPageControl1 ? sessionOfPage(sPageControl1->currentIndex()) : nullptr;
    return s ? *s : session(0);
}

Session* TForm1::sessionById(const QString& id) const
{
    for (const auto& s : m_sessions)
        if (s->id() == id)
            return s.get();
    return nullptr;
}

Session* TForm1::sessionByName(std::string_view name) const
{
    for (const auto& s : m_sessions)
        if (text::sameText(s->name(), name))
            return s.get();
    return nullptr;
}

Session& TForm1::addSession(const NetworkConfig& network)
{
    auto session = std::make_unique<Session>(m_host, *this, *this);
    session->serial = ++m_lastSerial;
    m_sessions.push_back(std::move(session));
    Session& added = *m_sessions.back();
    const QSettings s(QStringLiteral("PelmarSoftware"), QStringLiteral("MORVA"));
    added.setNetwork(network, false, readStoredBool(s, QStringLiteral("Logs"), false));
    refreshAllTabs();
    return added;
}

void TForm1::removeSession(Session& session)
{
    if (&session == m_sessions.front().get())
        return;
    session.disconnectFromServer();
    std::vector<std::string> names;
    for (const int view : session.windowViews())
        names.push_back(session.registry().nameAt(view));
    for (const std::string& name : names)
        session.DeleteTabs(name);
    session.close();
    if (m_boxSession == &session) {
        m_boxSession = nullptr;
        m_boxOwner.clear();
    }
    const auto it =
        std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& p) { return p.get() == &session; });
    // Not destroyed inside its own engine's event: the queue takes it.
    std::shared_ptr<Session> gone(std::move(*it));
    m_sessions.erase(it);
    QTimer::singleShot(0, this, [gone] {});
    refreshAllTabs();
}

void TForm1::addBouncerChild(Session& parent, const BouncerNetwork& network)
{
    for (const auto& s : m_sessions)
        if (s->network().bouncerParent == parent.id() && s->network().bouncerNetId == network.id)
            return;
    NetworkConfig child = parent.network();
    child.id = parent.id() + QLatin1Char('/') + QString::fromStdString(network.id);
    child.name = network.name.empty() ? network.id : network.name;
    child.bouncerParent = parent.id();
    child.bouncerNetId = network.id;
    child.autoJoin.clear();
    child.connectAtStart = false;
    Session& made = addSession(child);
    ConnectionSettings c = parent.connection();
    c.autoJoin.clear();
    c.autoConnect = false;
    made.connection() = c;
    made.IdIRC1.Password = parent.IdIRC1.Password;
    made.IdIRC1.BouncerNetId = network.id;
    // Not from inside the parent's event: the connect waits in the event loop.
    QTimer::singleShot(0, &made, [net = &made] { net->connectNow(); });
}

void TForm1::bouncerNetworks(Session& parent, const std::vector<BouncerNetwork>& networks)
{
    for (const BouncerNetwork& n : networks)
        addBouncerChild(parent, n);
    std::vector<QString> gone;
    for (const auto& s : m_sessions)
        if (s->network().bouncerParent == parent.id() &&
            std::none_of(networks.begin(), networks.end(),
                         [&](const BouncerNetwork& n) { return n.id == s->network().bouncerNetId; }))
            gone.push_back(s->id());
    for (const QString& id : gone)
        QTimer::singleShot(0, this, [this, id] {
            if (Session* s = sessionById(id))
                removeSession(*s);
        });
}

void TForm1::bouncerNetworkChanged(Session& parent, const BouncerNetwork& network, bool removed)
{
    if (!removed) {
        addBouncerChild(parent, network);
        return;
    }
    const QString id = parent.id() + QLatin1Char('/') + QString::fromStdString(network.id);
    QTimer::singleShot(0, this, [this, id] {
        if (Session* s = sessionById(id))
            removeSession(*s);
    });
}

QIcon TForm1::networkMark(const Session& session, bool server) const
{
    // Colours told apart at a glance on light and dark skins, by the network's place.
    static const QColor palette[] = {QColor(0x2e, 0x86, 0xde), QColor(0xe6, 0x7e, 0x22), QColor(0x27, 0xae, 0x60),
                                     QColor(0x8e, 0x44, 0xad), QColor(0xc0, 0x39, 0x2b), QColor(0x16, 0xa0, 0x85),
                                     QColor(0xd4, 0xac, 0x0d), QColor(0x7f, 0x8c, 0x8d)};
    int place = 0;
    for (std::size_t i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].get() == &session)
            place = static_cast<int>(i);
    // The server window's square is filled, its channels' and private windows' are a frame of the same colour: the
    // tabs read as a network and what belongs to it.
    const QColor colour = palette[place % static_cast<int>(std::size(palette))];
    QPixmap square(12, 12);
    square.fill(server ? colour : Qt::transparent);
    if (!server) {
        QPainter p(&square);
        p.setPen(QPen(colour, 2));
        p.drawRect(QRectF(1, 1, 10, 10));
    }
    return QIcon(square);
}

void TForm1::refreshAllTabs()
{
    if (!sPageControl1)
        return;
    for (int page = 0; page < sPageControl1->count(); ++page)
        refreshTab(sPageControl1->widget(page));
    refreshTitle();
}

void TForm1::showPage(int page)
{
    if (page >= 0 && page < sPageControl1->count())
        sPageControl1->setCurrentIndex(page);
}

void TForm1::stepPage(int step)
{
    const int n = sPageControl1->count();
    if (n > 0)
        sPageControl1->setCurrentIndex(((sPageControl1->currentIndex() + step) % n + n) % n);
}

QString TForm1::logFolder(const Session& session) const
{
    // One network keeps the folder of older versions; with several, each network has its own under it.
    const QString logs = QDir(m_options.dataDir).filePath(QStringLiteral("Logs"));
    if (m_sessions.size() < 2 || session.name().empty())
        return logs;
    QString folder = ChatLog::safeFileName(session.name());
    folder.chop(4); // the file name's ".log"
    return QDir(logs).filePath(folder);
}

int TForm1::viewOfPage(int page) const
{
    const Session* s = sessionOfPage(page);
    return s ? s->viewOfTab(sPageControl1->widget(page)) : -1;
}

QWidget* TForm1::tabParent()
{
    return sPageControl1;
}

void TForm1::addTab(Session& session, QWidget* tab, const QString& caption)
{
    // A network's pages stand together, in the order of the networks: a new one goes after the last of its own
    // (or of the networks before it).
    int at = 0;
    for (const auto& s : m_sessions) {
        for (int page = 0; page < sPageControl1->count(); ++page)
            if (s->ownsTab(sPageControl1->widget(page)) && sPageControl1->widget(page) != tab)
                at = std::max(at, page + 1);
        if (s.get() == &session)
            break;
    }
    sPageControl1->insertTab(at, tab, caption);
}

QWidget* TForm1::tabInView() const
{
    return sPageControl1 ? sPageControl1->currentWidget() : nullptr;
}

void TForm1::bringIntoView(QWidget* tab)
{
    sPageControl1->setCurrentWidget(tab);
    sPageControl1Change(sPageControl1);
}

void TForm1::forgetTab(QWidget* tab)
{
    m_activity.forget(tab);
    refreshTitle();
}

void TForm1::refreshNickBox()
{
    sPageControl1Change(sPageControl1);
}

int TForm1::FindMemo(const std::string& name)
{
    return session(0).FindMemo(name);
}

int TForm1::FindUserList(const std::string& name) const
{
    return session(0).FindUserList(name);
}

bool TForm1::DeleteTabs(const std::string& name)
{
    return session(0).DeleteTabs(name);
}

ChatLog* TForm1::chatLog() const
{
    return session(0).chatLog();
}

std::string TForm1::activeWindowName() const
{
    return windowNameOfPage(sPageControl1->currentIndex());
}

std::string TForm1::windowNameOfPage(int page) const
{
    // The registry's name, not the caption: the caption of a private window may read like the system window's.
    const Session* s = sessionOfPage(page);
    const int view = s ? s->viewOfTab(sPageControl1->widget(page)) : -1;
    return view >= 0 ? s->registry().nameAt(view) : std::string();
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
    Session& net = sessionInView();
    const bool refresh = !owner.empty() && owner == m_boxOwner && &net == m_boxSession;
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
    const NickList* list = net.userListAt(net.FindUserList(owner));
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
    m_boxSession = &net;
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
    return session(0).FindNickEntry(nick, channel);
}

void TForm1::AddNick(const std::string& channel, const std::string& entry)
{
    session(0).AddNick(channel, entry);
}

void TForm1::DelNick(const std::string& channel, const std::string& nick)
{
    session(0).DelNick(channel, nick);
}

} // namespace morva
