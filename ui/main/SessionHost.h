// SessionHost: what a network's session needs of the main window that hosts it.
#pragma once

#include "ui/main/TabActivity.h"

#include <string>
#include <vector>

class QString;
class QWidget;

namespace morva {

struct BouncerNetwork;
class ChannelSettingsLink;
class Mentions;
class Session;
class TForm9;
struct ChosenFont;
struct PopupRule;

// The main window implements it; a session holds it for its whole life and reaches the shared widgets (the tabs,
// the nick list box, the popups) only through it. UI thread only.
class SessionHost
{
public:
    virtual ~SessionHost() = default;

    // Whether windows may be made (false before the window is built and after it has closed).
    virtual bool registryOpen() const = 0;
    virtual bool closed() const = 0;
    // Tabs: the parent of a new tab's page; adding a page at the end of that session's tabs; the page in view.
    virtual QWidget* tabParent() = 0;
    virtual void addTab(Session& session, QWidget* tab, const QString& caption) = 0;
    virtual QWidget* tabInView() const = 0;
    // Brings that page into view and the nick list box with it.
    virtual void bringIntoView(QWidget* tab) = 0;
    // A page is going: it leaves the unread counts.
    virtual void forgetTab(QWidget* tab) = 0;
    // The caption and colour of a page, after its window's name or unread state changed.
    virtual void refreshTab(QWidget* tab) = 0;
    // The nick list box: shown again now, or once soon (after a burst of member changes).
    virtual void refreshNickBox() = 0;
    virtual void refreshNickBoxSoon() = 0;
    // A line of that level arrived in a page out of view.
    virtual void noteActivity(QWidget* tab, TabActivity::Level level) = 0;
    // Popups and desktop notes; window names the window of that session a click on it brings into view.
    virtual void notify(Session& session, const std::string& title, const std::string& text, const std::string& window,
                        bool toUser) = 0;
    virtual bool appActive() const = 0;
    virtual const Mentions& mentions() const = 0;
    virtual const PopupRule& popupRule() const = 0;
    virtual bool InIgnore(const std::string& nick, const std::string& address) const = 0;
    virtual const ChosenFont& windowFont() const = 0;
    // A new text view passes the keys typed in it on to the input line.
    virtual void typeIntoInput(QWidget* from) = 0;
    // A channel's message was shown: its sender is the latest speaker there (the input line's completion).
    virtual void noteSpeaker(const std::string& channel, const std::string& nick) = 0;
    virtual ChannelSettingsLink* channelSettings() const = 0;
    virtual TForm9* channelList() const = 0;
    // Between the link and the registration of the first connect: waits for the window's first paint.
    virtual void awaitFirstPaint() = 0;
    virtual void showMessage(const QString& text, bool warning) = 0;
    // Asks whether to trust a server certificate that failed verification.
    virtual bool confirmTrust(const QString& question) = 0;
    // A bouncer on this session's link lists its networks (the whole list), or announces one network's change.
    virtual void bouncerNetworks(Session& parent, const std::vector<BouncerNetwork>& networks) = 0;
    virtual void bouncerNetworkChanged(Session& parent, const BouncerNetwork& network, bool removed) = 0;
    // The folder a network's window logs go to.
    virtual QString logFolder(const Session& session) const = 0;
};

} // namespace morva
