// The connection settings dialog and the host of the stored settings.
#include "ui/dialogs/TForm3.h"

#include "text/Cp1251.h"
#include "text/QtText.h"
#include "ui/dialogs/Prompts.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/dialogs/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

namespace morva {
namespace {

QSettings openStore()
{
    return QSettings(QStringLiteral("PelmarSoftware"), QStringLiteral("MORVA"));
}

QString boolText(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// The built-in server whose name the text is (host names ignore case), or -1.
int serverIndexOf(const QString& text)
{
    const std::string host = text::fromQString(text);
    for (int i = 0; i < kServerCount; ++i)
        if (text::sameText(IndToServer(i), host))
            return i;
    return -1;
}

} // namespace

text::WireEncoding readStoredEncoding(const QSettings& store)
{
    const QString stored = readStoredString(store, QStringLiteral("Encoding"), QString());
    if (const auto e = text::encodingNamed(text::fromQString(stored.trimmed())))
        return *e;
    const int index = readStoredInt(store, QStringLiteral("Server"), 0);
    return index >= 0 && index < kServerCount ? text::WireEncoding::Cp1251 : text::WireEncoding::Auto;
}

std::string readStoredHost(const QSettings& store)
{
    const int index = readStoredInt(store, QStringLiteral("Server"), 0);
    if (index >= 0 && index < kServerCount)
        return IndToServer(index);
    return text::fromQString(readStoredString(store, QStringLiteral("Host"), QString()).trimmed());
}

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    sComboBox1 = new QComboBox(this);
    sComboBox1->setEditable(true);
    // What is typed stays typed: a host of one's own is not added to the built-in list.
    sComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < kServerCount; ++i)
        sComboBox1->addItem(text::toQString(IndToServer(i)));
    sComboBox1->lineEdit()->setPlaceholderText(QStringLiteral("Выберите сервер"));
    sComboBox1->setCurrentIndex(-1);

    sEdit1 = new QLineEdit(this);
    sEdit2 = new QLineEdit(this);
    sEdit3 = new QLineEdit(this);
    sEdit4 = new QLineEdit(this);
    sEdit5 = new QLineEdit(this);
    sEdit6 = new QLineEdit(this);
    sEdit6->setEchoMode(QLineEdit::Password);
    sEdit6->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    sCheckBox1 = new QCheckBox(QStringLiteral("Подключаться при запуске"), this);
    sCheckBox2 = new QCheckBox(QStringLiteral("Вести журнал"), this);
    sCheckBox3 = new QCheckBox(QStringLiteral("Переподключаться"), this);
    saslAccount = new QLineEdit(this);
    saslAccount->setObjectName(QStringLiteral("saslAccount"));
    saslPassword = new QLineEdit(this);
    saslPassword->setObjectName(QStringLiteral("saslPassword"));
    saslPassword->setEchoMode(QLineEdit::Password);
    saslPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    saslRequired = new QCheckBox(QStringLiteral("Требовать SASL"), this);
    saslRequired->setToolTip(QStringLiteral("Не входить на сервер, если вход в учётную запись не удался"));
    sCheckBox3->setToolTip(QStringLiteral("Подключаться заново, если связь с сервером потеряна"));
    sCheckBox4 = new QCheckBox(QStringLiteral("Защищённое соединение (TLS)"), this);
    sCheckBox4->setToolTip(QStringLiteral("Шифровать соединение и проверять сертификат сервера"));
    // Clicks only: filling the dialog from the store sets the box without touching the port.
    connect(sCheckBox4, &QCheckBox::clicked, this, [this] { sCheckBox4Click(); });
    sEdit7 = new QLineEdit(this);
    sEdit7->setPlaceholderText(QStringLiteral("Нет (файл PEM с сертификатом и ключом)"));
    sEdit7->setToolTip(QStringLiteral("Клиентский сертификат для SASL EXTERNAL и CertFP"));
    sButton2 = new QPushButton(QStringLiteral("..."), this);
    sButton2->setToolTip(QStringLiteral("Выбрать файл сертификата"));
    connect(sButton2, &QPushButton::clicked, this, [this] { sButton2Click(); });
    encoding = new QComboBox(this);
    encoding->setObjectName(QStringLiteral("encoding"));
    encoding->addItems({QStringLiteral("Авто"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1251")});
    encoding->setToolTip(QStringLiteral("Кодировка строк на сервере. «Авто» читает UTF-8 и Windows-1251, "
                                        "отправляет UTF-8"));
    connect(encoding, &QComboBox::activated, this, [this] { m_encodingChosen = true; });
    // Until an encoding is picked, it follows the server: the home network's servers speak Windows-1251.
    connect(sComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_encodingChosen)
            encoding->setCurrentIndex(static_cast<int>(serverIndexOf(text.trimmed()) >= 0 ? text::WireEncoding::Cp1251
                                                                                          : text::WireEncoding::Auto));
    });
    sButton1 = new QPushButton(QStringLiteral("Сохранить"), this);
    sButton1->setDefault(true);
    connect(sButton1, &QPushButton::clicked, this, [this] { sButton1Click(); });
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Сервер"), sComboBox1);
    form->addRow(QStringLiteral("Порт"), sEdit1);
    form->addRow(QStringLiteral("Ник"), sEdit2);
    form->addRow(QStringLiteral("Реальное имя"), sEdit3);
    form->addRow(QStringLiteral("Идент"), sEdit4);
    form->addRow(QStringLiteral("Пароль"), sEdit6);
    form->addRow(QStringLiteral("АвтоВход"), sEdit5);
    form->addRow(QStringLiteral("Кодировка"), encoding);
    form->addRow(QStringLiteral("Учётная запись"), saslAccount);
    form->addRow(QStringLiteral("Пароль учётной записи"), saslPassword);
    auto* certRow = new QHBoxLayout;
    certRow->addWidget(sEdit7);
    certRow->addWidget(sButton2);
    form->addRow(QStringLiteral("Сертификат"), certRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sButton1);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sCheckBox1);
    layout->addWidget(sCheckBox2);
    layout->addWidget(sCheckBox3);
    layout->addWidget(saslRequired);
    layout->addWidget(sCheckBox4);
    layout->addLayout(buttons);
    setMinimumWidth(340);
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm3::FormShow()
{
    const QSettings s = openStore();
    const int server = readStoredInt(s, QStringLiteral("Server"), 0);
    const QString port = QString::number(readStoredInt(s, QStringLiteral("Port"), 6667));
    const QString nick = readStoredString(s, QStringLiteral("Nick"), QStringLiteral("NewUser"));
    const QString realName = readStoredString(s, QStringLiteral("RName"), QStringLiteral("MORVA User"));
    const QString ident = readStoredString(s, QStringLiteral("Id"), QStringLiteral("morva"));
    const QString autoJoin = readStoredString(s, QStringLiteral("AJoin"), QStringLiteral("#Dawnhall"));
    const QString stored = readStoredString(s, QStringLiteral("ps"), QString());
    const std::string password = stored.isEmpty() ? std::string() : decodeStoredPassword(stored);

    if (server >= 0 && server < kServerCount) {
        sComboBox1->setCurrentIndex(server);
    } else {
        sComboBox1->setCurrentIndex(-1);
        sComboBox1->setEditText(readStoredString(s, QStringLiteral("Host"), QString()));
    }
    sEdit1->setText(port);
    sEdit2->setText(nick);
    sEdit3->setText(realName);
    sEdit4->setText(ident);
    sEdit5->setText(autoJoin);
    sEdit6->setText(text::toQString(password));
    sCheckBox1->setChecked(readStoredBool(s, QStringLiteral("AutoConnect"), false));
    sCheckBox2->setChecked(readStoredBool(s, QStringLiteral("Logs"), false));
    sCheckBox3->setChecked(readStoredBool(s, QStringLiteral("Reconnect"), true));
    saslAccount->setText(readStoredString(s, QStringLiteral("SaslAccount"), QString()));
    const QString saslStored = readStoredString(s, QStringLiteral("SaslPass"), QString());
    saslPassword->setText(text::toQString(saslStored.isEmpty() ? std::string() : decodeStoredPassword(saslStored)));
    saslRequired->setChecked(readStoredBool(s, QStringLiteral("SaslRequire"), false));
    sCheckBox4->setChecked(readStoredBool(s, QStringLiteral("TLS"), false));
    m_encodingChosen = false;
    encoding->setCurrentIndex(static_cast<int>(readStoredEncoding(s)));
    m_encodingChosen =
        text::encodingNamed(text::fromQString(readStoredString(s, QStringLiteral("Encoding"), QString()))).has_value();
    sEdit7->setText(readStoredString(s, QStringLiteral("TlsCert"), QString()));
}

bool TForm3::FormClose()
{
    // The port is checked before anything is written, so that a refused save leaves the store as it was.
    const std::optional<int> port = parseStoredInt(sEdit1->text());
    if (!port) {
        ShowError(std::string("Порт должен быть целым числом: \"") + text::fromQString(sEdit1->text()) + "\"", this);
        sEdit1->setFocus();
        sEdit1->selectAll();
        return false;
    }

    const QString typed = sComboBox1->currentText().trimmed();
    const int server = serverIndexOf(typed);
    const std::string password = text::fromQString(sEdit6->text());

    QSettings s = openStore();
    s.setValue(QStringLiteral("Server"), QString::number(server));
    // A built-in server leaves no typed host behind, so the store reads the same under the old rules.
    if (server >= 0)
        s.remove(QStringLiteral("Host"));
    else
        s.setValue(QStringLiteral("Host"), typed);
    s.setValue(QStringLiteral("Port"), QString::number(*port));
    s.setValue(QStringLiteral("Nick"), sEdit2->text());
    s.setValue(QStringLiteral("RName"), sEdit3->text());
    s.setValue(QStringLiteral("Id"), sEdit4->text());
    s.setValue(QStringLiteral("AJoin"), sEdit5->text());
    s.setValue(QStringLiteral("ps"), password.empty() ? QString() : encodeStoredPassword(password));
    s.setValue(QStringLiteral("AutoConnect"), boolText(sCheckBox1->isChecked()));
    s.setValue(QStringLiteral("Logs"), boolText(sCheckBox2->isChecked()));
    s.setValue(QStringLiteral("Reconnect"), boolText(sCheckBox3->isChecked()));
    // The account's password is kept the way the server password is.
    const std::string saslPass = text::fromQString(saslPassword->text());
    s.setValue(QStringLiteral("SaslAccount"), saslAccount->text());
    s.setValue(QStringLiteral("SaslPass"), saslPass.empty() ? QString() : encodeStoredPassword(saslPass));
    s.setValue(QStringLiteral("SaslRequire"), boolText(saslRequired->isChecked()));
    s.setValue(QStringLiteral("TLS"), boolText(sCheckBox4->isChecked()));
    s.setValue(QStringLiteral("Encoding"),
               QString::fromLatin1(text::encodingName(static_cast<text::WireEncoding>(encoding->currentIndex()))));
    const QString cert = sEdit7->text().trimmed();
    if (cert.isEmpty())
        s.remove(QStringLiteral("TlsCert"));
    else
        s.setValue(QStringLiteral("TlsCert"), cert);
    keepStoreToOwner(s);

    ShowMessage(std::string("Настройки сохранены.\r\nОни вступят в действие при следующем подключении."), this);
    return true;
}

void TForm3::sButton1Click()
{
    accept();
}

void TForm3::sCheckBox4Click()
{
    // A port the user chose stays; only the usual port of the other mode (or none) gives way.
    const QString port = sEdit1->text().trimmed();
    if (sCheckBox4->isChecked() && (port.isEmpty() || port == QLatin1String("6667")))
        sEdit1->setText(QStringLiteral("6697"));
    else if (!sCheckBox4->isChecked() && port == QLatin1String("6697"))
        sEdit1->setText(QStringLiteral("6667"));
}

void TForm3::sButton2Click()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Клиентский сертификат"), sEdit7->text(),
                                                      QStringLiteral("Сертификат PEM (*.pem *.crt);;Все файлы (*)"));
    if (!file.isEmpty())
        sEdit7->setText(file);
}

void TForm3::done(int result)
{
    // Only "Сохранить" writes; "Отмена", Escape and the window's close button leave the store as it was.
    if (result == QDialog::Accepted && isVisible() && !FormClose())
        return;
    QDialog::done(result);
}

} // namespace morva
