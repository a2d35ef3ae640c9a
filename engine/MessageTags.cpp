// Message tags, server time and base64.
#include "engine/MessageTags.h"

namespace morva {

std::string_view splitTags(std::string_view line, std::string_view& tags)
{
    tags = {};
    if (line.empty() || line.front() != '@')
        return line;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return {};
    if (blank - 1 <= kMaxTagBytes)
        tags = line.substr(1, blank - 1);
    std::size_t rest = blank;
    while (rest < line.size() && line[rest] == ' ')
        ++rest;
    return line.substr(rest);
}

std::string unescapeTagValue(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        if (++i >= v.size())
            break; // a lone backslash at the end goes
        switch (v[i]) {
        case ':': out += ';'; break;
        case 's': out += ' '; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: out += v[i]; break; // "\\" and any other escaped character stand for themselves
        }
    }
    return out;
}

std::optional<std::string> tagValue(std::string_view tags, std::string_view key)
{
    while (!tags.empty()) {
        const std::size_t semi = tags.find(';');
        const std::string_view tag = tags.substr(0, semi);
        const std::size_t eq = tag.find('=');
        if (tag.substr(0, eq) == key)
            return eq == std::string_view::npos ? std::string() : unescapeTagValue(tag.substr(eq + 1));
        if (semi == std::string_view::npos)
            break;
        tags.remove_prefix(semi + 1);
    }
    return std::nullopt;
}

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out)
{
    if (at + n > s.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

std::optional<std::int64_t> parseServerTime(std::string_view v)
{
    int y, mo, d, h, mi, s;
    if (!digits(v, 0, 4, y) || v.size() < 20 || v[4] != '-' || !digits(v, 5, 2, mo) || v[7] != '-' ||
        !digits(v, 8, 2, d) || v[10] != 'T' || !digits(v, 11, 2, h) || v[13] != ':' || !digits(v, 14, 2, mi) ||
        v[16] != ':' || !digits(v, 17, 2, s))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    std::size_t i = 19;
    int ms = 0;
    if (v[i] == '.') {
        int scale = 100;
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
            ms += (v[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (i + 1 != v.size() || v[i] != 'Z')
        return std::nullopt;
    const std::int64_t seconds = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    return seconds * 1000 + ms;
}

std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (const std::size_t left = bytes.size() - i; left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace morva
