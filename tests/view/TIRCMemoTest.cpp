// The text view as the user meets it: copying on release, whole-word and whole-line selection, links, its own
// context menu (none over a link), no typing, the scroll bar.
#include "view/TIRCMemo.h"

#include "text/QtText.h"
#include "view/AppendLine.h"

#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace morva;

namespace {

// Counts the context-menu requests that reach the view's parent.
class Host : public QWidget
{
public:
    int contextMenus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        ++contextMenus;
        e->accept();
    }
};

class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(500, 300);
        memo = new TIRCMemo(&host);
        memo->setGeometry(0, 0, 500, 300);
        memo->setUrlOpener([this](const QString& url) { opened.push_back(text::fromQString(url)); });
        AppendLine(memo, "\x03"
                         "04"
                         "12:00:00 "
                         "\x03"
                         "14<\x03"
                         "9bob\x03"
                         "14>\x03"
                         "1 hello world");
        AppendLine(memo, "see http://one.example/a and www.two.example too");
        AppendLine(memo, "\x02"
                         "third line here");
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        QGuiApplication::clipboard()->clear();
    }

    QWidget* vp() { return memo->viewport(); }

    QPoint at(int line, int col)
    {
        const QPoint p = memo->pointOf(line, col);
        EXPECT_NE(p, QPoint(-1, -1)) << "line " << line << " column " << col << " not in sight";
        return p;
    }

    void click(Qt::MouseButton b, QPoint press, QPoint release)
    {
        QTest::mousePress(vp(), b, {}, press);
        if (release != press)
            QTest::mouseMove(vp(), release);
        QTest::mouseRelease(vp(), b, {}, release);
    }

    // Appends reach the scroll bar within a frame's time, and the scroll area shows or hides it one turn of
    // the event loop after its range changes.
    static void settle() { QTest::qWait(60); }

    std::string clipboard() { return text::fromQString(QGuiApplication::clipboard()->text()); }

    Host host;
    TIRCMemo* memo = nullptr;
    std::vector<std::string> opened;
};

TEST_F(ViewTest, ReleasingADragCopiesTheTextAndDeselects)
{
    // "hello world" starts at column 15 of the first line; a drag inside one word selects characters.
    QTest::mousePress(vp(), Qt::LeftButton, {}, at(0, 16));
    QTest::mouseMove(vp(), at(0, 18));
    EXPECT_TRUE(memo->hasSelection());
    EXPECT_EQ(memo->selectedText(), "el");
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(0, 18));
    EXPECT_EQ(clipboard(), "el");
    EXPECT_FALSE(memo->hasSelection());
}

TEST_F(ViewTest, DraggingPastAWordSelectsWholeWords)
{
    QTest::mousePress(vp(), Qt::LeftButton, {}, at(0, 16));
    QTest::mouseMove(vp(), at(0, 23));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(0, 23));
    EXPECT_EQ(clipboard(), "hello world");

    // Backwards across lines.
    QTest::mousePress(vp(), Qt::LeftButton, {}, at(2, 7));
    QTest::mouseMove(vp(), at(1, 45));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(1, 45));
    EXPECT_EQ(clipboard(), "too\nthird line");
}

TEST_F(ViewTest, AClickInTheLeftMarginSelectsAndCopiesTheWholeLine)
{
    const QPoint p(2, at(2, 0).y());
    click(Qt::LeftButton, p, p);
    EXPECT_EQ(clipboard(), "third line here");
    EXPECT_FALSE(memo->hasSelection());
}

TEST_F(ViewTest, ADoubleClickSelectsAndCopiesAWord)
{
    // The platform's sequence: press, release, double click, release.
    QTest::mouseDClick(vp(), Qt::LeftButton, {}, at(2, 8));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(2, 8));
    EXPECT_EQ(clipboard(), "line");
    EXPECT_FALSE(memo->hasSelection());
}

TEST_F(ViewTest, ClickingALinkOpensIt)
{
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        int col;
        const char* url;
    };
    const Case cases[] = {
        {"LeftOnFirst", Qt::LeftButton, 6, "http://one.example/a"},
        {"RightOnFirst", Qt::RightButton, 20, "http://one.example/a"},
        {"LeftOnSecond", Qt::LeftButton, 30, "www.two.example"},
    };
    std::vector<std::string> reported;
    memo->OnURLClick = [&](TIRCCustomRichEdit* sender, const std::string& url, Qt::MouseButton b) {
        EXPECT_EQ(sender, memo);
        reported.push_back(url + (b == Qt::LeftButton ? " left" : " right"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        click(c.button, at(1, c.col), at(1, c.col));
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
        EXPECT_EQ(clipboard(), "");
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"http://one.example/a left", "http://one.example/a right",
                                                  "www.two.example left"}));
}

TEST_F(ViewTest, PressAndReleaseMustFallOnTheSameLink)
{
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        int pressCol;
        int releaseCol;
    };
    const Case cases[] = {
        {"FromOneLinkToAnother", Qt::LeftButton, 6, 30},
        {"FromALinkToPlainText", Qt::LeftButton, 6, 1},
        {"FromPlainTextOntoALink", Qt::RightButton, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.button, at(1, c.pressCol), at(1, c.releaseCol));
        EXPECT_TRUE(opened.empty());
    }
    // Press with the left button, release with the right.
    QTest::mousePress(vp(), Qt::LeftButton, {}, at(1, 6));
    QTest::mouseRelease(vp(), Qt::RightButton, {}, at(1, 6));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(1, 6));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ViewTest, ARightClickShowsTheViewsOwnMenuButNotOnALink)
{
    struct Case
    {
        const char* name;
        int line;
        int col;
        bool menu;
    };
    const Case cases[] = {
        {"OnText", 0, 3, true},
        {"OnALink", 1, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        const QPoint p = at(c.line, c.col);
        // Where the desktop raises the menu on the press, it comes between press and release.
        QTest::mousePress(vp(), Qt::RightButton, {}, p);
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, vp()->mapToGlobal(p));
        QApplication::sendEvent(vp(), &event);
        QCoreApplication::processEvents();
        EXPECT_EQ(memo->contextMenu()->isVisible(), c.menu);
        memo->contextMenu()->hide();
        QTest::mouseRelease(vp(), Qt::RightButton, {}, p);
        EXPECT_EQ(host.contextMenus, 0);
        // A link still opens on the right button's release, as it did without a menu.
        EXPECT_EQ(opened.size(), c.menu ? 0u : 1u);
    }
}

TEST_F(ViewTest, TypingChangesNothing)
{
    memo->setFocus();
    const std::string before = memo->Text();
    QTest::keyClicks(memo, "typed text");
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), before);
    EXPECT_EQ(memo->lineCount(), 3);
}

TEST_F(ViewTest, TheScrollBarAppearsOnlyWhenTheLinesDoNotFit)
{
    EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
    for (int i = 0; i < 100; ++i)
        AppendLine(memo, "filler " + std::to_string(i));
    settle();
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    memo->Clear();
    settle();
    EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
}

TEST_F(ViewTest, LongLinesWrapAtTheViewsWidth)
{
    AppendLine(memo, std::string(60, 'w') + " " + std::string(60, 'v') + " end");
    QCoreApplication::processEvents();
    const QPoint first = at(3, 0);
    const QPoint last = at(3, 121);
    EXPECT_GT(last.y(), first.y());
    EXPECT_LT(last.x(), memo->viewport()->width());
}

} // namespace

// The same view with lines of UTF-8 text: Cyrillic (two bytes a letter), Greek, emoji (four bytes, two UTF-16
// units), a letter written with a combining mark, and links among them.
class UnicodeViewTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        AppendLine(memo, "Привет, мир 😀😀 ok καλημέρα");
        AppendLine(memo, "ссылка: http://x.example/путь?q=да и «www.y.example» конец");
        AppendLine(memo, "Dmitry_K: 2024год, и\u0306ог x-ray");
        QCoreApplication::processEvents();
    }

    // Just inside the character that follows the text before at the start of line: measured with the view's font
    // from the line's first character rather than asked of the view, so that a view that puts characters where
    // its columns do not say is caught.
    QPoint after(int line, std::string_view before)
    {
        const qreal advance = QFontMetricsF(memo->font()).horizontalAdvance(text::toQString(before));
        return at(line, 0) + QPoint(qRound(advance), 0);
    }
};

TEST_F(UnicodeViewTest, DraggingSelectsAndCopiesWholeCharacters)
{
    // Inside a word: from the "р" of "Привет" to the "е".
    QTest::mousePress(vp(), Qt::LeftButton, {}, after(3, "П"));
    QTest::mouseMove(vp(), after(3, "Прив"));
    EXPECT_EQ(memo->selectedText(), "рив");
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, after(3, "Прив"));
    EXPECT_EQ(clipboard(), "рив");

    // Out of "мир" onto the second emoji: both ends snap to whole words, the emoji whole.
    QTest::mousePress(vp(), Qt::LeftButton, {}, after(3, "Привет, ми"));
    QTest::mouseMove(vp(), after(3, "Привет, мир 😀"));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, after(3, "Привет, мир 😀"));
    EXPECT_EQ(clipboard(), "мир 😀😀");

    // The whole line from the left margin.
    const QPoint margin(2, at(4, 0).y());
    click(Qt::LeftButton, margin, margin);
    EXPECT_EQ(clipboard(), "ссылка: http://x.example/путь?q=да и «www.y.example» конец");
}

// A word runs from blank to blank in any script, so that a double click takes a whole link or address, and never
// stops inside a character.
TEST_F(UnicodeViewTest, ADoubleClickSelectsAWordBetweenBlanks)
{
    struct Case
    {
        int line;
        const char* before; // the double click falls on the character after this
        const char* word;
    };
    const Case cases[] = {
        {3, "Пр", "Привет,"},
        {3, "Привет", "Привет,"},
        {3, "Привет, м", "мир"},
        {3, "Привет, мир 😀", "😀😀"},
        {3, "Привет, мир 😀😀 ok κα", "καλημέρα"},
        {4, "сс", "ссылка:"},
        {4, "ссылка: http://x.example/пу", "http://x.example/путь?q=да"},
        {4, "ссылка: http://x.example/путь?q=да и «ww", "«www.y.example»"},
        {5, "Dmitry", "Dmitry_K:"},
        {5, "Dmitry_K: 2024г", "2024год,"},
        {5, "Dmitry_K: 2024год, и\u0306", "и\u0306ог"},
        {5, "Dmitry_K: 2024год, и\u0306ог x", "x-ray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        QGuiApplication::clipboard()->clear();
        const QPoint p = after(c.line, c.before);
        QTest::mouseDClick(vp(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(vp(), Qt::LeftButton, {}, p);
        EXPECT_EQ(clipboard(), c.word);
    }
}

TEST_F(UnicodeViewTest, KeyboardAndProgramSelectionsHoldWholeCharacters)
{
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    std::string all;
    for (int i = 0; i < memo->lineCount(); ++i)
        all += (i > 0 ? "\n" : "") + memo->lineText(i);
    EXPECT_EQ(clipboard(), all);

    // Columns inside a character stand for its start: byte 1 is inside "П", byte 23 inside the first emoji.
    memo->setSelection(3, 1, 3, 23);
    EXPECT_EQ(memo->selectedText(), "Привет, мир ");
}

TEST_F(UnicodeViewTest, LinksAmongCyrillicAreFoundAndClicked)
{
    const std::string link = "http://x.example/путь?q=да";
    struct Case
    {
        const char* before; // the click falls on the character after this
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"ссылка: ", {link}},
        {"ссылка: http://x.example/п", {link}},
        {"ссылка: http://x.example/путь?q=д", {link}}, // its last letter
        {"ссылка: http://x.example/путь?q=да и «w", {"www.y.example"}},
        {"ссылка: http://x.example/путь?q=да и «www.y.example", {}}, // the closing "»"
        {"с", {}},
        {"ссылка: http://x.example/путь?q=да и «www.y.example» ко", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        opened.clear();
        const QPoint p = after(4, c.before);
        click(Qt::LeftButton, p, p);
        EXPECT_EQ(opened, c.opened);
    }
}
