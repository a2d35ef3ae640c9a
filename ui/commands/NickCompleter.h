// NickCompleter: what Tab puts in the input line: a nick, a channel after "#", a command after "/".
#pragma once

#include "text/Unicode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

// What a completion may choose from, gathered by the main window when Tab is pressed.
struct CompletionSources
{
    std::vector<std::string> nicks;    // the channel's members, without status prefixes
    std::vector<std::string> speakers; // who spoke in the channel lately, the latest first
    std::string ownNick;               // offered last: one rarely addresses oneself
    std::vector<std::string> channels; // the open channel windows
    std::vector<std::string> commands; // the command words and alias names, without "/"
    text::CaseMapping mapping = text::CaseMapping::Rfc1459;
};

// One Tab completes the word before the caret; each further Tab, while the line is still what the last one left,
// puts the next match in its place, round and round. Nicks compare as the server folds them, channels and commands
// case-blind. The order of the nicks: the latest speakers first, then the others alphabetically. Owned by the
// main window; UI thread only.
class NickCompleter
{
public:
    struct Result
    {
        std::string line;
        std::size_t caret = 0; // in bytes of line
    };

    // line and caret (in bytes) as the input line holds them; nullopt when nothing matches (the line stays).
    std::optional<Result> complete(std::string_view line, std::size_t caret, const CompletionSources& sources);
    // Forgets the cycle: the next Tab starts afresh.
    void reset() { m_matches.clear(); }

    // Whether name begins with prefix under the server's folding of nicks.
    static bool startsWithNick(std::string_view name, std::string_view prefix, text::CaseMapping mapping);
    // Whether name begins with prefix, case-blind.
    static bool startsWithText(std::string_view name, std::string_view prefix);

private:
    Result build() const;

    std::vector<std::string> m_matches; // the matches of the cycle in progress, each as it is put in
    std::size_t m_index = 0;
    std::string m_before; // the line before the completed word
    std::string m_after;  // the line after the caret, as the first Tab found it
    Result m_last;        // what the last Tab left
};

} // namespace morva
