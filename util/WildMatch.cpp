// The wildcard matcher: greedy matching with a single resumable star.
#include "util/WildMatch.h"

#include "text/Unicode.h"

#include <cstddef>

namespace morva {
namespace {

// The bytes of the character at s[i].
inline std::size_t charLength(std::string_view s, std::size_t i)
{
    if (static_cast<unsigned char>(s[i]) < 0x80)
        return 1;
    std::size_t next = i;
    text::nextCodePoint(s, next);
    return next - i;
}

} // namespace

bool WildMatch(std::string_view text, std::string_view pattern)
{
    constexpr std::size_t none = std::string_view::npos;
    std::size_t t = 0;
    std::size_t p = 0;
    // Where to resume after the last star seen: the pattern position just past it, and the text position
    // that star currently absorbs up to. Only the last star ever needs to be retried: whatever an earlier
    // star could absorb, the later one can absorb as well, so retrying earlier stars finds nothing new.
    std::size_t starP = none;
    std::size_t starT = 0;
    while (t < text.size()) {
        const std::size_t tl = charLength(text, t);
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += tl;
        } else if (const std::size_t pl = p < pattern.size() ? charLength(pattern, p) : 0;
                   pl == tl && pattern.substr(p, pl) == text.substr(t, tl)) {
            p += pl;
            t += tl;
        } else if (starP != none) {
            p = starP;
            starT += charLength(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace morva
