// The stored networks: the move from a profile of the single connection, the round trip, the keys older versions
// read, the AJoin form, and the network of an irc:// link.
#include "ui/dialogs/NetworkStore.h"

#include "StoreFixture.h"
#include "text/QtText.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/dialogs/TForm3.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace morva::test {
namespace {

std::vector<ServerAddress> dawnhallServers(int first, int port, bool tls)
{
    std::vector<ServerAddress> servers{{IndToServer(first), port, tls}};
    for (int i = 0; i < kServerCount; ++i)
        if (i != first)
            servers.push_back({IndToServer(i), port, tls});
    return servers;
}

class NetworkStoreTest : public StoreFixture
{
protected:
    std::vector<NetworkConfig> load()
    {
        QSettings s = store();
        return loadNetworks(s);
    }
    void save(const std::vector<NetworkConfig>& networks)
    {
        QSettings s = store();
        saveNetworks(s, networks);
    }
    // The profile today's connection dialog writes: the fields set by fill, then "Сохранить".
    void writeWithTForm3(const std::function<void(TForm3&)>& fill)
    {
        TForm3 form;
        form.show();
        fill(form);
        QTest::mouseClick(form.sButton1, Qt::LeftButton);
        ASSERT_FALSE(form.isVisible()) << "the connection dialog refused to save";
    }
};

// A fresh profile is the home network, as the single connection was.
TEST_F(NetworkStoreTest, AFreshProfileIsTheHomeNetwork)
{
    const std::vector<NetworkConfig> networks = load();
    ASSERT_EQ(networks.size(), 1u);
    const NetworkConfig& n = networks[0];
    EXPECT_EQ(n.id, QStringLiteral("1"));
    EXPECT_EQ(n.name, "Dawnhall");
    EXPECT_EQ(n.servers, dawnhallServers(0, 6667, false));
    EXPECT_EQ(n.encoding, text::WireEncoding::Cp1251);
    EXPECT_EQ(n.autoJoin, (std::vector<AutoJoinChannel>{{"#Dawnhall", ""}}));
    EXPECT_EQ(n.nick, "NewUser");
    EXPECT_EQ(n.ident, "morva");
    EXPECT_EQ(n.realName, "MORVA USER");
    EXPECT_FALSE(n.connectAtStart);
    EXPECT_TRUE(n.reconnect);
    EXPECT_TRUE(storedKeys().isEmpty()) << "reading writes nothing";
}

// Every setting of the connection dialog reaches the first network: a built-in server makes the home network with
// all its servers, the chosen one first, and its port and TLS on each.
TEST_F(NetworkStoreTest, ABuiltInServerProfileBecomesTheHomeNetwork)
{
    const std::string password("p¶\x01й", 6); // scrambles to a zero byte, and holds the store's escape
    writeWithTForm3([&](TForm3& f) {
        f.sComboBox1->setCurrentIndex(3);
        f.sCheckBox4->setChecked(true);
        f.sEdit1->setText(QStringLiteral("7000"));
        f.sEdit2->setText(QStringLiteral("Вася"));
        f.sEdit3->setText(QStringLiteral("Василий Пупкин"));
        f.sEdit4->setText(QStringLiteral("vasya"));
        f.sEdit5->setText(QStringLiteral("#Дом,#b,#c ключ,k2"));
        f.sEdit6->setText(text::toQString(password));
        f.sCheckBox1->setChecked(true);
        f.sCheckBox3->setChecked(false);
        f.saslAccount->setText(QStringLiteral("vasya_acc"));
        f.saslPassword->setText(QStringLiteral("сасл\x01"));
        f.saslRequired->setChecked(true);
        f.sEdit7->setText(QStringLiteral("/home/v/cert.pem"));
    });
    const std::vector<NetworkConfig> networks = load();
    ASSERT_EQ(networks.size(), 1u);
    const NetworkConfig& n = networks[0];
    EXPECT_EQ(n.name, "Dawnhall");
    EXPECT_EQ(n.servers, dawnhallServers(3, 7000, true));
    EXPECT_EQ(n.nick, "Вася");
    EXPECT_EQ(n.realName, "Василий Пупкин");
    EXPECT_EQ(n.ident, "vasya");
    EXPECT_EQ(n.serverPassword, password);
    EXPECT_EQ(n.saslAccount, "vasya_acc");
    EXPECT_EQ(n.saslPassword, "сасл\x01");
    EXPECT_TRUE(n.saslRequired);
    EXPECT_EQ(n.tlsCert, QStringLiteral("/home/v/cert.pem"));
    EXPECT_EQ(n.encoding, text::WireEncoding::Cp1251);
    // The keys open the channels at their places, as the JOIN the window sends from it.
    EXPECT_EQ(n.autoJoin, (std::vector<AutoJoinChannel>{{"#Дом", "ключ"}, {"#b", "k2"}, {"#c", ""}}));
    EXPECT_TRUE(n.connectAtStart);
    EXPECT_FALSE(n.reconnect);
}

// "Настройки" edits the first network: what it writes is taken into that network, which keeps its name, its other
// servers while the first is the same, its alternative nick and commands; the other networks stay as they were.
TEST_F(NetworkStoreTest, TheSettingsDialogEditsTheFirstNetwork)
{
    std::vector<NetworkConfig> networks(2);
    networks[0].name = "Home";
    networks[0].servers = {{"irc.home.test", 6667, false}, {"irc2.home.test", 6667, false}};
    networks[0].altNick = "alt";
    networks[0].commands = {"/mode me +i"};
    networks[1].name = "Other";
    networks[1].servers = {{"irc.other.test", 6667, false}};
    {
        QSettings s = store();
        saveNetworks(s, networks);
    }
    writeWithTForm3([](TForm3& f) {
        f.sComboBox1->setEditText(QStringLiteral("irc.home.test"));
        f.sEdit1->setText(QStringLiteral("6697"));
        f.sCheckBox4->setChecked(true);
        f.sEdit5->setText(QStringLiteral("#new"));
    });
    {
        QSettings s = store();
        takeFlatKeysIntoFirstNetwork(s);
    }
    std::vector<NetworkConfig> kept = load();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "Home");
    EXPECT_EQ(kept[0].servers,
              (std::vector<ServerAddress>{{"irc.home.test", 6697, true}, {"irc2.home.test", 6667, false}}));
    EXPECT_EQ(kept[0].autoJoin, (std::vector<AutoJoinChannel>{{"#new", ""}}));
    EXPECT_EQ(kept[0].altNick, "alt");
    EXPECT_EQ(kept[0].commands, std::vector<std::string>{"/mode me +i"});
    EXPECT_EQ(kept[1].name, "Other");
    EXPECT_EQ(kept[1].servers, networks[1].servers);

    // Another server typed there replaces the first network's servers.
    writeWithTForm3([](TForm3& f) { f.sComboBox1->setEditText(QStringLiteral("irc.elsewhere.test")); });
    {
        QSettings s = store();
        takeFlatKeysIntoFirstNetwork(s);
    }
    kept = load();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "Home");
    ASSERT_EQ(kept[0].servers.size(), 1u);
    EXPECT_EQ(kept[0].servers[0].host, "irc.elsewhere.test");
}

// A typed host makes a network named after it, with that one server; its encoding is what the dialog chose.
TEST_F(NetworkStoreTest, ATypedHostProfileBecomesANetworkOfItsOwn)
{
    writeWithTForm3([](TForm3& f) {
        f.sComboBox1->setEditText(QStringLiteral("irc.libera.chat"));
        f.sEdit1->setText(QStringLiteral("6697"));
        f.sCheckBox4->setChecked(true);
        f.sEdit5->setText(QStringLiteral("#morva"));
    });
    const std::vector<NetworkConfig> networks = load();
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0].name, "irc.libera.chat");
    EXPECT_EQ(networks[0].servers, (std::vector<ServerAddress>{{"irc.libera.chat", 6697, true}}));
    EXPECT_EQ(networks[0].encoding, text::WireEncoding::Auto);
    EXPECT_EQ(networks[0].autoJoin, (std::vector<AutoJoinChannel>{{"#morva", ""}}));
}

// Written by hand or by an old version: no encoding stored (the server's rule decides) and a UTF-8 choice kept.
TEST_F(NetworkStoreTest, TheEncodingOfAnOlderProfileFollowsTheStoredRule)
{
    struct Case
    {
        const char* server;
        const char* host;
        const char* encoding; // nullptr: none stored
        text::WireEncoding expected;
    };
    const Case cases[] = {
        {"2", nullptr, nullptr, text::WireEncoding::Cp1251},
        {"2", nullptr, "UTF-8", text::WireEncoding::Utf8},
        {"-1", "irc.example.org", nullptr, text::WireEncoding::Auto},
        {"-1", "irc.example.org", "Windows-1251", text::WireEncoding::Cp1251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + (c.encoding ? c.encoding : "none"));
        store().clear();
        setStored("Server", c.server);
        if (c.host)
            setStored("Host", c.host);
        if (c.encoding)
            setStored("Encoding", c.encoding);
        EXPECT_EQ(load().at(0).encoding, c.expected);
    }
}

std::vector<NetworkConfig> sampleNetworks()
{
    NetworkConfig libera;
    libera.id = QStringLiteral("3");
    libera.name = "Либера «чат»";
    libera.servers = {{"irc.libera.chat", 6697, true}, {"[::1]", 6667, false}, {"IRC.Eu.Libera.Chat", 7000, true}};
    libera.nick = "Вася";
    libera.altNick = "Вася_";
    libera.ident = "vasya";
    libera.realName = "Василий, Пупкин; = \"#1\"";
    // The byte that scrambles to a zero, the store's escape twice and what an INI file quotes.
    libera.serverPassword = "p¶\x01\x01"
                            "0й,;=\"";
    libera.saslAccount = "vasya";
    libera.saslPassword = "пароль ☺";
    libera.saslRequired = true;
    libera.tlsCert = QStringLiteral("C:\\Users\\Вася\\cert.pem");
    libera.encoding = text::WireEncoding::Utf8;
    libera.autoJoin = {{"#morva", ""}, {"#секрет", "ключ;1"}, {"&local", "k"}};
    libera.commands = {"/msg NickServ IDENTIFY a;b", "  /mode Вася +x", "/join #a,#b"};
    libera.connectAtStart = true;
    libera.reconnect = false;

    NetworkConfig home;
    home.id = QStringLiteral("1");
    home.name = "Dawnhall";
    home.servers = dawnhallServers(0, 6667, false);
    home.encoding = text::WireEncoding::Cp1251;
    home.autoJoin = {{"#Dawnhall", ""}};

    NetworkConfig bare;
    bare.id = QStringLiteral("12");
    bare.name = "Пустая";
    return {libera, home, bare};
}

// Every field of every network comes back in the stored order, and older versions read the first network.
TEST_F(NetworkStoreTest, NetworksRoundTripAndTheFirstIsTheOldConnection)
{
    const std::vector<NetworkConfig> networks = sampleNetworks();
    save(networks);
    std::vector<NetworkConfig> back = load();
    ASSERT_EQ(back.size(), networks.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i], networks[i]) << "network " << i;
    EXPECT_EQ(stored("Networks/Order"), QStringLiteral("3,1,12"));
#if !defined(Q_OS_WIN)
    // The passwords are in the file: it is the user's alone.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(store().fileName()) & others, QFileDevice::Permissions());
#endif

    // The keys of the single connection hold the first network.
    EXPECT_EQ(stored("Server"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Host"), QStringLiteral("irc.libera.chat"));
    EXPECT_EQ(stored("Port"), QStringLiteral("6697"));
    EXPECT_EQ(stored("TLS"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Nick"), QStringLiteral("Вася"));
    EXPECT_EQ(stored("Id"), QStringLiteral("vasya"));
    EXPECT_EQ(stored("AJoin"), QStringLiteral("#секрет,&local,#morva ключ;1,k")) << "keyed channels first";
    EXPECT_EQ(stored("AutoConnect"), QStringLiteral("-1"));
    EXPECT_EQ(stored("Reconnect"), QStringLiteral("0"));
    EXPECT_EQ(stored("Encoding"), QStringLiteral("UTF-8"));
    EXPECT_EQ(stored("SaslRequire"), QStringLiteral("-1"));

    // Today's connection dialog reads them as the first network.
    {
        TForm3 form;
        form.show();
        EXPECT_EQ(form.sComboBox1->currentText(), QStringLiteral("irc.libera.chat"));
        EXPECT_EQ(form.sEdit1->text(), QStringLiteral("6697"));
        EXPECT_TRUE(form.sCheckBox4->isChecked());
        EXPECT_EQ(text::fromQString(form.sEdit6->text()), networks[0].serverPassword);
        EXPECT_EQ(text::fromQString(form.saslPassword->text()), networks[0].saslPassword);
        EXPECT_EQ(form.sEdit7->text(), networks[0].tlsCert);
        EXPECT_EQ(form.sEdit3->text(), text::toQString(networks[0].realName));
        form.reject();
    }

    // The home network first: its built-in server by index, and no typed host left behind.
    std::rotate(back.begin(), back.begin() + 1, back.end());
    back.pop_back(); // the first one (Либера) is gone now
    save(back);
    EXPECT_EQ(load(), back);
    EXPECT_EQ(stored("Networks/Order"), QStringLiteral("1,12"));
    QSettings s = store();
    s.beginGroup(QStringLiteral("Networks"));
    EXPECT_EQ(s.childGroups(), (QStringList{QStringLiteral("1"), QStringLiteral("12")})) << "the deleted one's group";
    s.endGroup();
    EXPECT_EQ(stored("Server"), QStringLiteral("0"));
    EXPECT_EQ(stored("Host"), QStringLiteral("<none>"));
    EXPECT_EQ(stored("AJoin"), QStringLiteral("#Dawnhall"));
    EXPECT_EQ(stored("Encoding"), QStringLiteral("Windows-1251"));
    EXPECT_EQ(stored("ps"), QString());
    EXPECT_EQ(stored("TlsCert"), QStringLiteral("<none>"));
    EXPECT_EQ(readStoredHost(store()), IndToServer(0));
}

// Once the networks are stored, the list is what counts: no networks is no networks, and the keys of the old
// connection are not read again.
TEST_F(NetworkStoreTest, AStoredListIsNotMigratedAgain)
{
    save({});
    EXPECT_TRUE(load().empty());
    setStored("Server", "4");
    EXPECT_TRUE(load().empty());
    // An id in the order without its group (a hand-edited profile) and a repeated one are skipped.
    std::vector<NetworkConfig> two = sampleNetworks();
    two.resize(2);
    save(two);
    setStored("Networks/Order", "1,7,3,1");
    const std::vector<NetworkConfig> back = load();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, QStringLiteral("1"));
    EXPECT_EQ(back[1].id, QStringLiteral("3"));
}

TEST(NetworkStoreJoinList, TheOldAutoJoinValueKeepsItsKeysAtTheirChannels)
{
    struct Case
    {
        const char* text;
        std::vector<AutoJoinChannel> channels;
        const char* written; // joinListText of channels
    };
    // clang-format off
    const Case cases[] = {
        {"#Dawnhall",            {{"#Dawnhall", ""}},                           "#Dawnhall"},
        {"",                     {},                                            ""},
        {"  #a,#b  k1 ",         {{"#a", "k1"}, {"#b", ""}},                    "#a,#b k1"},
        {"#a,#b,#c k1,k2,k3",    {{"#a", "k1"}, {"#b", "k2"}, {"#c", "k3"}},    "#a,#b,#c k1,k2,k3"},
        {"#a,,#c x,y,z",         {{"#a", "x"}, {"#c", "z"}},                    "#a,#c x,z"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseJoinList(c.text), c.channels);
        EXPECT_EQ(joinListText(c.channels), c.written);
    }
    // A key after a channel without one moves its channel forward, so that the key still opens it.
    const std::vector<AutoJoinChannel> mixed{{"#open", ""}, {"#locked", "k"}};
    EXPECT_EQ(joinListText(mixed), "#locked,#open k");
    EXPECT_EQ(parseJoinList(joinListText(mixed)), (std::vector<AutoJoinChannel>{{"#locked", "k"}, {"#open", ""}}));
}

TEST(NetworkStoreLinks, ALinkFindsItsNetworkOrMakesOne)
{
    std::vector<NetworkConfig> networks = sampleNetworks();
    const auto idFor = [&](const char* host, int port) {
        const NetworkConfig* n = findNetworkFor(networks, host, port);
        return n ? n->id : QStringLiteral("none");
    };
    EXPECT_EQ(idFor("irc.eu.libera.chat", 7000), QStringLiteral("3")) << "hosts are case-blind";
    EXPECT_EQ(idFor("IRC.DAWNHALL.NET", 0), QStringLiteral("1")) << "no port: any";
    EXPECT_EQ(idFor("spb.dawnhall.net", 6667), QStringLiteral("1"));
    EXPECT_EQ(idFor("spb.dawnhall.net", 6697), QStringLiteral("none"));
    EXPECT_EQ(idFor("dawnhall.net", 0), QStringLiteral("none")) << "a part of a host is another host";

    const std::optional<text::IrcUrl> url = text::parseIrcUrl("ircs://irc.oftc.net/%23debian,key");
    ASSERT_TRUE(url);
    const NetworkConfig n = networkFromUrl(*url, networks[0]);
    EXPECT_TRUE(n.id.isEmpty());
    EXPECT_EQ(n.name, "irc.oftc.net");
    EXPECT_EQ(n.servers, (std::vector<ServerAddress>{{"irc.oftc.net", 6697, true}}));
    EXPECT_EQ(n.autoJoin, (std::vector<AutoJoinChannel>{{"#debian", "key"}}));
    EXPECT_EQ(n.nick, "Вася");
    EXPECT_EQ(n.altNick, "Вася_");
    EXPECT_EQ(n.ident, "vasya");
    EXPECT_EQ(n.realName, networks[0].realName);
    EXPECT_TRUE(n.serverPassword.empty());
    EXPECT_TRUE(n.saslAccount.empty());
    EXPECT_TRUE(n.saslPassword.empty());
    EXPECT_TRUE(n.tlsCert.isEmpty());
    EXPECT_EQ(n.encoding, text::WireEncoding::Auto);

    networks.push_back(n);
    networks.back().id = newNetworkId(networks);
    EXPECT_EQ(networks.back().id, QStringLiteral("13"));
}

} // namespace
} // namespace morva::test
