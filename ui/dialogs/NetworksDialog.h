// NetworksDialog: the list of networks, "Сети".
#pragma once

#include "ui/dialogs/NetworkConfig.h"

#include <functional>
#include <vector>

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace morva {

class NetworkEditDialog;

// The dialog "Сети": the stored networks in order, with buttons to add, edit, remove and reorder them and to
// connect to one. It works on the store QSettings("PelmarSoftware", "MORVA"), read when it is created and shown;
// every change the user makes (an edit saved, a network added, removed or moved) is written at once and then
// reported through changed, so that nothing is lost if the program ends with the dialog open. Owned by the main
// window; UI thread only.
class NetworksDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NetworksDialog(QWidget* parent = nullptr);

    QTreeWidget* list;          // one row per network: name, first server, nick
    QPushButton* addButton;     // "Добавить"
    QPushButton* editButton;    // "Изменить" (and a double click)
    QPushButton* removeButton;  // "Удалить"
    QPushButton* upButton;      // "Вверх"
    QPushButton* downButton;    // "Вниз"
    QPushButton* connectButton; // "Подключиться": shown only while connectRequested is set
    QPushButton* closeButton;   // "Закрыть"

    // Set by the main window: connect to the network of this id (the dialog closes first).
    std::function<void(const QString& id)> connectRequested;
    // Called after every write of the store.
    std::function<void()> changed;
    // Runs the edit dialog and says whether it was accepted; modal by default (tests answer it in place).
    std::function<bool(NetworkEditDialog&)> runEditor;
    // Asks before a network is removed (UTF-8 question); a yes/no box by default.
    std::function<bool(const std::string& question)> confirm;

    const std::vector<NetworkConfig>& networks() const { return m_networks; }
    // Reads the store again.
    void reload();

    void addClick();
    void editClick();
    void removeClick();
    void moveClick(int by); // -1 up, 1 down
    void connectClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(int current);
    void updateButtons();
    void save(int current);

    std::vector<NetworkConfig> m_networks;
};

} // namespace morva
