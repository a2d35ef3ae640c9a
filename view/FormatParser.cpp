// The formatting-code parser and the application of its runs to the characters of a line.
#include "view/FormatParser.h"

#include <array>
#include <cstring>

namespace morva {

namespace {

constexpr char kBold = 0x02;
constexpr char kColour = 0x03;
constexpr char kPlain = 0x0F;
constexpr char kReverse = 0x16;
constexpr char kUnderline = 0x1F;
constexpr char kItalic = 0x1D;
constexpr char kStrike = 0x1E;
constexpr char kCtcpQuote = 0x01;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The bytes the scan for codes stops at: the codes, the CTCP quote and the tab, all below 0x20.
constexpr std::array<bool, 256> kStops = [] {
    std::array<bool, 256> t{};
    for (const char c : {kBold, kColour, kPlain, kReverse, kUnderline, kItalic, kStrike, kCtcpQuote, '\t'})
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// The first byte at or after i that the scan stops at, or line.size(). Eight bytes at a time while none of them is
// a control byte, which is most of a line's text.
std::size_t nextStop(std::string_view line, std::size_t i)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, line.data() + i, sizeof w);
        // Sets the high bit of each byte below 0x20 (and never misses one).
        if (((w - kOnes * 0x20) & ~w & kHighs) != 0)
            break;
    }
    while (i < line.size() && !kStops[static_cast<unsigned char>(line[i])])
        ++i;
    return i;
}

// The colours 16 to 98 other clients send (99 is "the default"), as 0xRRGGBB.
// clang-format off
constexpr Rgb kExtendedColours[83] = {
    0x470000, 0x472100, 0x474700, 0x324700, 0x004700, 0x00472C, 0x004747, 0x002747, 0x000047, 0x2E0047, 0x470047, 0x47002A,
    0x740000, 0x743A00, 0x747400, 0x517400, 0x007400, 0x007449, 0x007474, 0x004074, 0x000074, 0x4B0074, 0x740074, 0x740045,
    0xB50000, 0xB56300, 0xB5B500, 0x7DB500, 0x00B500, 0x00B571, 0x00B5B5, 0x0063B5, 0x0000B5, 0x7500B5, 0xB500B5, 0xB5006B,
    0xFF0000, 0xFF8C00, 0xFFFF00, 0xB2FF00, 0x00FF00, 0x00FFA0, 0x00FFFF, 0x008CFF, 0x0000FF, 0xA500FF, 0xFF00FF, 0xFF0098,
    0xFF5959, 0xFFB459, 0xFFFF71, 0xCFFF60, 0x6FFF6F, 0x65FFC9, 0x6DFFFF, 0x59B4FF, 0x5959FF, 0xC459FF, 0xFF66FF, 0xFF59BC,
    0xFF9C9C, 0xFFD39C, 0xFFFF9C, 0xE2FF9C, 0x9CFF9C, 0x9CFFDB, 0x9CFFFF, 0x9CD3FF, 0x9C9CFF, 0xDC9CFF, 0xFF9CFF, 0xFF94D3,
    0x000000, 0x131313, 0x282828, 0x363636, 0x4D4D4D, 0x656565, 0x818181, 0x9F9F9F, 0xBCBCBC, 0xE2E2E2, 0xFFFFFF,
};
// clang-format on

// The entry of the 16-colour table nearest to rgb.
std::uint8_t nearestIrcColour(Rgb rgb)
{
    const auto part = [](Rgb c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    std::uint8_t best = kBlack;
    long bestDistance = -1;
    for (std::uint8_t i = 0; i < kIrcColours.size(); ++i) {
        long d = 0;
        for (int shift : {16, 8, 0}) {
            const long diff = part(rgb, shift) - part(kIrcColours[i], shift);
            d += diff * diff;
        }
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Reads a colour number at line[i]: one digit, or two when a second follows (as every client writes them, "^C04"
// and "^C4" alike). Numbers 16 to 98 give the nearest of the 16 colours, 99 gives fallback. Returns -1 when no
// digit stands at i.
int readColourNumber(std::string_view line, std::size_t& i, std::uint8_t fallback)
{
    if (i >= line.size() || !isDigit(line[i]))
        return -1;
    int n = line[i++] - '0';
    if (i < line.size() && isDigit(line[i]))
        n = n * 10 + (line[i++] - '0');
    if (n < 16)
        return n;
    if (n == 99)
        return fallback;
    return nearestIrcColour(kExtendedColours[n - 16]);
}

} // namespace

void parseFormatCodes(std::string_view line, std::string& stripped, std::vector<FormatRun>& runs)
{
    stripped.clear();
    runs.clear();
    // The background a colour code with foreground digits but no background digits keeps; it lives for one
    // line only.
    Rgb remembered = ircRgb(kWhite);
    std::size_t i = 0;
    // Every line of a flood comes through here (and its popup's title and text too): the plain stretches are
    // found eight bytes at a time and copied whole.
    stripped.reserve(line.size());
    while (i < line.size()) {
        const std::size_t j = nextStop(line, i);
        stripped.append(line.data() + i, j - i);
        if (j == line.size())
            break;
        if (line[j] == '\t') {
            // A tab has no width of its own in a line of text: it shows as a blank.
            stripped += ' ';
            i = j + 1;
            continue;
        }
        if (line[j] == kCtcpQuote) {
            i = j + 1;
            continue;
        }
        FormatRun run;
        run.position = static_cast<std::int32_t>(stripped.size());
        const char code = line[j];
        i = j + 1;
        switch (code) {
        case kBold: run.kind = RunKind::Bold; break;
        case kUnderline: run.kind = RunKind::Underline; break;
        case kReverse: run.kind = RunKind::Reverse; break;
        case kPlain: run.kind = RunKind::Plain; break;
        case kItalic: run.kind = RunKind::Italic; break;
        case kStrike: run.kind = RunKind::Strike; break;
        default: {
            run.kind = RunKind::Colour;
            const int fg = readColourNumber(line, i, kBlack);
            if (fg < 0) {
                // A bare code ends the colours; a comma after it is text.
                run.foreground = ircRgb(kBlack);
                remembered = ircRgb(kWhite);
                run.background = remembered;
                break;
            }
            run.foreground = ircRgb(static_cast<std::uint8_t>(fg));
            run.background = remembered;
            // The comma belongs to the code only when a background number follows it.
            if (i + 1 < line.size() && line[i] == ',' && isDigit(line[i + 1])) {
                ++i;
                run.background = ircRgb(static_cast<std::uint8_t>(readColourNumber(line, i, kWhite)));
                remembered = run.background;
            }
            break;
        }
        }
        runs.push_back(run);
    }
}

std::string strippedText(std::string_view line)
{
    std::string stripped;
    std::vector<FormatRun> runs;
    parseFormatCodes(line, stripped, runs);
    return stripped;
}

std::size_t strippedLength(std::string_view line)
{
    thread_local std::string stripped;
    thread_local std::vector<FormatRun> runs;
    parseFormatCodes(line, stripped, runs);
    return stripped.size();
}

void spansFromRuns(const std::vector<FormatRun>& runs, std::size_t strippedLength, std::vector<FormatSpan>& spans)
{
    spans.clear();
    spans.push_back(FormatSpan{});
    // The toggles are per line; a plain code ends them all, as it ends the colours. Reverse shows the colours in
    // force swapped, and turning it off shows them again.
    bool boldFlag = false;
    bool underlineFlag = false;
    bool italicFlag = false;
    bool strikeFlag = false;
    bool reverseFlag = false;
    std::uint8_t foreground = kBlack;
    std::uint8_t background = kWhite;
    CharFormat f;
    const auto showColours = [&] {
        f.foreground = reverseFlag ? background : foreground;
        f.background = reverseFlag ? foreground : background;
    };
    for (const FormatRun& run : runs) {
        const auto pos = static_cast<std::uint32_t>(run.position);
        if (pos >= strippedLength && strippedLength > 0)
            break; // codes at the very end colour nothing
        switch (run.kind) {
        case RunKind::Bold:
            // The bold rule keeps the underline the characters already show and sets bold from the toggle.
            boldFlag = !boldFlag;
            f.bold = boldFlag;
            break;
        case RunKind::Underline:
            underlineFlag = !underlineFlag;
            f.underline = underlineFlag;
            break;
        case RunKind::Italic:
            italicFlag = !italicFlag;
            f.italic = italicFlag;
            break;
        case RunKind::Strike:
            strikeFlag = !strikeFlag;
            f.strike = strikeFlag;
            break;
        case RunKind::Reverse:
            reverseFlag = !reverseFlag;
            showColours();
            break;
        case RunKind::Colour:
            foreground = ircNumber(run.foreground);
            background = ircNumber(run.background);
            showColours();
            break;
        case RunKind::Plain:
            boldFlag = underlineFlag = italicFlag = strikeFlag = reverseFlag = false;
            foreground = kBlack;
            background = kWhite;
            f = CharFormat{};
            break;
        }
        if (spans.back().start == pos)
            spans.back().format = f;
        else
            spans.push_back(FormatSpan{pos, f});
        // A span that ends up like the one before it is folded into it.
        if (spans.size() >= 2 && spans[spans.size() - 2].format == spans.back().format)
            spans.pop_back();
    }
}

} // namespace morva
