// Tab completion of nicks, channels and commands.
#include "ui/commands/NickCompleter.h"

#include <algorithm>

namespace morva {

namespace {

template <class Fold> bool startsWith(std::string_view name, std::string_view prefix, Fold fold)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < prefix.size()) {
        if (i >= name.size())
            return false;
        if (fold(text::nextCodePoint(name, i)) != fold(text::nextCodePoint(prefix, j)))
            return false;
    }
    return true;
}

bool contains(const std::vector<std::string>& list, std::string_view name, text::CaseMapping mapping)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& s) { return text::sameNick(s, name, mapping); });
}

} // namespace

bool NickCompleter::startsWithNick(std::string_view name, std::string_view prefix, text::CaseMapping mapping)
{
    return startsWith(name, prefix, [mapping](char32_t c) { return text::foldNick(c, mapping); });
}

bool NickCompleter::startsWithText(std::string_view name, std::string_view prefix)
{
    return startsWith(name, prefix, [](char32_t c) { return text::foldCase(c); });
}

std::optional<NickCompleter::Result> NickCompleter::complete(std::string_view line, std::size_t caret,
                                                             const CompletionSources& sources)
{
    caret = std::min(caret, line.size());
    if (!m_matches.empty() && line == m_last.line && caret == m_last.caret) {
        m_index = (m_index + 1) % m_matches.size();
        m_last = build();
        return m_last;
    }
    m_matches.clear();

    const std::size_t blank = line.substr(0, caret).rfind(' ');
    const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view word = line.substr(start, caret - start);
    if (word.empty())
        return std::nullopt;
    const std::string_view after = line.substr(caret);
    // A blank already after the caret serves as the separator.
    const std::string gap = !after.empty() && after.front() == ' ' ? "" : " ";

    if (start == 0 && word.front() == '/') {
        for (const std::string& c : sources.commands)
            if (startsWithText(c, word.substr(1)) &&
                std::none_of(m_matches.begin(), m_matches.end(),
                             [&](const std::string& m) { return text::sameText(m, "/" + c + gap); }))
                m_matches.push_back("/" + c + gap);
        std::sort(m_matches.begin(), m_matches.end(),
                  [](const std::string& a, const std::string& b) { return text::compareText(a, b) < 0; });
    } else if (word.front() == '#') {
        for (const std::string& c : sources.channels)
            if (startsWithText(c, word))
                m_matches.push_back(c + gap);
        std::sort(m_matches.begin(), m_matches.end(),
                  [](const std::string& a, const std::string& b) { return text::compareText(a, b) < 0; });
    } else {
        const std::string suffix = start == 0 ? ":" + gap : gap;
        std::vector<std::string> rest;
        bool own = false;
        for (const std::string& n : sources.nicks) {
            if (!startsWithNick(n, word, sources.mapping))
                continue;
            if (!sources.ownNick.empty() && text::sameNick(n, sources.ownNick, sources.mapping))
                own = true;
            else if (!contains(sources.speakers, n, sources.mapping))
                rest.push_back(n);
        }
        // The speakers in their own order, spelt as the nick list spells them.
        for (const std::string& s : sources.speakers) {
            if (!sources.ownNick.empty() && text::sameNick(s, sources.ownNick, sources.mapping))
                continue;
            const auto member = std::find_if(sources.nicks.begin(), sources.nicks.end(), [&](const std::string& n) {
                return text::sameNick(n, s, sources.mapping);
            });
            if (member != sources.nicks.end() && startsWithNick(*member, word, sources.mapping) &&
                std::none_of(m_matches.begin(), m_matches.end(),
                             [&](const std::string& m) { return m == *member + suffix; }))
                m_matches.push_back(*member + suffix);
        }
        std::sort(rest.begin(), rest.end(),
                  [](const std::string& a, const std::string& b) { return text::compareText(a, b) < 0; });
        for (const std::string& n : rest)
            m_matches.push_back(n + suffix);
        if (own)
            m_matches.push_back(sources.ownNick + suffix);
    }
    if (m_matches.empty())
        return std::nullopt;
    m_index = 0;
    m_before = std::string(line.substr(0, start));
    m_after = std::string(after);
    m_last = build();
    return m_last;
}

NickCompleter::Result NickCompleter::build() const
{
    Result r;
    r.line = m_before + m_matches[m_index];
    r.caret = r.line.size();
    r.line += m_after;
    return r;
}

} // namespace morva
