// Mentions: whether a line speaks to the user, and whether a line raises a popup.
#pragma once

#include "text/Unicode.h"
#include "view/FormatParser.h"

#include <string>
#include <string_view>
#include <vector>

namespace morva {

// The user's nick and the extra words the user watches for ("HighlightWords"). A line mentions the user when it
// holds one of them as a whole word, in any case (Unicode case folding). The nick's edges are characters that
// cannot be part of a nick (so "me:" and "@me," mention "me", "meat" and "me_" do not); a watched word's edges are
// characters that cannot be part of a word. Formatting codes in the line do not count. Held by the main window;
// UI thread only.
class Mentions
{
public:
    // The words from their stored form: separated by blanks or commas, empty pieces dropped.
    void setWords(std::string_view stored);
    const std::vector<std::string>& words() const { return m_words; }

    // Every line of a flood is asked: the search for the nick and the words is prepared once, and the line is
    // stripped of its codes into buffers kept for the next.
    bool mentions(std::string_view codedLine, std::string_view nick) const;

    // Whether text holds word as a whole word; nickEdges: edges as for a nick.
    static bool holdsWord(std::string_view text, std::string_view word, bool nickEdges);

private:
    static bool holds(std::string_view text, const text::TextFinder& word, bool nickEdges);

    std::vector<std::string> m_words;
    std::vector<text::TextFinder> m_wordFinders;
    mutable text::TextFinder m_nick;
    mutable std::string m_plain;
    mutable std::vector<FormatRun> m_runs;
};

// Who gets a popup for a message. While the main window is not the active one only what speaks to the user does
// (a mention, a private message), whichever tab is in view; while it is active, a message in any tab not in view,
// or only the mentions there when mentionsOnly ("PopupMentionsOnly") is on.
struct PopupRule
{
    bool mentionsOnly = false;

    bool wanted(bool appActive, bool inView, bool privateWindow, bool mention) const
    {
        if (!appActive)
            return privateWindow || mention;
        if (inView)
            return false;
        return privateWindow || mention || !mentionsOnly;
    }
};

} // namespace morva
