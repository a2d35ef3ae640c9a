// The formatting-code renderer, checked character by character on a real view.
#include "text/QtText.h"
#include "view/AppendLine.h"
#include "view/FormatParser.h"
#include "view/TIRCMemo.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace morva;

namespace {

// A stretch of the stripped line and the look each of its characters must have.
struct Expect
{
    std::string_view text;
    Rgb fg;
    Rgb bg;
    const char* style; // the styles' letters: B bold, U underline, I italic, S strikethrough
};

struct Case
{
    const char* name;
    std::string_view line;
    std::vector<Expect> result;
};

constexpr Rgb W = 0xFFFFFF, K = 0x000000, Navy = 0x000080, Green = 0x008000, Red = 0xFF0000, Maroon = 0x800000,
              Lime = 0x00FF00, Orange = 0xFC7F00, Silver = 0xC0C0C0, Blue = 0x0000FF, Grey = 0x808080;

#define B "\x02"
#define C "\x03"
#define O "\x0F"
#define V "\x16"
#define U "\x1F"
#define I "\x1D"
#define S "\x1E"

// clang-format off
const std::vector<Case> kCases = {
    {"NoCodes",                 "hello",                 {{"hello", K, W, ""}}},
    {"ForegroundAndBackground", C "4,5abc",              {{"abc", Red, Maroon, ""}}},
    // A bare colour code followed by a comma: the comma is text.
    {"BareColourThenComma",     C ",3abc",               {{",3abc", K, W, ""}}},
    {"BareColourCommaInText",   C "4a" C ", b",          {{"a", Red, W, ""}, {", b", K, W, ""}}},
    {"BareColourIsBlackOnWhite", "x" C "4,3y" C "z",     {{"x", K, W, ""}, {"y", Red, Green, ""}, {"z", K, W, ""}}},
    {"BareColourResetsRemembered", C "4,3a" C "b" C "4c", {{"a", Red, Green, ""}, {"b", K, W, ""}, {"c", Red, W, ""}}},
    {"CommaWithoutDigits",      C "4,abc",               {{",abc", Red, W, ""}}},
    {"CommaKeepsRemembered",    C "1,4a" C "12,b",       {{"a", K, Red, ""}, {",b", Blue, Red, ""}}},
    {"RememberedSurvivesPlain", C "1,4x" O "y" C "2z",   {{"x", K, Red, ""}, {"y", K, W, ""}, {"z", Navy, Red, ""}}},
    // Two digits are one number; 16 to 98 show as the nearest of the 16 colours, 99 as the default.
    {"SixteenIsDarkRed",        C "16x",                 {{"x", Maroon, W, ""}}},
    {"ZeroFifteenIsOneThenFive", C "015",                {{"5", K, W, ""}}},
    {"NinetyNineIsTheDefault",  C "4a" C "99b" C "4,99c", {{"a", Red, W, ""}, {"b", K, W, ""}, {"c", Red, W, ""}}},
    {"TwentyIsGreen",           C "20x",                 {{"x", Green, W, ""}}},
    {"ExtendedBrightRed",       C "52,88x",              {{"x", Red, K, ""}}},
    {"DigitAfterTwoIsText",     C "042",                 {{"2", Red, W, ""}}},
    {"TwoDigitColours",         C "04a" C "07b" C "15,14c", {{"a", Red, W, ""}, {"b", Orange, W, ""}, {"c", Silver, Grey, ""}}},
    {"BackgroundTwoDigits",     C "1,16x",               {{"x", K, Maroon, ""}}},
    {"BoldToggle",              B "x" B "y",             {{"x", K, W, "B"}, {"y", K, W, ""}}},
    {"BoldOffKeepsUnderline",   B U "x" B "y",           {{"x", K, W, "BU"}, {"y", K, W, "U"}}},
    {"UnderlineOffKeepsBold",   U B "x" U "y",           {{"x", K, W, "BU"}, {"y", K, W, "B"}}},
    // Plain ends every style alike: the next toggle starts afresh.
    {"PlainEndsBold",           B "x" O "y" B "z",       {{"x", K, W, "B"}, {"y", K, W, ""}, {"z", K, W, "B"}}},
    {"PlainEndsUnderline",      U "x" O "y" U "z",       {{"x", K, W, "U"}, {"y", K, W, ""}, {"z", K, W, "U"}}},
    {"PlainEndsReverse",        V "x" O "y" V "z",       {{"x", W, K, ""}, {"y", K, W, ""}, {"z", W, K, ""}}},
    {"PlainEndsAllAtOnce",      B U V C "4,3x" O "y",    {{"x", Green, Red, "BU"}, {"y", K, W, ""}}},
    // Reverse swaps the colours in force, and turning it off restores them.
    {"Reverse",                 C "4x" V "y" V "z",      {{"x", Red, W, ""}, {"y", W, Red, ""}, {"z", Red, W, ""}}},
    {"ColourInsideReverse",     V "a" C "4b" V "c",      {{"a", W, K, ""}, {"b", W, Red, ""}, {"c", Red, W, ""}}},
    {"StyleSurvivesColour",     B C "4x" C "3y",         {{"x", Red, W, "B"}, {"y", Green, W, "B"}}},
    {"CodeAtEnd",               "ab" B C "4",            {{"ab", K, W, ""}}},
    // The CTCP quote has no glyph: it never shows as a box.
    {"SohIsLeftOut",            "\x01" "VERSION x\x01",  {{"VERSION x", K, W, ""}}},
    {"ItalicToggle",            I "x" I "y",             {{"x", K, W, "I"}, {"y", K, W, ""}}},
    {"StrikeToggle",            S "x" S "y",             {{"x", K, W, "S"}, {"y", K, W, ""}}},
    {"AllStylesTogether",       B I U S "x" I "y" O "z", {{"x", K, W, "BUIS"}, {"y", K, W, "BUS"}, {"z", K, W, ""}}},
    {"ItalicSurvivesColour",    I C "4x" C "3y",         {{"x", Red, W, "I"}, {"y", Green, W, "I"}}},
    {"OtherControlBytesAreText", "a\x04" "c\x7f",        {{"a\x04" "c\x7f", K, W, ""}}},
    {"TabIsABlank",             "a\tb\t\t" B "c",       {{"a b  ", K, W, ""}, {"c", K, W, "B"}}},
    {"RichTextCharsAreText",    "{\\rtf1 } \\par",       {{"{\\rtf1 } \\par", K, W, ""}}},
    // Stretches longer than a machine word: codes and tabs at and next to word edges, other control bytes and
    // Cyrillic among them.
    {"CodesAtWordEdges",        "abcdefg" B "hijklmno" U "pqrstuvwxyz01234" O "56789",
                                {{"abcdefg", K, W, ""}, {"hijklmno", K, W, "B"}, {"pqrstuvwxyz01234", K, W, "BU"},
                                 {"56789", K, W, ""}}},
    {"ControlTextInLongText",   "0123456789\x04" "abcdefgh\x01" "ijklmnop" U "q" S "r",
                                {{"0123456789\x04" "abcdefghijklmnop", K, W, ""}, {"q", K, W, "U"}, {"r", K, W, "US"}}},
    {"TabsInLongText",          "0123456789abcdef\tghijklmnopq\t" B "r",
                                {{"0123456789abcdef ghijklmnopq ", K, W, ""}, {"r", K, W, "B"}}},
    {"LongCyrillicThenCode",    "ЖЖЖЖЖЖЖЖЖ" C "4x",      {{"ЖЖЖЖЖЖЖЖЖ", K, W, ""}, {"x", Red, W, ""}}},
    // UTF-8 text: the codes and their digits are ASCII, so a character right after them is never taken into a code,
    // and every byte of a character has the character's look.
    {"Cyrillic",                C "12Привет",            {{"Привет", Blue, W, ""}}},
    {"CyrillicAfterBackground", C "4,5Жук" C "12Ёж",     {{"Жук", Red, Maroon, ""}, {"Ёж", Blue, Maroon, ""}}},
    {"CyrillicAfterComma",      C "4,Ж",                 {{",Ж", Red, W, ""}}},
    {"NonAsciiDigitIsText",     C "٣x",                  {{"٣x", K, W, ""}}},
    {"Emoji",                   "a" B "😀" B "Ж😀" U "я", {{"a", K, W, ""}, {"😀", K, W, "B"}, {"Ж😀", K, W, ""}, {"я", K, W, "U"}}},
    {"MixedLatinCyrillic",      C "3Bob" C "1 пишет: " B "ok" O " да", {{"Bob", Green, W, ""}, {" пишет: ", K, W, ""},
                                 {"ok", K, W, "B"}, {" да", K, W, ""}}},
    {"ChannelMessage",          C "04" "12:00:00 " C "14" B "<" C "9" "nick" C "14>" B C "1 hi",
                                {{"12:00:00 ", Red, W, ""}, {"<", Grey, W, "B"}, {"nick", Lime, W, "B"},
                                 {">", Grey, W, "B"}, {" hi", K, W, ""}}},
};
// clang-format on

#undef B
#undef C
#undef O
#undef V
#undef U
#undef I
#undef S

std::string describe(const CharFormat& f)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "#%06X on #%06X%s%s%s%s", f.foregroundRgb(), f.backgroundRgb(),
                  f.bold ? " bold" : "", f.underline ? " underline" : "", f.italic ? " italic" : "",
                  f.strike ? " strike" : "");
    return buf;
}

class RendererCases : public ::testing::TestWithParam<Case>
{
protected:
    TIRCMemo view;
};

TEST_P(RendererCases, EachCharacterLooksAsTheCodesSay)
{
    const Case& c = GetParam();
    AppendLine(&view, "an earlier line "
                      "\x02\x03"
                      "4,5 that must not leak");
    AppendLine(&view, c.line);
    ASSERT_EQ(view.lineCount(), 2);
    std::string want;
    for (const Expect& e : c.result)
        want += e.text;
    ASSERT_EQ(view.lineText(1), want);
    // Where the main window marks the nick it counts the stripped bytes before it.
    EXPECT_EQ(strippedLength(c.line), want.size());
    int pos = 0;
    for (const Expect& e : c.result) {
        const std::string s(e.style);
        CharFormat f;
        f.foreground = ircNumber(e.fg);
        f.background = ircNumber(e.bg);
        f.bold = s.find('B') != std::string::npos;
        f.underline = s.find('U') != std::string::npos;
        f.italic = s.find('I') != std::string::npos;
        f.strike = s.find('S') != std::string::npos;
        for (std::size_t i = 0; i < e.text.size(); ++i, ++pos)
            EXPECT_EQ(describe(view.formatAt(1, pos)), describe(f)) << "character " << pos;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RendererCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FormatParser, RunsCarryPositionKindAndColours)
{
    std::string stripped;
    std::vector<FormatRun> runs;
    parseFormatCodes("ab\x03"
                     "4,5cd\x02"
                     "e\x03\x0f",
                     stripped, runs);
    EXPECT_EQ(stripped, "abcde");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].position, 2);
    EXPECT_EQ(runs[0].kind, RunKind::Colour);
    EXPECT_EQ(runs[0].foreground, 0xFF0000u);
    EXPECT_EQ(runs[0].background, 0x800000u);
    EXPECT_EQ(runs[1].position, 4);
    EXPECT_EQ(runs[1].kind, RunKind::Bold);
    EXPECT_EQ(runs[2].position, 5);
    EXPECT_EQ(runs[2].kind, RunKind::Colour);
    EXPECT_EQ(runs[2].foreground, 0x000000u);
    EXPECT_EQ(runs[2].background, 0xFFFFFFu);
    EXPECT_EQ(runs[3].kind, RunKind::Plain);
}

// More codes than a line's run table was once sized for: every code is still consumed and applied.
TEST(FormatRenderer, ALineWithHundredsOfCodesIsFullyApplied)
{
    TIRCMemo view;
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += (i % 2 == 0 ? "\x03"
                              "4x"
                            : "\x03"
                              "3y");
    AppendLine(&view, line);
    ASSERT_EQ(view.lineText(0).size(), 300u);
    EXPECT_EQ(view.formatAt(0, 0).foregroundRgb(), 0xFF0000u);
    EXPECT_EQ(view.formatAt(0, 299).foregroundRgb(), 0x008000u);
    EXPECT_EQ(view.formatAt(0, 298).foregroundRgb(), 0xFF0000u);
}

TEST(FormatRenderer, EmptyAndCodeOnlyLinesAddEmptyParagraphs)
{
    TIRCMemo view;
    AppendLine(&view, "a");
    AppendLine(&view, "");
    AppendLine(&view, "\x02\x03"
                      "4,5\x0f\x16\x1f");
    AppendLine(&view, "b");
    EXPECT_EQ(view.lineCount(), 4);
    EXPECT_EQ(view.Text(), "a\r\n\r\n\r\nb\r\n");
    EXPECT_EQ(view.textLength(), 2u + 1u + 1u + 2u);
}

// Lets one append fail inside the view, as running out of memory would.
class FailingMemo : public TIRCMemo
{
public:
    int failures = 0;
    std::string appendFromInside;

protected:
    void storeLine(std::string_view stripped, std::span<const FormatSpan> spans) override
    {
        if (failures > 0) {
            --failures;
            throw std::runtime_error("store failed");
        }
        TIRCMemo::storeLine(stripped, spans);
        if (!appendFromInside.empty()) {
            const std::string line = std::move(appendFromInside);
            appendFromInside.clear();
            AppendLine(this, line);
        }
    }
};

TEST(FormatRenderer, BusyFlagIsReleasedWhenAnAppendFails)
{
    FailingMemo view;
    view.failures = 1;
    EXPECT_THROW(AppendLine(&view, "lost"), std::runtime_error);
    EXPECT_FALSE(view.busy());
    AppendLine(&view, "\x02kept");
    EXPECT_FALSE(view.busy());
    ASSERT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.lineText(0), "kept");
    EXPECT_TRUE(view.formatAt(0, 0).bold);
}

// An append started from inside another one (possible only through a callback) must neither hang on the busy
// flag nor interleave with the outer line: it follows it.
TEST(FormatRenderer, AnAppendFromInsideAnAppendFollowsIt)
{
    FailingMemo view;
    view.appendFromInside = "\x03"
                            "4inner";
    AppendLine(&view, "\x02outer");
    ASSERT_EQ(view.lineCount(), 2);
    EXPECT_EQ(view.lineText(0), "outer");
    EXPECT_EQ(view.lineText(1), "inner");
    EXPECT_TRUE(view.formatAt(0, 0).bold);
    EXPECT_EQ(view.formatAt(1, 0).foregroundRgb(), 0xFF0000u);
    EXPECT_FALSE(view.busy());
}

// A skin with a dark text background: no white strips behind the characters, and plain text in the skin's colour.
TEST(FormatRenderer, ADarkTextBackgroundIsHonoured)
{
    TIRCMemo view;
    view.resize(300, 80);
    QPalette dark = view.palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    view.setPalette(dark);
    view.show();
    AppendLine(&view, "\x03"
                      "04"
                      "12:00 \x03"
                      "1plain text here");
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    int white = 0;
    int light = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb px = shot.pixel(x, y) & 0xFFFFFF;
            white += px == 0xFFFFFF;
            light += qGray(px) > 0xC0;
        }
    EXPECT_EQ(white, 0) << "no white behind the characters";
    EXPECT_GT(light, 0) << "the plain text is drawn in the skin's light colour";
    // The model keeps the line's own colours.
    EXPECT_EQ(view.formatAt(0, 7).foreground, 1);
}

// New lines are followed only while the last line is in view: a reader who scrolled up keeps the place and the
// selection; back at the bottom, the view follows again.
TEST(FormatRenderer, AppendFollowsOnlyFromTheBottom)
{
    TIRCMemo view;
    view.resize(300, 120);
    view.show();
    for (int i = 0; i < 50; ++i)
        AppendLine(&view, "line " + std::to_string(i));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.atBottom());
    view.scrollToLine(20);
    view.setSelection(18, 0, 19, 3);
    ASSERT_FALSE(view.atBottom());
    const QPoint before = view.pointOf(19, 0);
    ASSERT_NE(before, QPoint(-1, -1));
    for (int i = 0; i < 5; ++i)
        AppendLine(&view, "new " + std::to_string(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.bottomLine(), 20);
    EXPECT_EQ(view.pointOf(19, 0), before) << "the text under the reader's eyes does not move";
    EXPECT_TRUE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), "line 18\nlin");

    view.scrollToLine(view.lineCount() - 1);
    AppendLine(&view, "last");
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.atBottom());
    EXPECT_EQ(view.bottomLine(), 55);
    EXPECT_NE(view.pointOf(55, 0), QPoint(-1, -1));
}

// The view moves by screen rows, so that the first rows of a wrapped line taller than the view can be read; the
// wheel moves as many rows per notch as the desktop says.
TEST(FormatRenderer, ScrollingByRowsReachesTheTopOfATallLine)
{
    TIRCMemo view;
    view.resize(300, 120);
    view.show();
    AppendLine(&view, "first");
    std::string tall = "START";
    for (int i = 0; i < 200; ++i)
        tall += " word" + std::to_string(i);
    AppendLine(&view, tall);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.atBottom());
    ASSERT_EQ(view.pointOf(1, 0), QPoint(-1, -1)) << "the line's first row is above the view";

    QWheelEvent notch(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &notch);
    EXPECT_EQ(view.rowsBelow(), QApplication::wheelScrollLines());
    EXPECT_EQ(view.bottomLine(), 1);

    int steps = 0;
    while (view.pointOf(1, 0) == QPoint(-1, -1) && steps < 200) {
        view.scrollRows(-1);
        ++steps;
    }
    EXPECT_NE(view.pointOf(1, 0), QPoint(-1, -1)) << "the first row came into view";
    EXPECT_EQ(view.bottomLine(), 1) << "still inside the tall line";
    // Further up: the line before it, then no further.
    for (int i = 0; i < 400; ++i)
        view.scrollRows(-1);
    EXPECT_NE(view.pointOf(0, 0), QPoint(-1, -1));
    // Back down to the end: following resumes.
    view.scrollRows(1000);
    EXPECT_TRUE(view.atBottom());
    AppendLine(&view, "after");
    QCoreApplication::processEvents();
    EXPECT_EQ(view.bottomLine(), 2);
}

TEST(FormatRenderer, AFullViewDropsItsOldestLinesNeverTheNewOne)
{
    TIRCMemo view;
    view.setMaxLength(20);
    for (const char* l : {"aaaa", "bbbb", "cccc", "dddd", "eeee"}) // 5 positions each
        AppendLine(&view, l);
    EXPECT_EQ(view.textLength(), 20u);
    AppendLine(&view, "\x03"
                      "4ffffffff"); // 9 positions: three old lines go
    EXPECT_EQ(view.textLength(), 19u);
    ASSERT_EQ(view.lineCount(), 3);
    EXPECT_EQ(view.lineText(0), "dddd");
    EXPECT_EQ(view.lineText(2), "ffffffff");
    EXPECT_EQ(view.formatAt(2, 7).foregroundRgb(), 0xFF0000u);

    // A line longer than the whole limit is cut to it and replaces everything.
    AppendLine(&view, std::string(30, 'z'));
    ASSERT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.lineText(0), std::string(19, 'z'));
    EXPECT_EQ(view.textLength(), 20u);
}

// The limit counts bytes of UTF-8; a line longer than the whole limit loses its end at a character boundary, and
// the format spans of the part cut off go with it.
TEST(FormatRenderer, ALineCutAtTheLimitKeepsWholeCharacters)
{
    struct Case
    {
        const char* name;
        int limit;
        std::string line;
        std::string kept;
    };
    const Case cases[] = {
        {"CyrillicCutInsideALetter", 8, "ЖЖЖЖЖЖ", "ЖЖЖ"},
        {"EmojiFitsExactly", 6, "a😀😀", "a😀"},
        {"EmojiCutInside", 5, "a😀😀", "a"},
        {"ColourAfterTheCut", 8,
         "ЖЖЖ\x03"
         "4Жx",
         "ЖЖЖ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIRCMemo view;
        view.setMaxLength(c.limit);
        AppendLine(&view, c.line);
        ASSERT_EQ(view.lineCount(), 1);
        EXPECT_EQ(view.lineText(0), c.kept);
        EXPECT_EQ(view.textLength(), c.kept.size() + 1);
        EXPECT_EQ(view.formatAt(0, static_cast<int>(c.kept.size()) - 1).foreground, kBlack);
    }
}

// Where the colours are drawn: a line with two red stretches (red on red, so that glyphs and background alike are
// red) around text that holds Cyrillic and emoji. The second stretch must start where the text before it ends in
// the layout (UTF-16 units, not the bytes of the model) and be as wide as its own characters.
TEST(FormatRenderer, ColourRunsLandOnTheirCharactersInTheLayout)
{
    struct Case
    {
        const char* name;
        std::string between;
        std::string red;
    };
    const Case cases[] = {
        {"Cyrillic", "ЖЖЖЖ", "WW"},
        {"Emoji", "a😀b😀", "WW"},
        {"MixedAndCyrillicInRed", "Жx😀y ", "ЖЖ"},
    };
    TIRCMemo view;
    view.resize(500, 200);
    view.show();
    for (const Case& c : cases)
        AppendLine(&view, "\x03"
                          "4,4R\x03" +
                              c.between +
                              "\x03"
                              "4,4" +
                              c.red + "\x03 tail");
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QFontMetricsF metrics(view.font());
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int y = view.pointOf(i, 0).y();
        ASSERT_GE(y, 0);
        // The red stretches of the row, as [start, end) pixel columns.
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < shot.width(); ++x) {
            if ((shot.pixel(x, y) & 0xFFFFFF) != 0xFF0000)
                continue;
            if (!runs.empty() && runs.back().second == x)
                runs.back().second = x + 1;
            else
                runs.emplace_back(x, x + 1);
        }
        ASSERT_EQ(runs.size(), 2u);
        const qreal gap = metrics.horizontalAdvance(text::toQString("R" + c.between));
        EXPECT_NEAR(runs[1].first - runs[0].first, gap, 2.0);
        EXPECT_NEAR(runs[1].second - runs[1].first, metrics.horizontalAdvance(text::toQString(c.red)), 2.0);
    }
}

// Italic and strikethrough are drawn, not only recorded: the same word looks different on screen with each.
TEST(FormatRenderer, ItalicAndStrikethroughAreDrawn)
{
    TIRCMemo view;
    view.resize(500, 200);
    view.show();
    AppendLine(&view, "WWWWWW");
    AppendLine(&view, "\x1D"
                      "WWWWWW");
    AppendLine(&view, "\x1E"
                      "WWWWWW");
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const int height = QFontMetricsF(view.font()).height();
    auto row = [&](int line) {
        const int y = view.pointOf(line, 0).y();
        return y < 0 ? QImage() : shot.copy(0, y - height / 2, shot.width(), height);
    };
    const QImage plain = row(0);
    ASSERT_FALSE(plain.isNull());
    EXPECT_TRUE(row(1) != plain) << "italic is not drawn";
    EXPECT_TRUE(row(2) != plain) << "strikethrough is not drawn";
}

TEST(FormatRenderer, TheDefaultLimitIsTheRichEditOne)
{
    TIRCMemo view;
    EXPECT_EQ(view.MaxLength(), 0);
    const std::string big(1 << 20, 'x');
    for (int i = 0; i < 17; ++i)
        AppendLine(&view, big);
    EXPECT_LE(view.textLength(), 16777215u);
    EXPECT_EQ(view.lineCount(), 15);
}

} // namespace
