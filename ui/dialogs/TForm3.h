// TForm3: the connection settings dialog, and the host the stored settings name.
#pragma once

#include "text/Cp1251.h"

#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSettings;

namespace morva {

// The host a store names: the built-in server at "Server" (0 when missing); for a "Server" outside the
// built-in list, the typed host kept in "Host" (empty when there is none).
std::string readStoredHost(const QSettings& store);
// The wire's encoding a store names ("Encoding": "Auto", "UTF-8", "Windows-1251"); when it names none, Windows-1251
// for a built-in server (the home network's own) and Auto for a typed host.
text::WireEncoding readStoredEncoding(const QSettings& store);

// The connection settings dialog "Настройки": server, port, nick, descriptive name, ident, password, the
// auto-join channel, the start-up switches, TLS and the client certificate. Showing it reads the store; "Сохранить"
// writes the store and says that the settings take effect with the next connect (the main window reads them again
// then); any other way of closing it writes nothing. A port that is not a whole number keeps it open with nothing
// written. The server field also takes a typed host, kept as "Host" with
// "Server" -1. Created once by the main program, shown modally from the main menu; UI thread only.
class TForm3 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    QComboBox* sComboBox1; // "Сервер"
    QLineEdit* sEdit1;     // "Порт"
    QLineEdit* sEdit2;     // "Ник"
    QLineEdit* sEdit3;     // "Реальное имя"
    QLineEdit* sEdit4;     // "Идент"
    QLineEdit* sEdit5;     // "АвтоВход"
    QLineEdit* sEdit6;     // "Пароль"
    QCheckBox* sCheckBox1; // "Подключаться при запуске"
    QCheckBox* sCheckBox2; // "Вести журнал"
    QCheckBox* sCheckBox3; // "Переподключаться"
    // The login while registering (SASL).
    QLineEdit* saslAccount;  // "Учётная запись"
    QLineEdit* saslPassword; // "Пароль учётной записи"
    QCheckBox* saslRequired; // "Требовать SASL"
    QCheckBox* sCheckBox4;   // "TLS": turning it on proposes port 6697, off 6667 again
    QLineEdit* sEdit7;       // "Сертификат": the client certificate's PEM file
    // "Кодировка": "Авто", "UTF-8", "Windows-1251" (the items in the order of text::WireEncoding). Until the user
    // picks one, it follows the server: Windows-1251 for a built-in one, Auto for a typed host.
    QComboBox* encoding;
    QPushButton* sButton1;     // "Сохранить"
    QPushButton* cancelButton; // "Отмена": closes without writing, as Escape and the close button do
    QPushButton* sButton2;     // "..." beside the certificate: a file chooser

    // Fills the fields from the store.
    void FormShow();
    // Writes the fields to the store and shows the confirmation; false, with an error box and nothing written,
    // when the port is not a whole number.
    bool FormClose();
    void sButton1Click();
    // The user turned TLS on or off: the port follows when it was the other mode's usual one.
    void sCheckBox4Click();
    void sButton2Click();

    // Every way of closing the dialog ends here: an accepted one saves, and a refused save keeps it open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_encodingChosen = false; // picked by the user, or stored
};

} // namespace morva
