// Mentions.
#include "ui/main/Mentions.h"

#include "text/Unicode.h"
#include "view/FormatParser.h"
#include "view/LineText.h"

namespace morva {
namespace {

// Characters a nick may hold besides letters and digits.
constexpr std::u32string_view kNickSpecials = U"-[]\\`^{}|_";

bool inside(char32_t cp, bool nickEdges)
{
    if (view::charClass(cp) == view::CharClass::Word || view::charClass(cp) == view::CharClass::Extend)
        return true;
    return nickEdges && kNickSpecials.find(cp) != std::u32string_view::npos;
}

} // namespace

void Mentions::setWords(std::string_view stored)
{
    m_words.clear();
    m_wordFinders.clear();
    std::size_t i = 0;
    while (i < stored.size()) {
        const std::size_t end = stored.find_first_of(" ,\t", i);
        const std::string_view w = stored.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        if (!w.empty()) {
            m_words.emplace_back(w);
            m_wordFinders.emplace_back(w);
        }
        if (end == std::string_view::npos)
            break;
        i = end + 1;
    }
}

bool Mentions::holdsWord(std::string_view text, std::string_view word, bool nickEdges)
{
    return holds(text, text::TextFinder(word), nickEdges);
}

bool Mentions::holds(std::string_view text, const text::TextFinder& finder, bool nickEdges)
{
    const std::string_view word = finder.needle();
    if (word.empty())
        return false;
    const std::size_t chars = text::charCount(word);
    for (std::size_t at = finder.find(text); at != std::string_view::npos;
         at = finder.find(text, view::nextChar(text, at))) {
        std::size_t end = at;
        for (std::size_t n = 0; n < chars && end < text.size(); ++n)
            text::nextCodePoint(text, end);
        const bool before = at == 0 || !inside(view::charAt(text, view::prevChar(text, at)), nickEdges);
        const bool after = end >= text.size() || !inside(view::charAt(text, end), nickEdges);
        if (before && after)
            return true;
    }
    return false;
}

bool Mentions::mentions(std::string_view codedLine, std::string_view nick) const
{
    if (m_nick.needle() != nick)
        m_nick = text::TextFinder(nick);
    parseFormatCodes(codedLine, m_plain, m_runs);
    if (holds(m_plain, m_nick, true))
        return true;
    for (const text::TextFinder& w : m_wordFinders)
        if (holds(m_plain, w, false))
            return true;
    return false;
}

} // namespace morva
