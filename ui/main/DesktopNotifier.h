// DesktopNotifier: the desktop's own notifications (its notification service on Linux, the tray's on Windows).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace morva {

// One notification: the window it speaks of (the key a later one for the same window replaces it by, and what a
// click hands back), its title and its text. Plain UTF-8 text without formatting codes.
struct DesktopNote
{
    std::string window;
    std::string title;
    std::string text;
};

// Hands notifications to the desktop. show() never waits for the desktop: whether it took the note is known later,
// in the event loop, and a note it did not take (no service, or the service refused or did not answer in time)
// comes back through OnUnavailable so that the caller can show it its own way. A newer note for a window replaces
// the one still shown for it. A click on a note raises OnActivated with its window.
//
// The main window creates it on first use and owns it; UI thread only. Events stop when it is destroyed.
class DesktopNotifier
{
public:
    using ActivatedEvent = std::function<void(DesktopNotifier* sender, const std::string& window)>;
    using UnavailableEvent = std::function<void(DesktopNotifier* sender, const DesktopNote& note)>;

    virtual ~DesktopNotifier() = default;

    virtual void show(const DesktopNote& note) = 0;

    ActivatedEvent OnActivated;
    UnavailableEvent OnUnavailable;

    // The notifier of the system the program runs on.
    static std::unique_ptr<DesktopNotifier> create();

protected:
    void raiseActivated(const std::string& window)
    {
        if (OnActivated)
            OnActivated(this, window);
    }
    void raiseUnavailable(const DesktopNote& note)
    {
        if (OnUnavailable)
            OnUnavailable(this, note);
    }
};

} // namespace morva
