// NetworkEditDialog: the settings of one network, as the network list opens them.
#pragma once

#include "ui/dialogs/NetworkConfig.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace morva {

// The dialog "Сеть": name, servers, identity, login, encoding, what happens after registering, and the start-up
// switches of one network. It edits a copy: config() gives the fields as a network (the id and what is never shown
// kept from the one given). "Сохранить" closes it only when the fields make a network (a name, a server, whole
// ports, names without blanks); otherwise an error box says what is wrong. Owned by whoever opens it; UI thread.
class NetworkEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NetworkEditDialog(const NetworkConfig& config, QWidget* parent = nullptr);

    // The fields as a network; check() first for one the program can use.
    NetworkConfig config() const;
    // What is wrong with the fields (UTF-8), empty when nothing is.
    std::string check() const;

    QLineEdit* name;
    QTableWidget* servers; // "Сервер", "Порт", "TLS" (a check box; ticking it proposes port 6697)
    QPushButton* addServer;
    QPushButton* removeServer;
    QPushButton* serverUp;
    QPushButton* serverDown;
    QComboBox* encoding; // "Авто", "UTF-8", "Windows-1251", in the order of text::WireEncoding
    QCheckBox* connectAtStart;
    QCheckBox* reconnect;
    QLineEdit* nick;
    QLineEdit* altNick;
    QLineEdit* ident;
    QLineEdit* realName;
    QLineEdit* serverPassword;
    QLineEdit* saslAccount;
    QLineEdit* saslPassword;
    QLineEdit* tlsCert;
    QPushButton* certButton; // "...": a file chooser
    QCheckBox* saslRequired;
    QTableWidget* channels; // "Канал", "Ключ"
    QPushButton* addChannel;
    QPushButton* removeChannel;
    QPlainTextEdit* commands;  // one line each
    QPushButton* okButton;     // "Сохранить"
    QPushButton* cancelButton; // "Отмена"

    void appendServer(const ServerAddress& server);
    void appendChannel(const AutoJoinChannel& channel);

    // An accepted close goes through check(); a refused one keeps the dialog open.
    void done(int result) override;

private:
    void moveServer(int by);
    void tlsToggled(int row);

    NetworkConfig m_config;
};

} // namespace morva
