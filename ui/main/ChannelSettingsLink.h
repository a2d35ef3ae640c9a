// ChannelSettingsLink: what the incoming traffic needs of the channel settings dialog.
#pragma once

#include <string>

namespace morva {

// What the incoming traffic needs of the channel settings dialog. While it shows it asks the server for its
// channel's modes, bans and topic; the replies are offered to it with the channel they name, and each says whether
// the dialog took it (it shows for that channel and is waiting for that reply). A reply it does not take is shown
// in the channel's window as usual. The dialog implements it; the main window holds it without owning it. UI
// thread only.
class ChannelSettingsLink
{
public:
    virtual ~ChannelSettingsLink() = default;
    virtual bool isShowing() const = 0;
    // The topic reply: into the topic field, remembered as the topic last loaded.
    virtual bool topicLoaded(const std::string& channel, const std::string& topic) = 0;
    // The mode reply: the letters of the channel's modes, without "+" and without parameters (empty for none).
    virtual bool modesLoaded(const std::string& /*channel*/, const std::string& /*modes*/) { return false; }
    // One ban-list reply: the mask, for the ban list.
    virtual bool banLoaded(const std::string& /*channel*/, const std::string& /*mask*/) { return false; }
};

} // namespace morva
