// The connection settings dialog: what it shows, what closing writes, the refused port and the typed host.
#include "ui/dialogs/TForm3.h"

#include "StoreFixture.h"
#include "text/Cp1251.h"
#include "ui/dialogs/SettingEncodings.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace morva::test {
namespace {

class TForm3Test : public StoreFixture
{
protected:
    TForm3& open()
    {
        form = std::make_unique<TForm3>();
        form->show();
        return *form;
    }
    // Closes the dialog with its one button, as the user does.
    void save() { QTest::mouseClick(form->sButton1, Qt::LeftButton); }

    std::unique_ptr<TForm3> form;
};

const std::string kConfirmation =
    std::string("Настройки сохранены.\r\nОни вступят в действие при следующем подключении.");

TEST_F(TForm3Test, NoStoreShowsTheDefaults)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(form->sComboBox1->currentIndex(), 0);
    EXPECT_EQ(form->sComboBox1->count(), kServerCount);
    EXPECT_EQ(text::fromQString(form->sComboBox1->currentText()), IndToServer(0));
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("6667"));
    EXPECT_EQ(form->sEdit2->text(), QStringLiteral("NewUser"));
    EXPECT_EQ(form->sEdit3->text(), QStringLiteral("MORVA User"));
    EXPECT_EQ(form->sEdit4->text(), QStringLiteral("morva"));
    EXPECT_EQ(form->sEdit5->text(), QStringLiteral("#Dawnhall"));
    EXPECT_TRUE(form->sEdit5->isEnabled()) << "the auto-join channel is the user's to change";
    EXPECT_EQ(form->sEdit6->text(), QString());
    EXPECT_EQ(form->sEdit6->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form->sCheckBox1->isChecked());
    EXPECT_FALSE(form->sCheckBox2->isChecked());
    EXPECT_TRUE(form->sCheckBox3->isChecked()); // reconnecting is on until the user turns it off
    EXPECT_EQ(form->sCheckBox1->text(), QStringLiteral("Подключаться при запуске"));
    EXPECT_EQ(form->sCheckBox3->text(), QStringLiteral("Переподключаться"));
    EXPECT_EQ(form->sCheckBox2->text(), QStringLiteral("Вести журнал"));
    EXPECT_EQ(form->sButton1->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(form->sComboBox1->lineEdit()->placeholderText(), QStringLiteral("Выберите сервер"));
    // Showing reads; it writes nothing.
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(TForm3Test, EveryFieldSurvivesSaveAndReopen)
{
    // The key byte scrambles to a zero and 0x01 is the store's escape: both must come back.
    const std::string password("p¶\x01й", 6);
    open();
    form->sComboBox1->setCurrentIndex(3);
    form->sEdit1->setText(QStringLiteral(" 7000 "));
    form->sEdit2->setText(QStringLiteral("Вася"));
    form->sEdit3->setText(QStringLiteral("Василий Пупкин"));
    form->sEdit4->setText(QStringLiteral("vasya"));
    form->sEdit5->setText(QStringLiteral("#Дом"));
    form->sEdit6->setText(text::toQString(password));
    form->sCheckBox1->setChecked(true);
    form->sCheckBox2->setChecked(true);
    form->sCheckBox3->setChecked(false);
    save();

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(stored("Server"), QStringLiteral("3"));
    EXPECT_EQ(stored("Host"), QStringLiteral("<none>"));
    EXPECT_EQ(stored("Port"), QStringLiteral("7000"));
    EXPECT_EQ(stored("Nick"), QStringLiteral("Вася"));
    EXPECT_EQ(stored("RName"), QStringLiteral("Василий Пупкин"));
    EXPECT_EQ(stored("Id"), QStringLiteral("vasya"));
    EXPECT_EQ(stored("AJoin"), QStringLiteral("#Дом"));
    EXPECT_EQ(stored("ps"), encodeStoredPassword(password));
    EXPECT_NE(stored("ps"), text::toQString(password));
    EXPECT_EQ(stored("AutoConnect"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Logs"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Reconnect"), QStringLiteral("0"));
    EXPECT_EQ(stored("Encoding"), QStringLiteral("Windows-1251")); // a built-in server's own
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirmation);
    EXPECT_FALSE(boxes[0].error);

    open();
    EXPECT_EQ(form->sComboBox1->currentIndex(), 3);
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("7000"));
    EXPECT_EQ(form->sEdit2->text(), QStringLiteral("Вася"));
    EXPECT_EQ(form->sEdit3->text(), QStringLiteral("Василий Пупкин"));
    EXPECT_EQ(form->sEdit4->text(), QStringLiteral("vasya"));
    EXPECT_EQ(form->sEdit5->text(), QStringLiteral("#Дом"));
    EXPECT_EQ(text::fromQString(form->sEdit6->text()), password);
    EXPECT_TRUE(form->sCheckBox1->isChecked());
    EXPECT_TRUE(form->sCheckBox2->isChecked());
    EXPECT_FALSE(form->sCheckBox3->isChecked());

    // Switched over again, they are stored as "0" and "-1".
    form->sCheckBox1->setChecked(false);
    form->sCheckBox2->setChecked(false);
    form->sCheckBox3->setChecked(true);
    save();
    EXPECT_EQ(stored("AutoConnect"), QStringLiteral("0"));
    EXPECT_EQ(stored("Logs"), QStringLiteral("0"));
    EXPECT_EQ(stored("Reconnect"), QStringLiteral("-1"));
}

// The account's password is stored the way the server password is, never as typed.
TEST_F(TForm3Test, TheLoginSurvivesSaveAndReopen)
{
    open();
    EXPECT_EQ(form->saslAccount->text(), QString());
    EXPECT_FALSE(form->saslRequired->isChecked());
    EXPECT_EQ(form->saslPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->saslRequired->text(), QStringLiteral("Требовать SASL"));
    form->saslAccount->setText(QStringLiteral("Вася"));
    form->saslPassword->setText(QStringLiteral("пароль1"));
    form->saslRequired->setChecked(true);
    save();
    EXPECT_EQ(stored("SaslAccount"), QStringLiteral("Вася"));
    EXPECT_EQ(stored("SaslPass"), encodeStoredPassword(text::fromQString(QStringLiteral("пароль1"))));
    EXPECT_EQ(stored("SaslRequire"), QStringLiteral("-1"));
    open();
    EXPECT_EQ(form->saslAccount->text(), QStringLiteral("Вася"));
    EXPECT_EQ(form->saslPassword->text(), QStringLiteral("пароль1"));
    EXPECT_TRUE(form->saslRequired->isChecked());
}

// The store holds the passwords: saving leaves its file to the user alone, a file made by the save and one that was
// open to all before, and later writes of the store keep it so.
TEST_F(TForm3Test, TheStoreWithThePasswordsIsTheUsersAlone)
{
#if defined(Q_OS_WIN)
    GTEST_SKIP() << "the store is the registry";
#else
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "a file open to all before" : "a new file");
        const QString file = store().fileName();
        QFile::remove(file);
        if (existed) {
            setStored("Nick", QStringLiteral("me"));
            ASSERT_TRUE(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther |
                                                        QFileDevice::ReadGroup));
        }
        open();
        form->sEdit6->setText(QStringLiteral("secret"));
        form->saslPassword->setText(QStringLiteral("secret2"));
        save();
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(QFile::permissions(file) & others, QFileDevice::Permissions()) << file.toStdString();
        EXPECT_TRUE(QFile::permissions(file) & QFileDevice::ReadOwner);
        setStored("Nick", QStringLiteral("other"));
        EXPECT_EQ(QFile::permissions(file) & others, QFileDevice::Permissions());
    }
#endif
}

// The encoding follows the server until the user picks one: Windows-1251 for the home network's servers, Auto for a
// typed host; a stored or picked one stays whatever the server.
TEST_F(TForm3Test, TheEncodingFollowsTheServerUntilChosen)
{
    open();
    EXPECT_EQ(form->encoding->currentText(), QStringLiteral("Windows-1251")) << "the built-in default server";
    form->sComboBox1->setEditText(QStringLiteral("irc.libera.chat"));
    EXPECT_EQ(form->encoding->currentText(), QStringLiteral("Авто"));
    form->sComboBox1->setCurrentIndex(2);
    EXPECT_EQ(form->encoding->currentText(), QStringLiteral("Windows-1251"));
    form->encoding->setCurrentIndex(1);
    emit form->encoding->activated(1); // as a click on the item
    form->sComboBox1->setEditText(QStringLiteral("irc.example.org"));
    EXPECT_EQ(form->encoding->currentText(), QStringLiteral("UTF-8"));
    save();
    EXPECT_EQ(stored("Encoding"), QStringLiteral("UTF-8"));
    EXPECT_EQ(stored("Host"), QStringLiteral("irc.example.org"));

    open();
    EXPECT_EQ(form->encoding->currentText(), QStringLiteral("UTF-8"));
    form->sComboBox1->setCurrentIndex(0);
    EXPECT_EQ(form->encoding->currentText(), QStringLiteral("UTF-8")) << "a stored choice stays";
}

// Only "Сохранить" writes: "Отмена", Escape and the window's close button keep what was stored.
TEST_F(TForm3Test, CancelEscapeAndTheCloseButtonKeepWhatWasStored)
{
    struct Way
    {
        const char* name;
        std::function<void(TForm3&)> close;
    };
    const Way ways[] = {
        {"cancel", [](TForm3& f) { QTest::mouseClick(f.cancelButton, Qt::LeftButton); }},
        {"escape", [](TForm3& f) { QTest::keyClick(f.sEdit2, Qt::Key_Escape); }},
        {"close button", [](TForm3& f) { f.close(); }},
    };
    setStored("Nick", "before");
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        open();
        EXPECT_EQ(form->cancelButton->text(), QStringLiteral("Отмена"));
        form->sEdit2->setText(QStringLiteral("after"));
        form->sEdit1->setText(QStringLiteral("not a port"));
        w.close(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("Nick")});
        EXPECT_EQ(stored("Nick"), QStringLiteral("before"));
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(TForm3Test, APortThatIsNotAWholeNumberStoresNothing)
{
    const char* const ports[] = {"66a7", "", "66.7", "99999999999999999999", "0x1A0B"};
    setStored("Nick", "before");
    for (const char* port : ports) {
        SCOPED_TRACE(port);
        boxes.clear();
        open();
        form->sComboBox1->setCurrentIndex(2);
        form->sEdit1->setText(QLatin1String(port));
        form->sEdit2->setText(QStringLiteral("after"));
        save();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("Nick")});
        EXPECT_EQ(stored("Nick"), QStringLiteral("before"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].error);
        EXPECT_NE(boxes[0].text.find(port), std::string::npos) << boxes[0].text;

        // Mended, the same dialog saves.
        form->sEdit1->setText(QStringLiteral("6668"));
        save();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(stored("Port"), QStringLiteral("6668"));
        EXPECT_EQ(boxes.back().text, kConfirmation);
        QSettings s = store();
        s.clear();
        s.setValue(QStringLiteral("Nick"), QStringLiteral("before"));
    }
}

TEST_F(TForm3Test, ATypedHostIsStoredAsHostWithNoServer)
{
    open();
    form->sComboBox1->setEditText(QStringLiteral("  irc.example.org "));
    save();
    EXPECT_EQ(stored("Server"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Host"), QStringLiteral("irc.example.org"));
    EXPECT_EQ(readStoredHost(store()), "irc.example.org");

    open();
    EXPECT_EQ(form->sComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->sComboBox1->currentText(), QStringLiteral("irc.example.org"));

    // A built-in name typed in another case is that server, and the typed host goes.
    form->sComboBox1->setEditText(text::toQString(text::upper(IndToServer(5))));
    save();
    EXPECT_EQ(stored("Server"), QStringLiteral("5"));
    EXPECT_EQ(stored("Host"), QStringLiteral("<none>"));
    EXPECT_EQ(readStoredHost(store()), IndToServer(5));
}

TEST_F(TForm3Test, NoServerIsStoredAsMinusOne)
{
    open();
    form->sComboBox1->setCurrentIndex(-1);
    form->sComboBox1->setEditText(QString());
    save();
    EXPECT_EQ(stored("Server"), QStringLiteral("-1"));
    EXPECT_EQ(readStoredHost(store()), "");

    open();
    EXPECT_EQ(form->sComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->sComboBox1->currentText(), QString());
}

TEST_F(TForm3Test, AStoredIndexOutsideTheListSelectsNothing)
{
    // Stored by the old rules, with no typed host.
    for (const char* server : {"7", "-1", "100"}) {
        SCOPED_TRACE(server);
        setStored("Server", server);
        open();
        EXPECT_EQ(form->sComboBox1->currentIndex(), -1);
        EXPECT_EQ(form->sComboBox1->currentText(), QString());
        EXPECT_EQ(readStoredHost(store()), "");
        form->close();
    }
}

TEST_F(TForm3Test, AnEmptyPasswordIsStoredEmpty)
{
    setStored("ps", encodeStoredPassword("secret"));
    open();
    EXPECT_EQ(form->sEdit6->text(), QStringLiteral("secret"));
    form->sEdit6->clear();
    save();
    EXPECT_EQ(stored("ps"), QString());
}

TEST_F(TForm3Test, TlsAndTheClientCertificateSurviveSaveAndReopen)
{
    open();
    EXPECT_FALSE(form->sCheckBox4->isChecked()) << "off until the user turns it on";
    EXPECT_EQ(form->sEdit7->text(), QString());
    QTest::mouseClick(form->sCheckBox4, Qt::LeftButton);
    form->sEdit7->setText(QStringLiteral(" /home/вася/me.pem "));
    save();
    EXPECT_EQ(stored("TLS"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Port"), QStringLiteral("6697"));
    EXPECT_EQ(stored("TlsCert"), QStringLiteral("/home/вася/me.pem"));

    open();
    EXPECT_TRUE(form->sCheckBox4->isChecked());
    EXPECT_EQ(form->sEdit1->text(), QStringLiteral("6697")) << "showing the stored switch moves no port";
    EXPECT_EQ(form->sEdit7->text(), QStringLiteral("/home/вася/me.pem"));
    QTest::mouseClick(form->sCheckBox4, Qt::LeftButton);
    form->sEdit7->clear();
    save();
    EXPECT_EQ(stored("TLS"), QStringLiteral("0"));
    EXPECT_EQ(stored("Port"), QStringLiteral("6667"));
    EXPECT_EQ(stored("TlsCert"), QStringLiteral("<none>"));
}

// Turning TLS on or off proposes the other mode's usual port, and leaves a port the user chose alone.
TEST_F(TForm3Test, TheTlsSwitchProposesThePort)
{
    struct Case
    {
        const char* before;
        bool on;
        const char* after;
    };
    // clang-format off
    const Case cases[] = {
        {"6667", true,  "6697"},
        {"",     true,  "6697"},
        {"7000", true,  "7000"},
        {"6697", false, "6667"},
        {"7000", false, "7000"},
        {"6667", false, "6667"},
    };
    // clang-format on
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + (c.on ? " on" : " off"));
        form->sCheckBox4->setChecked(!c.on);
        form->sEdit1->setText(QLatin1String(c.before));
        QTest::mouseClick(form->sCheckBox4, Qt::LeftButton);
        EXPECT_EQ(form->sCheckBox4->isChecked(), c.on);
        EXPECT_EQ(form->sEdit1->text(), QLatin1String(c.after));
    }
}

} // namespace
} // namespace morva::test
