// dialog_shots: shows one of the dialogs on the screen for a while, over a store of its own, for screenshots.
#include "resources/MorvaResources.h"
#include "skin/SkinManager.h"
#include "ui/dialogs/NetworkEditDialog.h"
#include "ui/dialogs/NetworkStore.h"
#include "ui/dialogs/NetworksDialog.h"
#include "ui/dialogs/SettingEncodings.h"
#include "ui/dialogs/TForm3.h"
#include "ui/dialogs/TForm5.h"
#include "ui/dialogs/TForm6.h"
#include "ui/dialogs/TForm7.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: dialog_shots form3|form5|form6|form7|networks|network [seconds] [skin]\n");
        return 2;
    }
    morva::initMorvaResources();
    // Never the user's own settings: the dialogs read a fresh store, and nothing is closed, so nothing is written.
    QTemporaryDir store;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());

    morva::SkinManager skins(QStringLiteral(MORVA_SKINS_DIR));
    skins.setSkinName(args.size() > 2 ? args[2] : QString());
    morva::ChosenFont font;
    QLineEdit input;

    const QString name = args[0].toLower();
    // The network list shows a few networks besides the home one.
    std::vector<morva::NetworkConfig> networks;
    if (name.startsWith(QLatin1String("network"))) {
        QSettings s(QStringLiteral("PelmarSoftware"), QStringLiteral("MORVA"));
        networks = morva::loadNetworks(s);
        morva::NetworkConfig libera = networks.front();
        libera.id = QStringLiteral("2");
        libera.name = "Libera.Chat";
        libera.servers = {{"irc.libera.chat", 6697, true}, {"irc.eu.libera.chat", 6697, true}};
        libera.encoding = morva::text::WireEncoding::Utf8;
        libera.autoJoin = {{"#morva", ""}, {"#секрет", "ключ"}};
        libera.saslAccount = "newuser";
        libera.commands = {"/mode NewUser +x"};
        networks.push_back(libera);
        morva::NetworkConfig bouncer = libera;
        bouncer.id = QStringLiteral("3");
        bouncer.name = "Баунсер (ZNC)";
        bouncer.servers = {{"znc.example.org", 7000, true}};
        networks.push_back(bouncer);
        morva::saveNetworks(s, networks);
    }

    std::unique_ptr<QWidget> dialog;
    if (name == QLatin1String("form3"))
        dialog = std::make_unique<morva::TForm3>();
    else if (name == QLatin1String("form5"))
        dialog = std::make_unique<morva::TForm5>(skins, font);
    else if (name == QLatin1String("form6"))
        dialog = std::make_unique<morva::TForm6>();
    else if (name == QLatin1String("form7"))
        dialog = std::make_unique<morva::TForm7>(&input);
    else if (name == QLatin1String("networks")) {
        auto list = std::make_unique<morva::NetworksDialog>();
        list->connectRequested = [](const QString&) {};
        dialog = std::move(list);
    } else if (name == QLatin1String("network"))
        dialog = std::make_unique<morva::NetworkEditDialog>(networks[1]);
    if (!dialog) {
        std::fprintf(stderr, "unknown dialog: %s\n", qPrintable(args[0]));
        return 2;
    }
    dialog->show();
    const int seconds = args.size() > 1 ? args[1].toInt() : 5;
    // exit, not quit: quit would close the dialog first, and closing one saves.
    QTimer::singleShot(std::max(1, seconds) * 1000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
