// StateFile.
#include "app/StateFile.h"

#include "popup/TMSNPopUp.h"
#include "popup/TMouseLabel.h"
#include "popup/TfrmMSNPopUp.h"
#include "skin/SkinTitleBar.h"
#include "text/QtText.h"
#include "ui/main/EventText.h"
#include "ui/main/NickList.h"
#include "ui/main/TForm1.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace morva {
namespace {

void place(QString& out, const char* name, const QWidget* w)
{
    if (w == nullptr || !w->isVisible())
        return;
    const QPoint c = w->mapToGlobal(w->rect().center());
    out += QStringLiteral("place %1 %2 %3\n").arg(QLatin1String(name)).arg(c.x()).arg(c.y());
}

} // namespace

StateFile::StateFile(TForm1& form, QString path) : m_form(form), m_path(std::move(path))
{
    if (const QListWidget* box = m_form.sListBox1) {
        const auto changed = [this] { m_boxChanged = true; };
        const QAbstractItemModel* model = box->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StateFile::refresh);
    m_timer.start();
}

QString StateFile::pathFromEnvironment()
{
    return qEnvironmentVariable("MORVA_STATE_FILE");
}

std::string StateFile::windowOfPage(int page) const
{
    // The window's name, not the caption: a tab out of view adds its count of unread lines to the caption.
    const std::string name = m_form.windowNameOfPage(page);
    return name.empty() ? text::fromQString(m_form.sPageControl1->tabText(page)) : std::string(events::partyOf(name));
}

QString StateFile::picture() const
{
    QString out;
    out += QStringLiteral("active %1\n").arg(text::toQString(m_form.activeWindowName()));
    const QTabWidget* tabs = m_form.sPageControl1;
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
        const std::string name = windowOfPage(i);
        out += QStringLiteral("tab %1\n").arg(text::toQString(name));
        const Session* net = m_form.sessionOfPage(i);
        // The network of each tab, by the network's name: "network Dawnhall\t#Dawnhall".
        if (net)
            out += QStringLiteral("network %1\t%2\n").arg(text::toQString(net->name()), text::toQString(name));
        const int list = net ? net->FindUserList(name) : -1;
        if (const NickList* l = list >= 0 ? net->userListAt(list) : nullptr)
            out += nickLine(name, *l);
    }
    if (m_form.sListBox1)
        out += boxLine();
    if (const TMSNPopUp* notifier = m_form.popup()) {
        for (const TfrmMSNPopUp* p : notifier->openPopups())
            if (p->isVisible())
                out += QStringLiteral("popup %1\t%2\n").arg(p->lblTitle()->text(), p->lblText()->text());
    }
    // The newest popup on screen, for a click.
    if (const TMSNPopUp* notifier = m_form.popup(); notifier && !notifier->openPopups().empty())
        if (const TfrmMSNPopUp* p = notifier->openPopups().back(); p->isVisible())
            place(out, "popup", p);
    out += QStringLiteral("input %1\n").arg(m_form.sEdit1 ? m_form.sEdit1->text() : QString());
    place(out, "input", m_form.sEdit1);
    place(out, "ToolButton1", m_form.ToolButton1);
    place(out, "ToolButton2", m_form.ToolButton2);
    place(out, "ToolButton3", m_form.ToolButton3);
    place(out, "ToolButton4", m_form.ToolButton4);
    place(out, "ToolButton5", m_form.ToolButton5);
    place(out, "nicklist", m_form.sListBox1);
    if (const SkinTitleBar* bar = m_form.titleBar(); bar && bar->isVisible())
        place(out, "menu", bar->menuButton());
    else
        place(out, "menu", m_form.toolBarMenuButton());
    if (const QListWidget* box = m_form.sListBox1; box && box->isVisible() && box->count() > 0) {
        // Only the rows in sight can be clicked; a big channel's other thousands are skipped unmeasured.
        const QRect sight = box->viewport()->rect();
        const QModelIndex top = box->indexAt(QPoint(sight.left() + 1, sight.top()));
        for (int i = top.isValid() ? top.row() : 0; i < box->count(); ++i) {
            const QRect r = box->visualItemRect(box->item(i));
            if (r.top() > sight.bottom())
                break;
            if (!sight.intersects(r))
                continue;
            const QPoint c = box->viewport()->mapToGlobal(r.center());
            out += QStringLiteral("place nick:%1 %2 %3\n").arg(box->item(i)->text()).arg(c.x()).arg(c.y());
        }
    }
    if (const QTabWidget* tabs = m_form.sPageControl1; tabs && tabs->isVisible()) {
        const QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            const QPoint c = bar->mapToGlobal(bar->tabRect(i).center());
            out += QStringLiteral("place tab:%1 %2 %3\n").arg(text::toQString(windowOfPage(i))).arg(c.x()).arg(c.y());
        }
    }
    return out;
}

QString StateFile::nickLine(const std::string& window, const NickList& list) const
{
    NickLine& kept = m_nickLines[window];
    if (kept.revision != list.revision() || kept.line.isEmpty()) {
        std::size_t size = 8 + window.size();
        for (const std::string& e : list.entries())
            size += 1 + e.size();
        std::string line;
        line.reserve(size);
        line.append("nicks ").append(window);
        for (const std::string& e : list.entries())
            line.append(1, '\t').append(e);
        line += '\n';
        kept.line = text::toQString(line);
        kept.revision = list.revision();
    }
    return kept.line;
}

QString StateFile::boxLine() const
{
    if (m_boxChanged) {
        const QListWidget* box = m_form.sListBox1;
        QStringList items;
        items.reserve(box->count());
        for (int i = 0; i < box->count(); ++i)
            items << box->item(i)->text();
        m_boxLine = items.isEmpty() ? QStringLiteral("box\n")
                                    : QStringLiteral("box\t") + items.join(QLatin1Char('\t')) + QLatin1Char('\n');
        m_boxChanged = false;
    }
    return m_boxLine;
}

void StateFile::refresh()
{
    if (m_form.closed())
        return;
    QElapsedTimer cost;
    cost.start();
    const QString now = picture();
    m_timer.setInterval(std::max<int>(kIntervalMs, static_cast<int>(cost.elapsed()) * kCostFactor));
    if (now == m_last)
        return;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(now.toUtf8());
    if (f.commit())
        m_last = now;
}

} // namespace morva
