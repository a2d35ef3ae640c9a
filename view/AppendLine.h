// AppendLine: the one way a line reaches a window's text view.
#pragma once

#include <string_view>

namespace morva {

class TIRCMemo;
struct LineMarks;

// Strips the IRC formatting codes from line (UTF-8), appends the text as the view's last line, formats
// it as the codes say and shows the view's last line. Nothing is added but the line itself; an empty line adds
// an empty one. A null view is ignored. User-interface thread only.
void AppendLine(TIRCMemo* view, std::string_view line);
// The same, with the marks the window logic gives the line (a highlight, the speaker's nick).
void AppendLine(TIRCMemo* view, std::string_view line, const LineMarks& marks);

} // namespace morva
