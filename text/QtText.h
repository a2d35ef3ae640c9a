// The one place where the program's text (UTF-8) meets QString; included only by code that touches a widget.
#pragma once

#include "text/Unicode.h"

#include <string>
#include <string_view>

#include <QString>

namespace morva::text {

inline QString toQString(std::string_view utf8)
{
    if (isAscii(utf8))
        return QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const std::u16string u = toUtf16(utf8);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string fromQString(const QString& s)
{
    return fromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

} // namespace morva::text
