// The track a media player on the session bus is playing (the players that publish org.mpris.MediaPlayer2.*).
#pragma once

#include <string>

namespace morva {

// The now-playing text (as nowPlayingText makes it) of the players on the session bus: the first one playing, by
// bus name, else the first one paused; empty when there is no bus, no such player, or none answers within
// timeoutMs. The players are asked all at once; the call waits for their answers. UI thread.
std::string readMprisNowPlaying(int timeoutMs = 500);

} // namespace morva
