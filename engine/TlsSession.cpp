// What both TLS layers share: fingerprints as text.
#include "engine/TlsSession.h"

#include <cctype>

namespace morva::tls {

std::string hexFingerprint(const unsigned char* digest, std::size_t len)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < len; ++i) {
        if (i)
            out += ':';
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string normalizeFingerprint(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && i % 2 == 0)
            out += ':';
        out += digits[i];
    }
    return out;
}

} // namespace morva::tls
