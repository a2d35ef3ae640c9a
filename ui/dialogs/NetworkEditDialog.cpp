// The settings of one network.
#include "ui/dialogs/NetworkEditDialog.h"

#include "text/QtText.h"
#include "text/TextUtil.h"
#include "ui/dialogs/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace morva {
namespace {

constexpr int kHost = 0;
constexpr int kPort = 1;
constexpr int kTls = 2;

QLineEdit* passwordEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return edit;
}

QTableWidget* table(const QStringList& headers, QWidget* parent)
{
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headers.size(); ++c)
        t->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setHighlightSections(false);
    // Rows as high as a line edit's text, not the default's roomier ones.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    return t;
}

QString cellText(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The row's items at the other row's place and back.
void swapRows(QTableWidget* t, int a, int b)
{
    for (int c = 0; c < t->columnCount(); ++c) {
        QTableWidgetItem* first = t->takeItem(a, c);
        QTableWidgetItem* second = t->takeItem(b, c);
        t->setItem(a, c, second);
        t->setItem(b, c, first);
    }
}

QPushButton* sideButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

bool hasBlank(const QString& s)
{
    for (QChar c : s)
        if (c.isSpace() || c == QLatin1Char(','))
            return true;
    return false;
}

} // namespace

NetworkEditDialog::NetworkEditDialog(const NetworkConfig& config, QWidget* parent) : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("NetworkEditDialog"));
    setWindowTitle(config.name.empty() ? QStringLiteral("Новая сеть")
                                       : QStringLiteral("Сеть «%1»").arg(text::toQString(config.name)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // "Сеть": where to connect.
    auto* networkPage = new QWidget(this);
    name = new QLineEdit(text::toQString(config.name), networkPage);
    name->setPlaceholderText(QStringLiteral("Например, Dawnhall"));
    servers = table({QStringLiteral("Сервер"), QStringLiteral("Порт"), QStringLiteral("TLS")}, networkPage);
    servers->setToolTip(QStringLiteral("Серверы пробуются по порядку, пока один не ответит"));
    addServer = sideButton(QStringLiteral("Добавить"), networkPage);
    removeServer = sideButton(QStringLiteral("Удалить"), networkPage);
    serverUp = sideButton(QStringLiteral("Вверх"), networkPage);
    serverDown = sideButton(QStringLiteral("Вниз"), networkPage);
    encoding = new QComboBox(networkPage);
    encoding->addItems({QStringLiteral("Авто"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1251")});
    encoding->setToolTip(QStringLiteral("Кодировка строк на сервере. «Авто» читает UTF-8 и Windows-1251, "
                                        "отправляет UTF-8"));
    encoding->setCurrentIndex(static_cast<int>(config.encoding));
    connectAtStart = new QCheckBox(QStringLiteral("Подключаться при запуске"), networkPage);
    connectAtStart->setChecked(config.connectAtStart);
    reconnect = new QCheckBox(QStringLiteral("Переподключаться"), networkPage);
    reconnect->setToolTip(QStringLiteral("Подключаться заново, если связь с сервером потеряна"));
    reconnect->setChecked(config.reconnect);

    auto* serverButtons = new QVBoxLayout;
    for (QPushButton* b : {addServer, removeServer, serverUp, serverDown})
        serverButtons->addWidget(b);
    serverButtons->addStretch();
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(servers, 1);
    serverRow->addLayout(serverButtons);
    auto* networkForm = new QFormLayout;
    networkForm->addRow(QStringLiteral("Название"), name);
    networkForm->addRow(QStringLiteral("Кодировка"), encoding);
    auto* networkLayout = new QVBoxLayout(networkPage);
    networkLayout->addLayout(networkForm);
    networkLayout->addWidget(new QLabel(QStringLiteral("Серверы"), networkPage));
    networkLayout->addLayout(serverRow, 1);
    networkLayout->addWidget(connectAtStart);
    networkLayout->addWidget(reconnect);

    // "Пользователь": who the user is there.
    auto* userPage = new QWidget(this);
    nick = new QLineEdit(text::toQString(config.nick), userPage);
    altNick = new QLineEdit(text::toQString(config.altNick), userPage);
    altNick->setPlaceholderText(QStringLiteral("Если ник занят"));
    ident = new QLineEdit(text::toQString(config.ident), userPage);
    realName = new QLineEdit(text::toQString(config.realName), userPage);
    auto* userForm = new QFormLayout(userPage);
    userForm->addRow(QStringLiteral("Ник"), nick);
    userForm->addRow(QStringLiteral("Другой ник"), altNick);
    userForm->addRow(QStringLiteral("Имя пользователя (ident)"), ident);
    userForm->addRow(QStringLiteral("Реальное имя"), realName);

    // "Вход": the passwords and the certificate.
    auto* loginPage = new QWidget(this);
    serverPassword = passwordEdit(loginPage);
    serverPassword->setText(text::toQString(config.serverPassword));
    serverPassword->setToolTip(QStringLiteral("Пароль сервера (PASS); для баунсера «пользователь/сеть:пароль»"));
    saslAccount = new QLineEdit(text::toQString(config.saslAccount), loginPage);
    saslPassword = passwordEdit(loginPage);
    saslPassword->setText(text::toQString(config.saslPassword));
    tlsCert = new QLineEdit(config.tlsCert, loginPage);
    tlsCert->setPlaceholderText(QStringLiteral("Нет (файл PEM)"));
    tlsCert->setToolTip(
        QStringLiteral("Клиентский сертификат (PEM с сертификатом и ключом) для SASL EXTERNAL и CertFP"));
    certButton = sideButton(QStringLiteral("..."), loginPage);
    certButton->setToolTip(QStringLiteral("Выбрать файл сертификата"));
    saslRequired = new QCheckBox(QStringLiteral("Требовать SASL"), loginPage);
    saslRequired->setToolTip(QStringLiteral("Не входить на сервер, если вход в учётную запись не удался"));
    saslRequired->setChecked(config.saslRequired);
    auto* certRow = new QHBoxLayout;
    certRow->addWidget(tlsCert, 1);
    certRow->addWidget(certButton);
    auto* loginForm = new QFormLayout;
    loginForm->addRow(QStringLiteral("Пароль сервера"), serverPassword);
    loginForm->addRow(QStringLiteral("Учётная запись SASL"), saslAccount);
    loginForm->addRow(QStringLiteral("Пароль SASL"), saslPassword);
    loginForm->addRow(QStringLiteral("Сертификат"), certRow);
    auto* loginLayout = new QVBoxLayout(loginPage);
    loginLayout->addLayout(loginForm);
    loginLayout->addWidget(saslRequired);
    loginLayout->addStretch();

    // "После входа": channels and commands.
    auto* afterPage = new QWidget(this);
    channels = table({QStringLiteral("Канал"), QStringLiteral("Ключ")}, afterPage);
    channels->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    addChannel = sideButton(QStringLiteral("Добавить"), afterPage);
    removeChannel = sideButton(QStringLiteral("Удалить"), afterPage);
    commands = new QPlainTextEdit(afterPage);
    commands->setTabChangesFocus(true);
    commands->setPlaceholderText(QStringLiteral("/msg NickServ IDENTIFY пароль"));
    QStringList lines;
    for (const std::string& line : config.commands)
        lines << text::toQString(line);
    commands->setPlainText(lines.join(QLatin1Char('\n')));
    auto* channelButtons = new QVBoxLayout;
    channelButtons->addWidget(addChannel);
    channelButtons->addWidget(removeChannel);
    channelButtons->addStretch();
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(channels, 1);
    channelRow->addLayout(channelButtons);
    auto* afterLayout = new QVBoxLayout(afterPage);
    afterLayout->addWidget(new QLabel(QStringLiteral("Входить на каналы"), afterPage));
    afterLayout->addLayout(channelRow, 3);
    afterLayout->addWidget(new QLabel(QStringLiteral("Выполнять команды после входа (по одной в строке)"), afterPage));
    afterLayout->addWidget(commands, 2);

    auto* tabs = new QTabWidget(this);
    tabs->addTab(networkPage, QStringLiteral("Сеть"));
    tabs->addTab(userPage, QStringLiteral("Пользователь"));
    tabs->addTab(loginPage, QStringLiteral("Вход"));
    tabs->addTab(afterPage, QStringLiteral("После входа"));

    okButton = new QPushButton(QStringLiteral("Сохранить"), this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    for (const ServerAddress& server : config.servers)
        appendServer(server);
    for (const AutoJoinChannel& channel : config.autoJoin)
        appendChannel(channel);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(addServer, &QPushButton::clicked, this, [this] {
        appendServer({});
        servers->setCurrentCell(servers->rowCount() - 1, kHost);
        servers->editItem(servers->item(servers->rowCount() - 1, kHost));
    });
    connect(removeServer, &QPushButton::clicked, this, [this] {
        if (servers->currentRow() >= 0)
            servers->removeRow(servers->currentRow());
    });
    connect(serverUp, &QPushButton::clicked, this, [this] { moveServer(-1); });
    connect(serverDown, &QPushButton::clicked, this, [this] { moveServer(1); });
    connect(servers, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kTls)
            tlsToggled(item->row());
    });
    connect(addChannel, &QPushButton::clicked, this, [this] {
        appendChannel({});
        channels->setCurrentCell(channels->rowCount() - 1, 0);
        channels->editItem(channels->item(channels->rowCount() - 1, 0));
    });
    connect(removeChannel, &QPushButton::clicked, this, [this] {
        if (channels->currentRow() >= 0)
            channels->removeRow(channels->currentRow());
    });
    connect(certButton, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Клиентский сертификат"), tlsCert->text(),
                                         QStringLiteral("Сертификат PEM (*.pem *.crt);;Все файлы (*)"));
        if (!file.isEmpty())
            tlsCert->setText(file);
    });
    resize(520, 440);
}

void NetworkEditDialog::appendServer(const ServerAddress& server)
{
    const int row = servers->rowCount();
    // Filling the row is not the user ticking TLS: the port stays as given.
    const QSignalBlocker quiet(servers);
    servers->insertRow(row);
    servers->setItem(row, kHost, new QTableWidgetItem(text::toQString(server.host)));
    auto* port = new QTableWidgetItem(QString::number(server.port));
    port->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    servers->setItem(row, kPort, port);
    auto* tls = new QTableWidgetItem;
    tls->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    tls->setCheckState(server.tls ? Qt::Checked : Qt::Unchecked);
    servers->setItem(row, kTls, tls);
}

void NetworkEditDialog::appendChannel(const AutoJoinChannel& channel)
{
    const int row = channels->rowCount();
    channels->insertRow(row);
    channels->setItem(row, 0, new QTableWidgetItem(text::toQString(channel.channel)));
    channels->setItem(row, 1, new QTableWidgetItem(text::toQString(channel.key)));
}

void NetworkEditDialog::moveServer(int by)
{
    const int row = servers->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= servers->rowCount())
        return;
    const QSignalBlocker quiet(servers);
    swapRows(servers, row, to);
    servers->setCurrentCell(to, servers->currentColumn());
}

void NetworkEditDialog::tlsToggled(int row)
{
    // A port the user chose stays; only the usual port of the other mode gives way.
    QTableWidgetItem* port = servers->item(row, kPort);
    const bool tls = servers->item(row, kTls)->checkState() == Qt::Checked;
    if (!port)
        return;
    if (tls && (port->text().trimmed().isEmpty() || port->text().trimmed() == QLatin1String("6667")))
        port->setText(QStringLiteral("6697"));
    else if (!tls && port->text().trimmed() == QLatin1String("6697"))
        port->setText(QStringLiteral("6667"));
}

NetworkConfig NetworkEditDialog::config() const
{
    NetworkConfig n = m_config;
    n.name = text::fromQString(name->text().trimmed());
    n.servers.clear();
    for (int row = 0; row < servers->rowCount(); ++row) {
        const QString host = cellText(servers, row, kHost);
        if (host.isEmpty())
            continue;
        const QTableWidgetItem* tls = servers->item(row, kTls);
        ServerAddress server{text::fromQString(host), 0, tls && tls->checkState() == Qt::Checked};
        server.port = text::toIntDef(text::fromQString(cellText(servers, row, kPort)), server.tls ? 6697 : 6667);
        n.servers.push_back(server);
    }
    n.nick = text::fromQString(nick->text().trimmed());
    n.altNick = text::fromQString(altNick->text().trimmed());
    n.ident = text::fromQString(ident->text().trimmed());
    n.realName = text::fromQString(realName->text());
    n.serverPassword = text::fromQString(serverPassword->text());
    n.saslAccount = text::fromQString(saslAccount->text().trimmed());
    n.saslPassword = text::fromQString(saslPassword->text());
    n.saslRequired = saslRequired->isChecked();
    n.tlsCert = tlsCert->text().trimmed();
    n.encoding = static_cast<text::WireEncoding>(encoding->currentIndex());
    n.autoJoin.clear();
    for (int row = 0; row < channels->rowCount(); ++row) {
        QString channel = cellText(channels, row, 0);
        if (channel.isEmpty())
            continue;
        if (!channel.startsWith(QLatin1Char('#')) && !channel.startsWith(QLatin1Char('&')))
            channel.prepend(QLatin1Char('#'));
        n.autoJoin.push_back({text::fromQString(channel), text::fromQString(cellText(channels, row, 1))});
    }
    n.commands.clear();
    for (const QString& line : commands->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            n.commands.push_back(text::fromQString(line.trimmed()));
    n.connectAtStart = connectAtStart->isChecked();
    n.reconnect = reconnect->isChecked();
    return n;
}

std::string NetworkEditDialog::check() const
{
    if (name->text().trimmed().isEmpty())
        return "Укажите название сети.";
    bool anyServer = false;
    for (int row = 0; row < servers->rowCount(); ++row) {
        const QString host = cellText(servers, row, kHost);
        if (host.isEmpty())
            continue;
        anyServer = true;
        if (hasBlank(host))
            return "В имени сервера не может быть пробелов: \"" + text::fromQString(host) + "\"";
        const std::optional<int> port = text::toInt(text::fromQString(cellText(servers, row, kPort)));
        if (!port || *port < 1 || *port > 65535)
            return "Порт сервера " + text::fromQString(host) + " должен быть числом от 1 до 65535.";
    }
    if (!anyServer)
        return "Добавьте хотя бы один сервер.";
    if (nick->text().trimmed().isEmpty() || hasBlank(nick->text().trimmed()))
        return "Укажите ник без пробелов.";
    for (int row = 0; row < channels->rowCount(); ++row) {
        const QString channel = cellText(channels, row, 0);
        if (hasBlank(channel) || hasBlank(cellText(channels, row, 1)))
            return "В имени канала и ключе не может быть пробелов и запятых: \"" + text::fromQString(channel) + "\"";
    }
    return {};
}

void NetworkEditDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        const std::string problem = check();
        if (!problem.empty()) {
            ShowError(problem, this);
            return;
        }
    }
    QDialog::done(result);
}

} // namespace morva
