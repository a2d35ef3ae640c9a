// The read-only IRC text view: line model, painting of the lines in sight, selection, copying and links.
#pragma once

#include "view/FormatParser.h"
#include "view/LineStore.h"
#include "view/LinkFinder.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>

class QMenu;
class QTextLayout;

namespace morva {

class SearchBar;
class TIRCCustomRichEdit;

// What the window logic adds to a line besides its formatting codes.
struct LineMarks
{
    // The line speaks to the user (it names the user's nick or a word the user watches for): drawn on a background
    // of its own.
    bool highlight = false;
    // The speaker's nick as byte offsets in the stripped line, drawn in the nick's own colour (NickColours); none
    // when nickTo <= nickFrom.
    std::uint32_t nickFrom = 0;
    std::uint32_t nickTo = 0;

    bool empty() const { return !highlight && nickTo <= nickFrom; }
};

// A search hit: line (index), byte offset and length in that line's text.
struct TextMatch
{
    int line = 0;
    int col = 0;
    int length = 0;
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// Sender, the link's text (UTF-8), the button that clicked it.
using TRichEditURLClickEvent = std::function<void(TIRCCustomRichEdit*, const std::string&, Qt::MouseButton)>;

// The text view of one window. It keeps its own line model (a LineStore of stripped text and format spans)
// and lays out with QTextLayout only the lines in sight, cached until the width or the font changes, so that
// appending costs a parse and a copy, and a repaint happens at most once per turn of the event loop
// and at most about 60 times a second. The view is placed by the line at its bottom and how many of that line's
// screen rows lie below the bottom edge, so that the wheel, the arrow keys and the scroll bar's arrows move by
// screen rows and every row of a wrapped line taller than the view can be reached; the scroll bar's value is the
// line at the bottom. New lines are followed only while the last line is in view (a reader who scrolled up stays
// where they are, selection included); scrolling back down to it resumes following.
//
// The model keeps each line's text as UTF-8 and every position in it as a byte offset; QTextLayout's UTF-16
// indices are worked out from them only where a line meets the layout (formats, selection, hit tests). Every column
// the view hands out or keeps is a character boundary, so a selection, a copy or a link never holds part of a
// character; a column given to it that falls inside a character stands for that character's start.
//
// Owned by its tab (through Qt parenting); used on the user-interface thread only. Lines are added through
// AppendLine; the user cannot change the text. A link press or a selection refers to lines by sequence number,
// so dropping old lines at the text limit never makes them point at other text.
class TIRCCustomRichEdit : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The text limit a MaxLength of 0 stands for.
    static constexpr int kDefaultTextLimit = 16777215;

    explicit TIRCCustomRichEdit(QWidget* owner = nullptr);
    ~TIRCCustomRichEdit() override;

    // Empties the view.
    void Clear();

    // The view never takes typing; the property is kept because the window registry sets it.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // The length of text the view holds at most, in bytes of UTF-8 (a paragraph break counts as one); 0 means
    // kDefaultTextLimit. When a new line would pass the limit the oldest lines are dropped; a single line longer
    // than the limit is cut to it, at a character boundary.
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int limit);

    // Raised after a link was clicked and handed to the opener.
    TRichEditURLClickEvent OnURLClick;
    // Opens a clicked link; by default the platform's handler for the address. Tests replace it.
    void setUrlOpener(std::function<void(const QString&)> opener) { m_urlOpener = std::move(opener); }

    // Parses line's formatting codes and adds it as the last line; the view moves to it only when it showed the
    // last line before. AppendLine is the public way in.
    void appendCodedLine(std::string_view line, const LineMarks& marks = {});
    // Called with every appended line's text, formatting codes stripped, right after it is stored (a log).
    void setLineObserver(std::function<void(std::string_view stripped)> observer)
    {
        m_lineObserver = std::move(observer);
    }
    bool busy() const { return m_busy; }

    // The model, for the window logic and the tests. Columns (pos, col) are byte offsets in lineText.
    int lineCount() const { return static_cast<int>(m_store.size()); }
    std::string lineText(int line) const;
    // The format of the character that holds byte pos of the line.
    CharFormat formatAt(int line, int pos) const;
    // The length of the text held, as the text limit counts it: each line's bytes plus one for its paragraph break.
    std::size_t textLength() const { return m_store.textBytes(); }
    // All the text, each line followed by CR LF.
    std::string Text() const;
    std::size_t modelBytes() const { return m_store.bytesReserved(); }

    // Selection, in line and column (byte offset) terms.
    bool hasSelection() const;
    std::string selectedText() const;
    void setSelection(int fromLine, int fromCol, int toLine, int toCol);
    void selectAll();
    void copySelection() const;
    // Keeps the selection's start and drops its length.
    void collapseSelection();

    // Scrolling: the line shown at the bottom of the view (or the last line when all fit).
    int bottomLine() const { return static_cast<int>(m_bottom); }
    bool atBottom() const { return m_store.empty() || (m_bottom + 1 == m_store.size() && m_rowsBelow == 0); }
    void scrollToLine(int bottom);
    // Moves the view by screen rows: up (toward older lines) for negative rows, down for positive.
    void scrollRows(int rows);
    // How many screen rows of the bottom line lie below the view's bottom edge.
    int rowsBelow() const { return m_rowsBelow; }
    // Where the character at byte col is drawn (just inside its leading edge, in viewport coordinates); (-1, -1)
    // when it is not in sight.
    QPoint pointOf(int line, int col);

    // Width of the margin at the left where a click selects whole lines.
    static constexpr int kSelectionBar = 8;

    // The marks a line was appended with.
    bool lineHighlighted(int line) const;
    LineMarks marksOf(int line) const;

    // The marker of where the reader stopped: markRead() puts it after the last line held (the window goes out of
    // view); it is drawn above the first line that came after it, and moves only on the next markRead() or Clear().
    void markRead();
    // The index of the first line after the marker, or -1 while no line came after it.
    int markerLine() const;

    // Case-blind search over the held lines. From the current match (or, without one, from the end), toward older
    // lines (up) or newer ones, going round past either end; the hit becomes the current match, drawn on a
    // background of its own and brought into view. False, with no current match, when the text occurs nowhere.
    bool find(std::string_view needle, bool older);
    std::optional<TextMatch> currentMatch() const;
    void clearMatch();
    // Whether the last find went round past an end.
    bool searchWrapped() const { return m_searchWrapped; }
    // Brings line into view (in the middle, when it was out of sight).
    void revealLine(int line);

    // The search bar over the view (Ctrl+F, the context menu's "Найти..."), made on first use; Escape closes it and
    // gives the focus back to where it was.
    void openSearch();
    void closeSearch();
    SearchBar* searchBar() const { return m_searchBar; }
    bool searchOpen() const;

    // The context menu of the text ("Копировать", "Выделить всё", "Очистить окно", "Найти..."), made on first use.
    QMenu* contextMenu();

protected:
    // Stores one parsed line, dropping old lines at the text limit.
    virtual void storeLine(std::string_view stripped, std::span<const FormatSpan> spans);
    // Opens the link text with the opener, then raises OnURLClick.
    void URLClick(const std::string& text, Qt::MouseButton button);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TextPos
    {
        std::uint64_t seq = 0;
        int col = 0; // byte offset, a character boundary
        auto operator<=>(const TextPos&) const = default;
    };
    struct LineLayout;
    struct VisibleLine
    {
        std::size_t index;
        int y;
        LineLayout* layout;
    };
    struct Hit
    {
        bool valid = false;
        std::size_t index = 0;
        int col = 0;      // cursor position nearest the point, as a byte offset
        int charCol = -1; // the start of the character under the point, -1 when none
        bool margin = false;
    };
    struct LinkPress
    {
        bool valid = false;
        std::uint64_t seq = 0;
        LinkRange range;
        Qt::MouseButton button = Qt::NoButton;
    };
    enum class DragMode
    {
        None,
        Chars,
        Words,
        Lines,
    };

    void appendOne(std::string_view line, const LineMarks& marks);
    const LineMarks* marksAt(std::uint64_t seq) const;
    void placeSearchBar();
    void paintLines();
    void dropOldest();
    void scheduleSync();
    void syncScrollBar();
    void invalidateLayouts();
    int layoutWidth() const;
    LineLayout& layoutFor(std::size_t index);
    void ensureTopExtent();
    bool topAligned();
    void collectVisible(std::vector<VisibleLine>& out);
    Hit hitTest(QPoint pt);
    bool linkAt(const Hit& hit, LinkRange& range);
    void updateDrag(const Hit& hit);
    std::pair<int, int> wordAt(std::size_t index, int col) const;
    void onScrollValue(int value);
    void onScrollAction(int action);
    // Pixels of line index's layout taken by its last rows screen rows.
    int heightOfLastRows(std::size_t index, int rows);
    bool canScrollUp();
    int pageRows() const;

    LineStore m_store;
    bool m_readOnly = false;
    int m_maxLength = 0;
    std::function<void(const QString&)> m_urlOpener;
    std::function<void(std::string_view)> m_lineObserver;

    // Parsing buffers, kept to avoid an allocation per line.
    std::string m_stripped;
    std::vector<FormatRun> m_runs;
    std::vector<FormatSpan> m_spans;
    bool m_busy = false;
    std::vector<std::pair<std::string, LineMarks>> m_pending;

    // The marks of the lines that have any, in sequence order.
    struct MarkedLine
    {
        std::uint64_t seq;
        LineMarks marks;
    };
    std::deque<MarkedLine> m_marks;
    // Sequence number of the first line after the read marker; no marker is drawn while it is not held.
    std::uint64_t m_markerSeq = 0;
    bool m_marker = false;
    // The current search hit, by sequence number.
    bool m_match = false;
    TextPos m_matchStart;
    int m_matchLength = 0;
    bool m_searchWrapped = false;
    SearchBar* m_searchBar = nullptr;
    QMenu* m_menu = nullptr;

    std::size_t m_bottom = 0;
    int m_rowsBelow = 0;
    int m_wheelRemainder = 0;
    bool m_syncPending = false;
    QTimer m_syncTimer;
    QElapsedTimer m_sinceSync;
    // What the last repaint took, in microseconds; it sets the pause before the next one.
    qint64 m_paintCostUs = 0;
    bool m_syncing = false;
    // Index of the first line that, counted from the top, runs past the viewport's height; valid while
    // m_topExtentValid. m_fits: every line fits without scrolling.
    std::size_t m_topExtent = 0;
    bool m_fits = true;
    bool m_topExtentValid = false;

    std::unordered_map<std::uint64_t, std::unique_ptr<LineLayout>> m_layouts;
    int m_layoutWidthCached = -1;
    std::vector<VisibleLine> m_visible;

    bool m_selection = false;
    TextPos m_selStart;
    TextPos m_selEnd;
    DragMode m_drag = DragMode::None;
    TextPos m_press;
    std::pair<int, int> m_pressWord{0, 0};
    LinkPress m_linkPress;
};

} // namespace morva
