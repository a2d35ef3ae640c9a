// The network list "Сети" and the dialog of one network: every change is stored at once, Cancel stores nothing.
#include "ui/dialogs/NetworksDialog.h"

#include "StoreFixture.h"
#include "text/QtText.h"
#include "ui/dialogs/NetworkEditDialog.h"
#include "ui/dialogs/NetworkStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace morva::test {
namespace {

class NetworksDialogTest : public StoreFixture
{
protected:
    NetworksDialog& open()
    {
        dialog = std::make_unique<NetworksDialog>();
        dialog->changed = [this] { ++writes; };
        dialog->confirm = [this](const std::string& question) {
            questions.push_back(question);
            return answer;
        };
        dialog->show();
        return *dialog;
    }
    // The next edit dialog is shown, filled by fill, and closed with the button it returns.
    void answerEditor(std::function<QPushButton*(NetworkEditDialog&)> fill)
    {
        dialog->runEditor = [fill](NetworkEditDialog& editor) {
            editor.show();
            QTest::mouseClick(fill(editor), Qt::LeftButton);
            return editor.result() == QDialog::Accepted;
        };
    }
    std::vector<NetworkConfig> storedNetworks()
    {
        QSettings s = store();
        return loadNetworks(s);
    }
    void select(int row) { dialog->list->setCurrentItem(dialog->list->topLevelItem(row)); }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < dialog->list->topLevelItemCount(); ++i)
            out << dialog->list->topLevelItem(i)->text(0);
        return out;
    }

    std::unique_ptr<NetworksDialog> dialog;
    int writes = 0;
    bool answer = true;
    std::vector<std::string> questions;
};

// Two servers (TLS ticked on the second proposes its port), a channel typed without '#' and with a key.
QPushButton* fillLibera(NetworkEditDialog& e)
{
    e.name->setText(QStringLiteral("Либера"));
    QTest::mouseClick(e.addServer, Qt::LeftButton);
    QTest::mouseClick(e.addServer, Qt::LeftButton);
    e.servers->item(0, 0)->setText(QStringLiteral("irc.libera.chat"));
    e.servers->item(1, 0)->setText(QStringLiteral("irc.eu.libera.chat"));
    e.servers->item(1, 2)->setCheckState(Qt::Checked);
    QTest::mouseClick(e.addChannel, Qt::LeftButton);
    e.channels->item(0, 0)->setText(QStringLiteral("секрет"));
    e.channels->item(0, 1)->setText(QStringLiteral("ключ"));
    e.commands->setPlainText(QStringLiteral("/msg NickServ IDENTIFY x\n\n  /mode me +x  \n"));
    e.encoding->setCurrentIndex(1);
    return e.okButton;
}

TEST_F(NetworksDialogTest, AFreshProfileListsTheHomeNetwork)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Сети"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Dawnhall")});
    EXPECT_EQ(dialog->list->topLevelItem(0)->text(1), QStringLiteral("irc.dawnhall.net:6667 и ещё 6"));
    EXPECT_FALSE(dialog->connectButton->isVisible()) << "no one to connect";
    EXPECT_FALSE(dialog->upButton->isEnabled());
    EXPECT_FALSE(dialog->downButton->isEnabled());
    EXPECT_TRUE(storedKeys().isEmpty()) << "showing writes nothing";
}

TEST_F(NetworksDialogTest, AnAddedNetworkIsStoredAtOnce)
{
    setStored("Nick", "Вася");
    open();
    answerEditor(fillLibera);
    QTest::mouseClick(dialog->addButton, Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Dawnhall"), QStringLiteral("Либера")}));
    EXPECT_EQ(dialog->list->currentItem(), dialog->list->topLevelItem(1)) << "the new one is selected";

    const std::vector<NetworkConfig> stored = storedNetworks();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored, dialog->networks());
    const NetworkConfig& n = stored[1];
    EXPECT_EQ(n.id, QStringLiteral("2"));
    EXPECT_EQ(n.servers,
              (std::vector<ServerAddress>{{"irc.libera.chat", 6667, false}, {"irc.eu.libera.chat", 6697, true}}));
    EXPECT_EQ(n.autoJoin, (std::vector<AutoJoinChannel>{{"#секрет", "ключ"}}));
    EXPECT_EQ(n.commands, (std::vector<std::string>{"/msg NickServ IDENTIFY x", "/mode me +x"}));
    EXPECT_EQ(n.encoding, text::WireEncoding::Utf8);
    EXPECT_EQ(n.nick, "Вася") << "the identity of the first network";
    EXPECT_EQ(stored[0].name, "Dawnhall") << "the migrated network is stored with it";
}

TEST_F(NetworksDialogTest, MovingAndRemovingAreStoredAtOnce)
{
    open();
    answerEditor(fillLibera);
    QTest::mouseClick(dialog->addButton, Qt::LeftButton);
    writes = 0;

    QTest::mouseClick(dialog->upButton, Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Либера"), QStringLiteral("Dawnhall")}));
    EXPECT_EQ(stored("Networks/Order"), QStringLiteral("2,1"));
    EXPECT_EQ(stored("Host"), QStringLiteral("irc.libera.chat")) << "older versions follow the first network";
    EXPECT_FALSE(dialog->upButton->isEnabled());

    QTest::mouseClick(dialog->downButton, Qt::LeftButton);
    EXPECT_EQ(stored("Networks/Order"), QStringLiteral("1,2"));
    EXPECT_EQ(stored("Server"), QStringLiteral("0"));
    EXPECT_EQ(writes, 2);

    // A refused question removes nothing.
    answer = false;
    QTest::mouseClick(dialog->removeButton, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Удалить сеть «Либера» со всеми её настройками?");
    EXPECT_EQ(storedNetworks().size(), 2u);
    EXPECT_EQ(writes, 2);

    answer = true;
    QTest::mouseClick(dialog->removeButton, Qt::LeftButton);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Dawnhall")});
    EXPECT_EQ(stored("Networks/Order"), QStringLiteral("1"));
    EXPECT_EQ(stored("Networks/2/Name"), QStringLiteral("<none>"));
}

// Cancel, after any change in the edit dialog, leaves the store as it was, for a new network and an old one.
TEST_F(NetworksDialogTest, CancelInTheEditDialogChangesNothing)
{
    open();
    answerEditor([](NetworkEditDialog& e) {
        fillLibera(e);
        return e.cancelButton;
    });
    QTest::mouseClick(dialog->addButton, Qt::LeftButton);
    QTest::mouseClick(dialog->editButton, Qt::LeftButton);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_EQ(names(), QStringList{QStringLiteral("Dawnhall")});
    EXPECT_EQ(dialog->networks().front().servers.size(), 7u);
}

// An edit the program could not connect with keeps the edit dialog open and stores nothing.
TEST_F(NetworksDialogTest, TheEditDialogRefusesWhatCannotConnect)
{
    struct Case
    {
        const char* name;
        std::function<void(NetworkEditDialog&)> spoil;
    };
    const Case cases[] = {
        {"no name", [](NetworkEditDialog& e) { e.name->setText(QStringLiteral("  ")); }},
        {"no server", [](NetworkEditDialog& e) { e.servers->setRowCount(0); }},
        {"port not a number", [](NetworkEditDialog& e) { e.servers->item(0, 1)->setText(QStringLiteral("66a7")); }},
        {"port out of range", [](NetworkEditDialog& e) { e.servers->item(0, 1)->setText(QStringLiteral("70000")); }},
        {"blank in host", [](NetworkEditDialog& e) { e.servers->item(0, 0)->setText(QStringLiteral("a b")); }},
        {"no nick", [](NetworkEditDialog& e) { e.nick->clear(); }},
        {"blank in key", [](NetworkEditDialog& e) { e.channels->item(0, 1)->setText(QStringLiteral("a b")); }},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        bool stillOpen = false;
        answerEditor([&](NetworkEditDialog& e) {
            c.spoil(e);
            QTest::mouseClick(e.okButton, Qt::LeftButton);
            stillOpen = e.isVisible();
            return e.cancelButton;
        });
        QTest::mouseClick(dialog->editButton, Qt::LeftButton);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].error);
        EXPECT_EQ(writes, 0);
    }
    EXPECT_TRUE(storedKeys().isEmpty());
}

// Every field the dialog shows comes back from it unchanged.
TEST_F(NetworksDialogTest, TheEditDialogKeepsEveryField)
{
    NetworkConfig n;
    n.id = QStringLiteral("7");
    n.name = "Сеть";
    n.servers = {{"a.example", 7000, true}, {"b.example", 6667, false}};
    n.nick = "Вася";
    n.altNick = "Вася_";
    n.ident = "vasya";
    n.realName = "Василий Пупкин";
    n.serverPassword = "user/net:пароль";
    n.saslAccount = "vasya";
    n.saslPassword = "☺ x";
    n.saslRequired = true;
    n.tlsCert = QStringLiteral("/home/v/cert.pem");
    n.encoding = text::WireEncoding::Cp1251;
    n.autoJoin = {{"#a", ""}, {"&b", "k"}};
    n.commands = {"/mode Вася +x", "/msg a b"};
    n.connectAtStart = true;
    n.reconnect = false;
    NetworkEditDialog editor(n);
    EXPECT_EQ(editor.check(), "");
    EXPECT_EQ(editor.config(), n);

    // Reordering the servers.
    editor.show();
    editor.servers->setCurrentCell(1, 0);
    QTest::mouseClick(editor.serverUp, Qt::LeftButton);
    editor.servers->setCurrentCell(1, 0);
    QTest::mouseClick(editor.removeServer, Qt::LeftButton);
    EXPECT_EQ(editor.config().servers, (std::vector<ServerAddress>{{"b.example", 6667, false}}));
}

TEST_F(NetworksDialogTest, ConnectAsksTheMainWindowForTheChosenNetwork)
{
    setStored("Networks/Order", "4,9");
    setStored("Networks/4/Name", "Один");
    setStored("Networks/9/Name", "Два");
    QString asked;
    dialog = std::make_unique<NetworksDialog>();
    dialog->connectRequested = [&](const QString& id) { asked = id; };
    dialog->show();
    EXPECT_TRUE(dialog->connectButton->isVisible());
    select(1);
    QTest::mouseClick(dialog->connectButton, Qt::LeftButton);
    EXPECT_EQ(asked, QStringLiteral("9"));
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace morva::test
