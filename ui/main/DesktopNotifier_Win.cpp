// The desktop notifier on Windows: the notification area's messages, through a tray icon of ours.
#include "text/QtText.h"
#include "ui/main/DesktopNotifier.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

namespace morva {
namespace {

// The system shows one message of an application at a time, each new one in place of the last: the window of the
// newest is the one a click means. The icon appears with the first message and stays for the program's life (a
// click on it also brings that window forward).
class TrayNotifier final : public QObject, public DesktopNotifier
{
public:
    TrayNotifier()
    {
        m_tray.setIcon(QIcon(QStringLiteral(":/icons/morva.png")));
        m_tray.setToolTip(QStringLiteral("MORVA"));
        connect(&m_tray, &QSystemTrayIcon::messageClicked, this, [this] { raiseActivated(m_window); });
        connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && !m_window.empty())
                raiseActivated(m_window);
        });
    }

    void show(const DesktopNote& note) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
            QTimer::singleShot(0, this, [this, note] { raiseUnavailable(note); });
            return;
        }
        m_window = note.window;
        m_tray.show();
        m_tray.showMessage(text::toQString(note.title), text::toQString(note.text), QSystemTrayIcon::Information);
    }

private:
    QSystemTrayIcon m_tray;
    std::string m_window;
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create()
{
    return std::make_unique<TrayNotifier>();
}

} // namespace morva
