// Message tags: the "@key=value;key2" part that a server may put before a line, and the helpers that read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morva {

// Splits the tags off a received line. Returns the line without them (and without the blanks after them); tags gets
// the tag text without its "@". A line without tags comes back unchanged with tags empty. Tags longer than
// kMaxTagBytes are dropped whole (the line itself still counts), so no reader ever works on a cut tag.
std::string_view splitTags(std::string_view line, std::string_view& tags);
inline constexpr std::size_t kMaxTagBytes = 8191;

// The value of one tag, unescaped ("\:" ";", "\s" blank, "\\" backslash, "\r" CR, "\n" LF); nullopt when the tags
// do not name it. A tag without "=" has an empty value.
std::optional<std::string> tagValue(std::string_view tags, std::string_view key);
// A tag value's text unescaped as above (the raw text after "=").
std::string unescapeTagValue(std::string_view raw);

// A server-time value ("2026-12-13T05:39:23.123Z") as milliseconds since 1970 UTC; nullopt when it is not one.
std::optional<std::int64_t> parseServerTime(std::string_view value);

// Standard base64 of bytes, as SASL sends them.
std::string base64(std::string_view bytes);

} // namespace morva
