// Windows-1251, the code page of the home network and of older files, and the wire's encodings.
#pragma once

#include "text/Unicode.h"

#include <optional>
#include <string>
#include <string_view>

namespace morva::text {

// Unicode code point of a Windows-1251 byte. The one undefined byte, 0x98, maps to U+0098 so that it survives a
// round trip unchanged.
char32_t toUnicode(unsigned char byte);
// Windows-1251 byte of a code point, or '?' when the code page has none.
unsigned char fromUnicode(char32_t cp);
// Whether the code page has the code point.
bool inCp1251(char32_t cp);

// Windows-1251 bytes as UTF-8, and UTF-8 as Windows-1251 bytes ('?' for a character the code page lacks).
std::string cp1251ToUtf8(std::string_view bytes);
std::string utf8ToCp1251(std::string_view utf8);
// Whether every character of the UTF-8 text has a Windows-1251 byte.
bool fitsCp1251(std::string_view utf8);

// The encoding of a server's lines on the wire.
enum class WireEncoding : unsigned char
{
    Auto,   // each line UTF-8 when it is valid UTF-8, otherwise Windows-1251; UTF-8 sent
    Utf8,   // UTF-8 both ways; a line that is not valid UTF-8 is read as Windows-1251
    Cp1251, // Windows-1251 both ways
};
// The stored names: "Auto", "UTF-8", "Windows-1251". Reading also takes the names in any case, without the dash,
// "cp1251" and the dialog's "Авто"; anything else gives nothing.
const char* encodingName(WireEncoding e);
std::optional<WireEncoding> encodingNamed(std::string_view name);

// A received line's bytes as UTF-8. Returns a view of bytes itself when they need no change (ASCII, or valid
// UTF-8 where UTF-8 is read), otherwise a view of scratch, which it fills. Where UTF-8 is read, a line that is UTF-8
// but for its last character cut short is read as UTF-8 with U+FFFD for the broken tail.
std::string_view decodeLine(std::string_view bytes, WireEncoding e, std::string& scratch);
// A line to send, as the wire's bytes.
std::string encodeLine(std::string_view utf8, WireEncoding e);
// How many bytes the text takes on the wire.
std::size_t wireLength(std::string_view utf8, WireEncoding e);

// The encoding a text file was read in, so that it can be written back in it.
enum class FileEncoding : unsigned char
{
    Cp1251,  // what older versions wrote; also a file of ASCII only
    Utf8,    // valid UTF-8 with characters above ASCII, no byte-order mark
    Utf8Bom, // UTF-8 behind a byte-order mark
};
struct DecodedFile
{
    std::string text; // UTF-8
    FileEncoding encoding = FileEncoding::Cp1251;
};
// A file's bytes as text: UTF-8 when they start with a byte-order mark (which goes) or are valid UTF-8,
// otherwise Windows-1251.
DecodedFile decodeFile(std::string_view bytes);
// Text as a file's bytes, in the encoding it was read in; Windows-1251 text that now holds a character the code
// page lacks is written as UTF-8 behind a byte-order mark instead, so that nothing is lost.
std::string encodeFile(std::string_view utf8, FileEncoding readAs);

} // namespace morva::text
