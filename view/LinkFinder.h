// Recognition of links in the stripped text of a line.
#pragma once

#include <string_view>
#include <vector>

namespace morva {

// Bytes [start, end) of a line's UTF-8 text that form a link; both ends are character boundaries.
struct LinkRange
{
    int start = 0;
    int end = 0;
    friend bool operator==(const LinkRange&, const LinkRange&) = default;
};

// The links of a line of UTF-8 text: a word that begins with http://, https://, ftp://, www., mailto: or irc://
// (in any case) and goes on to the next blank (of any kind, the no-break space included), control character,
// straight or typographic quote (« » ‹ › “ ” „), angle bracket or emoji; letters of any script inside it belong
// to it. Trailing punctuation that usually closes a sentence (ASCII, the ellipsis, the closing single quote, CJK
// and full-width marks) is not part of it. A prefix must stand at the start of the line or after a character that
// is not a Latin letter, a digit or a dot, and something must follow it.
void findLinks(std::string_view text, std::vector<LinkRange>& links);

} // namespace morva
