// The alias list: user-defined slash commands, each a template of one raw protocol line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

// Lines of the form name "~" body, in order; "$" in a body stands for the command's arguments. Names compare
// without regard to case; when several lines share a name the last one counts. Owned by the main window, UI
// thread only.
//
// The file may hold lines that are no aliases (a note, a line the user is still writing). Those are kept aside,
// in their place, and FileLines gives them back among the aliases as they now are: the user's file is never
// cut down to what this program understands.
class AliasList
{
public:
    std::vector<std::string>& Lines() { return m_lines; }
    const std::vector<std::string>& Lines() const { return m_lines; }

    // A "~" that is neither the first nor the last character.
    static bool IsValid(std::string_view line);
    // Keeps, in their order, only the valid lines; the whole of what Lines held is remembered for FileLines.
    void ParseAliasList();
    // The lines to write: every line the file had that is no alias, in its place, with the aliases as they are
    // now in the places of the aliases (an alias added since goes at the end, a deleted one leaves its place).
    std::vector<std::string> FileLines() const;

    // Called by whoever edits the list, once the edit is done; the owner writes the file then.
    void Changed() const
    {
        if (OnChanged)
            OnChanged();
    }
    std::function<void()> OnChanged;
    // Names are compared case-blind. A line that starts with "~" has an empty name, and no word selects it: not
    // even the empty command word of a line typed as "/" alone or "/" and a blank.
    bool IsAlias(std::string_view word) const;
    // The body of the last line named word; empty when there is none (and for the empty word).
    std::string GetAliasBody(std::string_view word) const;
    // body with every "$" replaced by the arguments of line (the typed command without its "/"): the text after
    // its first blank, or the whole line when it has none.
    static std::string ExpandAlias(std::string_view body, std::string_view line);

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_file; // the lines as read, aliases and others
};

} // namespace morva
