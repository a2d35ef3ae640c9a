// Pieces shared by the main window's handlers of incoming traffic: the interface words, line assembly, the
// separator rules of the protocol handlers and the guard that keeps failures away from the engine.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace morva::events {

// The words the windows show, built once.
struct Words
{
    std::string system;       // the system window's name
    std::string topicIs;      // "Тема канала: "
    std::string joined;       // " зашел на "
    std::string parted;       // " покинул "
    std::string quit;         // "вышел из IRC"
    std::string topicSet;     // " изменил тему на "
    std::string nowKnownAs;   // " теперь известен как "
    std::string modeSet;      // " включил режим "
    std::string channelModes; // "Режимы канала "
    std::string kicked;       // " кикнул "
    std::string kickedYou;    // " кикнул вас с канала "
    std::string because;      // "по причине: "
};
const Words& words();

// Line heads: "^C04" before the time stamp, and "^C " after it, the pieces most lines start with. Colour codes
// are written with two digits wherever text may follow that begins with a digit (the time stamp, a server's
// text): "^C4" + "12:00" would read as colour 41.
inline constexpr std::string_view kHead = "\x03"
                                          "04";
inline constexpr std::string_view kPlain = "\x03 ";

// A window name that begins with "#".
inline bool isChannel(std::string_view name)
{
    return !name.empty() && name.front() == '#';
}

// The window of a private conversation with nick: the nick itself, unless it is spelled like the system window's
// name (in any case), whose window then carries kQueryMark in front. No nick can begin with that mark, and no
// line of such a user can reach the system window.
inline constexpr char kQueryMark = '~';
std::string queryWindow(std::string_view nick);
// Whom a window talks to (a channel or a nick), and its tab's caption: the name without the mark.
inline std::string_view partyOf(std::string_view window)
{
    return !window.empty() && window.front() == kQueryMark ? window.substr(1) : window;
}

// The parts joined in order.
std::string cat(std::initializer_list<std::string_view> parts);

// The part of s before the first c; empty when s holds no c.
std::string_view beforeOrEmpty(std::string_view s, char c);
// The part of s after the first c; all of s when s holds no c.
std::string_view afterOrAll(std::string_view s, char c);
// A part or quit reason as shown after the channel: " (reason)", nothing for none.
std::string inBrackets(std::string_view reason);

// Runs body; whatever it throws stays here. An exception out of an engine event would end the reader.
template <class Body> void guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace morva::events
