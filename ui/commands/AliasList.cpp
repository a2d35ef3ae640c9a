// The alias list.
#include "ui/commands/AliasList.h"

#include "text/Cp1251.h"
#include "util/WildMatch.h"

namespace morva {

namespace {

std::string_view nameOf(std::string_view line)
{
    return line.substr(0, line.find('~'));
}

} // namespace

bool AliasList::IsValid(std::string_view line)
{
    return WildMatch(line, "?*~?*");
}

void AliasList::ParseAliasList()
{
    m_file.swap(m_lines);
    m_lines.clear();
    for (const std::string& line : m_file)
        if (IsValid(line))
            m_lines.push_back(line);
}

std::vector<std::string> AliasList::FileLines() const
{
    std::vector<std::string> out;
    out.reserve(m_file.size() + m_lines.size());
    std::size_t next = 0;
    for (const std::string& line : m_file) {
        if (!IsValid(line))
            out.push_back(line);
        else if (next < m_lines.size())
            out.push_back(m_lines[next++]);
    }
    for (; next < m_lines.size(); ++next)
        out.push_back(m_lines[next]);
    return out;
}

bool AliasList::IsAlias(std::string_view word) const
{
    if (word.empty())
        return false;
    const std::string w = text::upper(word);
    for (const std::string& line : m_lines)
        if (text::upper(nameOf(line)) == w)
            return true;
    return false;
}

std::string AliasList::GetAliasBody(std::string_view word) const
{
    if (word.empty())
        return {};
    const std::string w = text::upper(word);
    const std::string* found = nullptr;
    for (const std::string& line : m_lines)
        if (text::upper(nameOf(line)) == w)
            found = &line;
    if (!found)
        return {};
    const std::size_t tilde = found->find('~');
    return tilde == std::string::npos ? std::string() : found->substr(tilde + 1);
}

std::string AliasList::ExpandAlias(std::string_view body, std::string_view line)
{
    const std::size_t blank = line.find(' ');
    const std::string_view args = blank == std::string_view::npos ? line : line.substr(blank + 1);
    std::string out;
    out.reserve(body.size() + args.size());
    for (char c : body) {
        if (c == '$')
            out.append(args);
        else
            out.push_back(c);
    }
    return out;
}

} // namespace morva
