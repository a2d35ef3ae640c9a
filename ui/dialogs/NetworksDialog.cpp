// The list of networks.
#include "ui/dialogs/NetworksDialog.h"

#include "text/QtText.h"
#include "ui/dialogs/NetworkEditDialog.h"
#include "ui/dialogs/NetworkStore.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace morva {
namespace {

QSettings openStore()
{
    return QSettings(QStringLiteral("PelmarSoftware"), QStringLiteral("MORVA"));
}

QString serverText(const NetworkConfig& n)
{
    if (n.servers.empty())
        return QStringLiteral("нет серверов");
    const ServerAddress& first = n.servers.front();
    QString host = text::toQString(first.host);
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString out = host + QLatin1Char(':') + QString::number(first.port);
    if (first.tls)
        out += QStringLiteral(" (TLS)");
    if (n.servers.size() > 1)
        out += QStringLiteral(" и ещё %1").arg(n.servers.size() - 1);
    return out;
}

} // namespace

NetworksDialog::NetworksDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NetworksDialog"));
    setWindowTitle(QStringLiteral("Сети"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    list = new QTreeWidget(this);
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Сеть"), QStringLiteral("Сервер"), QStringLiteral("Ник")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setAlternatingRowColors(true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list->header()->setSectionsMovable(false);

    const auto button = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        return b;
    };
    addButton = button(QStringLiteral("Добавить"));
    editButton = button(QStringLiteral("Изменить"));
    removeButton = button(QStringLiteral("Удалить"));
    upButton = button(QStringLiteral("Вверх"));
    downButton = button(QStringLiteral("Вниз"));
    connectButton = button(QStringLiteral("Подключиться"));
    connectButton->setDefault(true);
    connectButton->hide();
    closeButton = button(QStringLiteral("Закрыть"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {addButton, editButton, removeButton})
        side->addWidget(b);
    side->addSpacing(12);
    side->addWidget(upButton);
    side->addWidget(downButton);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(connectButton);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    runEditor = [](NetworkEditDialog& editor) { return editor.exec() == QDialog::Accepted; };
    confirm = [this](const std::string& question) {
        return QMessageBox::question(this, windowTitle(), text::toQString(question)) == QMessageBox::Yes;
    };

    connect(addButton, &QPushButton::clicked, this, [this] { addClick(); });
    connect(editButton, &QPushButton::clicked, this, [this] { editClick(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { editClick(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeClick(); });
    connect(upButton, &QPushButton::clicked, this, [this] { moveClick(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { moveClick(1); });
    connect(connectButton, &QPushButton::clicked, this, [this] { connectClick(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });

    resize(560, 320);
    reload();
}

void NetworksDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        reload();
}

void NetworksDialog::reload()
{
    QSettings s = openStore();
    const int current = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : 0;
    m_networks = loadNetworks(s);
    fill(current);
}

void NetworksDialog::fill(int current)
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (const NetworkConfig& n : m_networks) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, text::toQString(n.name));
        item->setText(1, serverText(n));
        item->setText(2, text::toQString(n.nick));
        QStringList all;
        for (const ServerAddress& server : n.servers)
            all << text::toQString(server.host) + QLatin1Char(':') + QString::number(server.port) +
                       (server.tls ? QStringLiteral(" (TLS)") : QString());
        item->setToolTip(1, all.join(QLatin1Char('\n')));
    }
    if (!m_networks.empty())
        list->setCurrentItem(list->topLevelItem(std::clamp(current, 0, static_cast<int>(m_networks.size()) - 1)));
    updateButtons();
}

void NetworksDialog::updateButtons()
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    const bool any = row >= 0;
    editButton->setEnabled(any);
    removeButton->setEnabled(any);
    upButton->setEnabled(row > 0);
    downButton->setEnabled(any && row + 1 < static_cast<int>(m_networks.size()));
    connectButton->setVisible(static_cast<bool>(connectRequested));
    connectButton->setEnabled(any);
}

void NetworksDialog::save(int current)
{
    QSettings s = openStore();
    saveNetworks(s, m_networks);
    fill(current);
    if (changed)
        changed();
}

void NetworksDialog::addClick()
{
    // A new network starts with the identity the user already has.
    NetworkConfig fresh;
    fresh.encoding = text::WireEncoding::Auto;
    if (!m_networks.empty()) {
        const NetworkConfig& first = m_networks.front();
        fresh.nick = first.nick;
        fresh.altNick = first.altNick;
        fresh.ident = first.ident;
        fresh.realName = first.realName;
    }
    NetworkEditDialog editor(fresh, this);
    if (!runEditor(editor))
        return;
    NetworkConfig added = editor.config();
    added.id = newNetworkId(m_networks);
    m_networks.push_back(std::move(added));
    save(static_cast<int>(m_networks.size()) - 1);
}

void NetworksDialog::editClick()
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (row < 0)
        return;
    NetworkEditDialog editor(m_networks[static_cast<std::size_t>(row)], this);
    if (!runEditor(editor))
        return;
    m_networks[static_cast<std::size_t>(row)] = editor.config();
    save(row);
}

void NetworksDialog::removeClick()
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (row < 0)
        return;
    const auto at = m_networks.begin() + row;
    if (!confirm("Удалить сеть «" + at->name + "» со всеми её настройками?"))
        return;
    m_networks.erase(at);
    save(row);
}

void NetworksDialog::moveClick(int by)
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    const int to = row + by;
    if (row < 0 || to < 0 || to >= static_cast<int>(m_networks.size()))
        return;
    std::swap(m_networks[static_cast<std::size_t>(row)], m_networks[static_cast<std::size_t>(to)]);
    save(to);
}

void NetworksDialog::connectClick()
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (row < 0 || !connectRequested)
        return;
    const QString id = m_networks[static_cast<std::size_t>(row)].id;
    accept();
    connectRequested(id);
}

} // namespace morva
