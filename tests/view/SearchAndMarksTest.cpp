// What the view adds to reading: search and its bar, the read marker, highlighted lines, nick colours and the
// context menu's actions.
#include "text/QtText.h"
#include "view/AppendLine.h"
#include "view/NickColours.h"
#include "view/SearchBar.h"
#include "view/TIRCMemo.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace morva;

namespace {

class ViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(500, 300);
        other = new QLineEdit(&host);
        other->setGeometry(0, 270, 500, 30);
        memo = new TIRCMemo(&host);
        memo->setGeometry(0, 0, 500, 260);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    void add(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines)
            AppendLine(memo, l);
        QTest::qWait(30);
    }

    // Typing that QTest cannot spell as keys (Cyrillic), as an input method hands it over.
    static void type(QWidget* field, const QString& text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(field, &e);
    }

    QAction* action(const char* name) { return memo->contextMenu()->findChild<QAction*>(QLatin1String(name)); }

    QWidget host;
    QLineEdit* other = nullptr;
    TIRCMemo* memo = nullptr;
};

// ---- search ----------------------------------------------------------------------------------------------------

const std::vector<std::string> kLines = {
    "Привет, мир",     // 0
    "nothing here",    // 1
    "МИР и мир и Мир", // 2
    "hello World",     // 3
    "ещё один мирок",  // 4
};

struct FindCase
{
    const char* name;
    const char* needle;
    // Each step: true goes up (older), false down; the match expected after it as (line, col), or line -1 for none.
    std::vector<std::pair<bool, std::pair<int, int>>> steps;
    std::vector<bool> wrapped;
};

class FindTest : public ViewFixture, public ::testing::WithParamInterface<FindCase>
{};

TEST_P(FindTest, FindsCaseBlindAndGoesRound)
{
    add(kLines);
    const FindCase& c = GetParam();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const bool found = memo->find(text::fromUtf8(c.needle), c.steps[i].first);
        const auto [line, col] = c.steps[i].second;
        EXPECT_EQ(found, line >= 0);
        const std::optional<TextMatch> m = memo->currentMatch();
        if (line < 0) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->line, line);
        EXPECT_EQ(m->col, col);
        // The match covers the needle's characters as the line spells them.
        EXPECT_TRUE(text::sameText(
            memo->lineText(line).substr(static_cast<std::size_t>(m->col), static_cast<std::size_t>(m->length)),
            text::fromUtf8(c.needle)));
        if (i < c.wrapped.size()) {
            EXPECT_EQ(memo->searchWrapped(), c.wrapped[i]);
        }
    }
}

// Byte offsets: "Привет, " is 14 bytes; "МИР и " 10, "МИР и мир и " 20; "ещё один " 16.
INSTANTIATE_TEST_SUITE_P(
    View, FindTest,
    ::testing::Values(
        FindCase{"UpFromTheEndThroughEveryMatchAndRound",
                 "мир",
                 {{true, {4, 16}}, {true, {2, 20}}, {true, {2, 10}}, {true, {2, 0}}, {true, {0, 14}}, {true, {4, 16}}},
                 {false, false, false, false, false, true}},
        FindCase{"DownFromAMatchAndRound",
                 "мир",
                 {{true, {4, 16}}, {true, {2, 20}}, {false, {4, 16}}, {false, {0, 14}}},
                 {false, false, false, true}},
        FindCase{"LatinCaseBlind", "WORLD", {{true, {3, 6}}, {true, {3, 6}}}, {false, true}},
        FindCase{"NoMatch", "нет такого", {{true, {-1, 0}}, {false, {-1, 0}}}, {}}),
    [](const ::testing::TestParamInfo<FindCase>& i) { return std::string(i.param.name); });

TEST_F(ViewFixture, AMatchOutOfSightIsBroughtIntoView)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back("line " + std::to_string(i) + (i == 40 ? " needle" : ""));
    add(lines);
    ASSERT_TRUE(memo->atBottom());
    ASSERT_EQ(memo->pointOf(40, 0), QPoint(-1, -1));
    ASSERT_TRUE(memo->find("NEEDLE", true));
    EXPECT_NE(memo->pointOf(40, 8), QPoint(-1, -1));
    // New lines no longer pull the reader away from the match.
    AppendLine(memo, "more");
    QTest::qWait(30);
    EXPECT_NE(memo->pointOf(40, 8), QPoint(-1, -1));
}

TEST_F(ViewFixture, TheSearchBarOpensOnCtrlFAndClosesOnEscape)
{
    add(kLines);
    other->setFocus();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(memo->searchOpen());
    SearchBar* bar = memo->searchBar();
    EXPECT_TRUE(bar->field()->hasFocus());
    // The bar takes a strip above the text rather than covering a line.
    EXPECT_GE(memo->viewport()->geometry().top(), bar->geometry().bottom());

    type(bar->field(), QStringLiteral("мир"));
    ASSERT_TRUE(memo->currentMatch());
    EXPECT_EQ(memo->currentMatch()->line, 4);
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(memo->currentMatch()->line, 2);
    EXPECT_EQ(memo->currentMatch()->col, 20);
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(memo->currentMatch()->line, 4);
    bar->upButton()->click();
    EXPECT_EQ(memo->currentMatch()->col, 20);
    bar->downButton()->click();
    EXPECT_EQ(memo->currentMatch()->line, 4);
    EXPECT_EQ(bar->note(), QString());

    // A changed text starts again from the newest line.
    bar->field()->clear();
    type(bar->field(), QStringLiteral("привет"));
    EXPECT_EQ(memo->currentMatch()->line, 0);
    QTest::keyClicks(bar->field(), QStringLiteral("zz"));
    EXPECT_FALSE(memo->currentMatch());
    EXPECT_EQ(bar->note(), QStringLiteral("Не найдено"));

    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(memo->searchOpen());
    EXPECT_FALSE(memo->currentMatch());
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->viewport()->geometry().top(), memo->contentsRect().top());
}

TEST_F(ViewFixture, ClosingTheBarGivesTheFocusBackToWhereItWas)
{
    add(kLines);
    other->setFocus();
    memo->openSearch();
    ASSERT_TRUE(memo->searchBar()->field()->hasFocus());
    memo->searchBar()->closeButton()->click();
    EXPECT_TRUE(other->hasFocus());
}

// ---- read marker, highlight, nick colours ------------------------------------------------------------------------

TEST_F(ViewFixture, TheReadMarkerSitsAboveTheFirstLineThatCameAfterIt)
{
    EXPECT_EQ(memo->markerLine(), -1);
    add({"a", "b"});
    memo->markRead();
    EXPECT_EQ(memo->markerLine(), -1) << "nothing came after it yet";
    add({"c", "d"});
    EXPECT_EQ(memo->markerLine(), 2);
    // It stays while the window is read, and moves only when it is left again.
    add({"e"});
    EXPECT_EQ(memo->markerLine(), 2);
    memo->markRead();
    add({"f"});
    EXPECT_EQ(memo->markerLine(), 5);
    // Lines dropped at the text limit move it with them; once its line is gone, all lines are new.
    memo->setMaxLength(6);
    EXPECT_EQ(memo->lineCount(), 3);
    EXPECT_EQ(memo->markerLine(), 2);
    memo->Clear();
    add({"g"});
    EXPECT_EQ(memo->markerLine(), -1);
}

TEST_F(ViewFixture, AHighlightedLineIsDrawnOnItsOwnBackground)
{
    // Plain text has the white background code by default: the highlight must show behind it, too.
    AppendLine(memo, "plain line");
    LineMarks marks;
    marks.highlight = true;
    AppendLine(memo, "spoken to me", marks);
    QTest::qWait(30);
    EXPECT_FALSE(memo->lineHighlighted(0));
    EXPECT_TRUE(memo->lineHighlighted(1));
    const QImage shot = memo->viewport()->grab().toImage();
    const QColor base = memo->palette().color(QPalette::Base);
    const int half = memo->fontMetrics().height() / 2 - 1;
    const auto pixelAt = [&](int line, int col) {
        const QPoint p = memo->pointOf(line, col);
        return shot.pixelColor(p.x(), p.y() - half);
    };
    // Inside the text, in the blank after the first word, and at the far right of the line.
    EXPECT_EQ(pixelAt(0, 5), base);
    EXPECT_NE(pixelAt(1, 6), base);
    EXPECT_NE(shot.pixelColor(shot.width() - 3, memo->pointOf(1, 0).y()), base);
}

TEST(NickColours, EverySpellingOfANickHasOneColour)
{
    const std::vector<std::vector<const char*>> groups = {
        {"Bob", "bob", "BOB"}, {"Вася", "ВАСЯ", "вАСЯ"}, {"ƒoo", "ƒOO"}, {"[away]", "[AWAY]"}};
    for (const auto& g : groups)
        for (const char* spelling : g)
            EXPECT_EQ(NickColours::index(text::fromUtf8(spelling)), NickColours::index(text::fromUtf8(g.front())))
                << spelling;
}

TEST(NickColours, NicksSpreadOverThePalette)
{
    std::vector<bool> used(NickColours::kHues);
    for (int i = 0; i < 200; ++i)
        used[static_cast<std::size_t>(NickColours::index("user" + std::to_string(i)))] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), true), NickColours::kHues);
}

TEST(NickColours, EveryColourReadsOnLightAndDarkBackgrounds)
{
    // White, the built-in skin's window, a middle grey, and dark skins' backgrounds.
    const QColor backgrounds[] = {QColor(0xff, 0xff, 0xff), QColor(0xf3, 0xf3, 0xf3), QColor(0x80, 0x80, 0x80),
                                  QColor(0x2b, 0x2b, 0x2b), QColor(0x00, 0x00, 0x00), QColor(0x1e, 0x1e, 0x3c)};
    for (const QColor& bg : backgrounds)
        for (int i = 0; i < NickColours::kHues; ++i)
            EXPECT_GE(NickColours::contrast(NickColours::colourOf(i, bg), bg), NickColours::kMinContrast)
                << bg.name().toStdString() << " hue " << i;
}

TEST_F(ViewFixture, TheSpeakersNickIsDrawnInItsColour)
{
    LineMarks marks;
    marks.nickFrom = 1;
    marks.nickTo = 4;
    AppendLine(memo,
               "\x03"
               "9<Bob> hi",
               marks);
    QTest::qWait(30);
    EXPECT_EQ(memo->marksOf(0).nickTo, 4u);
    // The stored text and its codes are as appended; only the drawing changes.
    EXPECT_EQ(memo->lineText(0), "<Bob> hi");
    EXPECT_EQ(memo->formatAt(0, 1).foreground, 9);
    const QImage shot = memo->viewport()->grab().toImage();
    const QColor want = NickColours::colour("Bob", memo->palette().color(QPalette::Base));
    const QPoint from = memo->pointOf(0, 1);
    const QPoint to = memo->pointOf(0, 4);
    // Glyph edges are blended with the background; a stem shows the colour itself, or very nearly.
    const auto near = [&](const QColor& c) {
        return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) <
               60;
    };
    bool seen = false;
    for (int x = from.x() - 2; x < to.x() && !seen; ++x)
        for (int y = from.y() - 6; y <= from.y() + 6 && !seen; ++y)
            seen = near(shot.pixelColor(x, y));
    EXPECT_TRUE(seen) << "no pixel of " << want.name().toStdString();
}

// ---- context menu ------------------------------------------------------------------------------------------------

TEST_F(ViewFixture, TheContextMenusActions)
{
    add({"one", "two"});
    QGuiApplication::clipboard()->clear();
    QMenu* menu = memo->contextMenu();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Копировать"), QStringLiteral("Выделить всё"),
                                  QStringLiteral("Очистить окно"), QStringLiteral("Найти...")}));

    // Nothing selected: nothing to copy.
    emit menu->aboutToShow();
    EXPECT_FALSE(action("copyAction")->isEnabled());
    action("selectAllAction")->trigger();
    EXPECT_EQ(memo->selectedText(), "one\ntwo");
    emit menu->aboutToShow();
    ASSERT_TRUE(action("copyAction")->isEnabled());
    action("copyAction")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo"));

    action("findAction")->trigger();
    EXPECT_TRUE(memo->searchOpen());
    memo->closeSearch();

    memo->markRead();
    add({"three"});
    action("clearAction")->trigger();
    EXPECT_EQ(memo->lineCount(), 0);
    EXPECT_FALSE(memo->hasSelection());
    EXPECT_EQ(memo->markerLine(), -1);
}

} // namespace
