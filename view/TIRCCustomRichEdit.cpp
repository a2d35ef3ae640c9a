// The IRC text view: model, painting, scrolling, selection and links.
#include "view/TIRCCustomRichEdit.h"

#include "text/CaseTables.h"
#include "text/QtText.h"
#include "text/Unicode.h"
#include "view/LineText.h"
#include "view/NickColours.h"
#include "view/PaintLog.h"
#include "view/SearchBar.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QUrl>
#include <QWheelEvent>

namespace morva {

namespace {

constexpr int kTextLeft = TIRCCustomRichEdit::kSelectionBar + 2;
constexpr int kTextRight = 2;
// Layouts kept for lines out of sight before the cache is emptied (each holds its shaped glyphs, a few KB).
constexpr std::size_t kLayoutCacheLimit = 512;
// Shortest time between two scroll-bar updates and repaints caused by appends (about 60 a second).
constexpr qint64 kMinSyncInterval = 15;
// In a flood every line in sight is new at each repaint, so a repaint costs a layout and a draw of a whole page. The
// pause before the next one is at least this many times what the last one took (painting then takes at most a
// fifth of the time, on a slow machine as on a fast one), and never longer than kMaxSyncInterval, so that the view
// still moves several times a second.
constexpr qint64 kPaintCostFactor = 5;
constexpr qint64 kMaxSyncInterval = 80;

QColor colour(std::uint8_t number)
{
    return QColor(static_cast<QRgb>(ircRgb(number)));
}

// A highlighted line's background: a warm tint of the view's own, light or dark as that one is, so that the line's
// colours keep reading on it.
QColor highlightBackground(const QColor& base)
{
    const QColor tint = base.lightness() < 128 ? QColor(0xc8, 0x96, 0x00) : QColor(0xff, 0xc8, 0x30);
    const double a = base.lightness() < 128 ? 0.30 : 0.35;
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - a) + tint.redF() * a),
                            static_cast<float>(base.greenF() * (1 - a) + tint.greenF() * a),
                            static_cast<float>(base.blueF() * (1 - a) + tint.blueF() * a));
}

const QColor kMatchBackground(0xff, 0x96, 0x32);
const QColor kMatchText(0x00, 0x00, 0x00);
const QColor kMarkerColour(0xd0, 0x40, 0x40);

} // namespace

struct TIRCCustomRichEdit::LineLayout
{
    QTextLayout layout;
    int height = 0;
    std::vector<LinkRange> links;
};

TIRCCustomRichEdit::TIRCCustomRichEdit(QWidget* owner) : QAbstractScrollArea(owner)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, 0);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TIRCCustomRichEdit::onScrollValue);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TIRCCustomRichEdit::onScrollAction);
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] {
        m_syncPending = false;
        syncScrollBar();
    });
}

TIRCCustomRichEdit::~TIRCCustomRichEdit() = default;

void TIRCCustomRichEdit::Clear()
{
    m_store.clear();
    m_layouts.clear();
    m_marks.clear();
    m_marker = false;
    m_match = false;
    m_bottom = 0;
    m_rowsBelow = 0;
    m_selection = false;
    m_linkPress = {};
    m_topExtentValid = false;
    scheduleSync();
}

void TIRCCustomRichEdit::setMaxLength(int limit)
{
    m_maxLength = std::max(0, limit);
    const std::size_t max = m_maxLength == 0 ? kDefaultTextLimit : static_cast<std::size_t>(m_maxLength);
    while (m_store.textBytes() > max)
        dropOldest();
    scheduleSync();
}

void TIRCCustomRichEdit::appendCodedLine(std::string_view line, const LineMarks& marks)
{
    // Appends to one view never overlap. Nothing inside an append runs the event loop, so the flag can only
    // be found set by a call from inside the append itself; waiting for it would wait forever on this one
    // thread, so such a line is queued and appended right after the current one.
    if (m_busy) {
        m_pending.emplace_back(line, marks);
        return;
    }
    m_busy = true;
    struct Release
    {
        TIRCCustomRichEdit* view;
        ~Release()
        {
            view->m_busy = false;
            view->m_pending.clear();
        }
    } release{this};
    appendOne(line, marks);
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        const std::pair<std::string, LineMarks> next = std::move(m_pending[i]);
        appendOne(next.first, next.second);
    }
}

void TIRCCustomRichEdit::appendOne(std::string_view line, const LineMarks& marks)
{
    parseFormatCodes(line, m_stripped, m_runs);
    spansFromRuns(m_runs, m_stripped.size(), m_spans);
    // Following the new line is for a reader at the bottom only; one who scrolled up keeps the place and the
    // selection (or the drag) under way.
    const bool follow = atBottom();
    storeLine(m_stripped, m_spans);
    if (!marks.empty() && !m_store.empty())
        m_marks.push_back(MarkedLine{m_store.endSeq() - 1, marks});
    if (m_lineObserver)
        m_lineObserver(m_stripped);
    if (follow) {
        m_bottom = m_store.empty() ? 0 : m_store.size() - 1;
        m_rowsBelow = 0;
    }
    if (m_fits)
        m_topExtentValid = false;
    scheduleSync();
}

void TIRCCustomRichEdit::storeLine(std::string_view stripped, std::span<const FormatSpan> spans)
{
    const std::size_t limit = m_maxLength == 0 ? kDefaultTextLimit : static_cast<std::size_t>(m_maxLength);
    if (stripped.size() + 1 > limit) {
        stripped = text::cutAtChar(stripped, limit - 1);
        const auto keep = std::find_if(spans.begin() + 1, spans.end(),
                                       [&](const FormatSpan& s) { return s.start >= stripped.size(); });
        spans = spans.first(static_cast<std::size_t>(keep - spans.begin()));
    }
    while (!m_store.empty() && m_store.textBytes() + stripped.size() + 1 > limit)
        dropOldest();
    m_store.append(stripped, spans);
}

void TIRCCustomRichEdit::dropOldest()
{
    m_store.dropFront();
    if (m_bottom == 0)
        m_rowsBelow = 0;
    m_bottom = m_bottom > 0 ? m_bottom - 1 : 0;
    m_topExtentValid = false;
    if (m_selection && m_selEnd.seq < m_store.firstSeq())
        m_selection = false;
    else if (m_selection && m_selStart.seq < m_store.firstSeq())
        m_selStart = TextPos{m_store.firstSeq(), 0};
    if (m_linkPress.seq < m_store.firstSeq())
        m_linkPress = {};
    while (!m_marks.empty() && m_marks.front().seq < m_store.firstSeq())
        m_marks.pop_front();
    if (m_match && m_matchStart.seq < m_store.firstSeq())
        m_match = false;
}

const LineMarks* TIRCCustomRichEdit::marksAt(std::uint64_t seq) const
{
    const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), seq,
                                     [](const MarkedLine& m, std::uint64_t s) { return m.seq < s; });
    return it != m_marks.end() && it->seq == seq ? &it->marks : nullptr;
}

bool TIRCCustomRichEdit::lineHighlighted(int line) const
{
    return marksOf(line).highlight;
}

LineMarks TIRCCustomRichEdit::marksOf(int line) const
{
    if (line < 0 || static_cast<std::size_t>(line) >= m_store.size())
        return {};
    const LineMarks* m = marksAt(m_store.firstSeq() + static_cast<std::size_t>(line));
    return m ? *m : LineMarks{};
}

void TIRCCustomRichEdit::markRead()
{
    m_marker = true;
    m_markerSeq = m_store.endSeq();
    viewport()->update();
}

int TIRCCustomRichEdit::markerLine() const
{
    // A marker above the first line held says nothing: everything shown came after it.
    if (!m_marker || m_markerSeq <= m_store.firstSeq() || m_markerSeq >= m_store.endSeq())
        return -1;
    return static_cast<int>(m_markerSeq - m_store.firstSeq());
}

std::string TIRCCustomRichEdit::lineText(int line) const
{
    if (line < 0 || static_cast<std::size_t>(line) >= m_store.size())
        return {};
    return std::string(m_store.text(static_cast<std::size_t>(line)));
}

CharFormat TIRCCustomRichEdit::formatAt(int line, int pos) const
{
    if (line < 0 || static_cast<std::size_t>(line) >= m_store.size() || pos < 0)
        return {};
    return m_store.formatAt(static_cast<std::size_t>(line), static_cast<std::size_t>(pos));
}

std::string TIRCCustomRichEdit::Text() const
{
    std::string out;
    out.reserve(m_store.textBytes() + m_store.size());
    for (std::size_t i = 0; i < m_store.size(); ++i) {
        out += m_store.text(i);
        out += "\r\n";
    }
    return out;
}

// ---- scrolling and layout -------------------------------------------------------------------------------------

void TIRCCustomRichEdit::scheduleSync()
{
    // Appends in a burst cost only this check. The scroll bar and the repaint follow on the next turn of the
    // event loop, and no sooner than kMinSyncInterval after the last one: in a flood every line arrives in a
    // turn of its own, and painting each of them would cost far more than storing it.
    if (m_syncPending)
        return;
    m_syncPending = true;
    const qint64 interval = std::clamp(m_paintCostUs * kPaintCostFactor / 1000, kMinSyncInterval, kMaxSyncInterval);
    const qint64 since = m_sinceSync.isValid() ? m_sinceSync.elapsed() : interval;
    m_syncTimer.start(static_cast<int>(since >= interval ? 0 : interval - since));
}

void TIRCCustomRichEdit::syncScrollBar()
{
    m_sinceSync.start();
    if (!isVisible())
        return; // done again when shown
    ensureTopExtent();
    QScrollBar* bar = verticalScrollBar();
    const std::size_t wanted = m_bottom;
    m_syncing = true;
    if (m_fits || m_store.empty()) {
        bar->setRange(0, 0);
    } else {
        // The line before the first that runs past the top is the last that can be at the bottom of the first
        // screen.
        const std::size_t first = m_topExtent > 0 ? m_topExtent - 1 : 0;
        bar->setRange(static_cast<int>(first), static_cast<int>(m_store.size() - 1));
        const int rows = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
        bar->setPageStep(rows);
        bar->setValue(static_cast<int>(std::clamp(wanted, first, m_store.size() - 1)));
    }
    m_syncing = false;
    m_bottom = m_store.empty() ? 0 : std::min(wanted, m_store.size() - 1);
    if (!m_fits && m_bottom + 1 < m_topExtent)
        m_bottom = m_topExtent - 1;
    viewport()->update();
}

void TIRCCustomRichEdit::onScrollValue(int value)
{
    if (m_syncing)
        return;
    m_bottom = static_cast<std::size_t>(std::max(0, value));
    m_rowsBelow = 0;
    viewport()->update();
}

void TIRCCustomRichEdit::onScrollAction(int action)
{
    // The bar's arrows move by screen rows like the wheel; the bar itself counts whole lines, so its own step is
    // taken back and the rows are moved here.
    if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setSliderPosition(static_cast<int>(m_bottom));
    scrollRows(action == QAbstractSlider::SliderSingleStepAdd ? 1 : -1);
}

void TIRCCustomRichEdit::scrollToLine(int bottom)
{
    if (m_store.empty())
        return;
    m_bottom = static_cast<std::size_t>(std::clamp(bottom, 0, lineCount() - 1));
    m_rowsBelow = 0;
    syncScrollBar();
}

int TIRCCustomRichEdit::heightOfLastRows(std::size_t index, int rows)
{
    const QTextLayout& layout = layoutFor(index).layout;
    int h = 0;
    for (int i = layout.lineCount() - 1; i >= 0 && rows > 0; --i, --rows)
        h += static_cast<int>(std::ceil(layout.lineAt(i).height()));
    return h;
}

bool TIRCCustomRichEdit::canScrollUp()
{
    collectVisible(m_visible);
    return !m_visible.empty() && (m_visible.front().index > 0 || m_visible.front().y < 0);
}

void TIRCCustomRichEdit::scrollRows(int rows)
{
    if (m_store.empty())
        return;
    for (; rows < 0 && canScrollUp(); ++rows) {
        const int count = std::max(1, layoutFor(m_bottom).layout.lineCount());
        if (m_rowsBelow + 1 < count) {
            ++m_rowsBelow;
        } else if (m_bottom > 0) {
            --m_bottom;
            m_rowsBelow = 0;
        }
    }
    for (; rows > 0; --rows) {
        if (m_rowsBelow > 0) {
            --m_rowsBelow;
        } else if (m_bottom + 1 < m_store.size()) {
            ++m_bottom;
            m_rowsBelow = std::max(1, layoutFor(m_bottom).layout.lineCount()) - 1;
        } else {
            break;
        }
    }
    syncScrollBar();
}

void TIRCCustomRichEdit::invalidateLayouts()
{
    m_layouts.clear();
    m_layoutWidthCached = layoutWidth();
    m_topExtentValid = false;
}

int TIRCCustomRichEdit::layoutWidth() const
{
    return std::max(1, viewport()->width() - kTextLeft - kTextRight);
}

TIRCCustomRichEdit::LineLayout& TIRCCustomRichEdit::layoutFor(std::size_t index)
{
    if (m_layoutWidthCached != layoutWidth())
        invalidateLayouts();
    const std::uint64_t seq = m_store.firstSeq() + index;
    std::unique_ptr<LineLayout>& slot = m_layouts[seq];
    if (slot)
        return *slot;
    slot = std::make_unique<LineLayout>();
    LineLayout& l = *slot;
    const std::string_view text = m_store.text(index);
    findLinks(text, l.links);
    l.layout.setText(text::toQString(text));
    l.layout.setFont(font());
    // Without the cache the layout keeps only the line breaks, and every draw shapes the text again: in a flood,
    // where each line is drawn once, that doubled the cost of a repaint.
    l.layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l.layout.setTextOption(option);

    const std::span<const FormatSpan> spans = m_store.spans(index);
    // A skin with a dark text background: the lines' white (the plain background) is that background, and their
    // black is the skin's text colour, so that no white strips sit behind the characters and the text stays
    // readable.
    const QColor base = palette().color(QPalette::Base);
    const bool darkBase = base.lightness() < 128;
    const LineMarks* marks = marksAt(seq);
    // On a highlighted line the plain background gives way to the highlight, drawn behind the whole line.
    const bool highlight = marks && marks->highlight;
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(static_cast<qsizetype>(spans.size() + l.links.size()));
    // The spans and the links are in byte offsets, each list in increasing order; the layout counts UTF-16 units.
    view::Utf16Positions at(text);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const int start = at.index(spans[i].start);
        const int end = at.index(i + 1 < spans.size() ? spans[i + 1].start : text.size());
        if (end <= start)
            continue;
        const CharFormat& f = spans[i].format;
        QTextLayout::FormatRange r;
        r.start = start;
        r.length = end - start;
        if (darkBase && f.foreground == kBlack)
            r.format.setForeground(palette().color(QPalette::Text));
        else
            r.format.setForeground(colour(f.foreground));
        // The view is filled with its base colour before the lines are drawn (a highlighted line with its own):
        // a background of that colour needs no second fill.
        if (!((darkBase || highlight) && f.background == kWhite) && colour(f.background) != base)
            r.format.setBackground(colour(f.background));
        r.format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
        r.format.setFontUnderline(f.underline);
        r.format.setFontItalic(f.italic);
        r.format.setFontStrikeOut(f.strike);
        // Each range is a boundary where the text is cut into separately shaped pieces: spans that look alike
        // once the skin's colours are applied make one range.
        if (!formats.isEmpty() && formats.back().start + formats.back().length == r.start &&
            formats.back().format == r.format)
            formats.back().length += r.length;
        else
            formats.push_back(r);
    }
    for (const LinkRange& link : l.links) {
        QTextLayout::FormatRange r;
        r.start = at.index(static_cast<std::size_t>(link.start));
        r.length = at.index(static_cast<std::size_t>(link.end)) - r.start;
        r.format.setFontUnderline(true);
        formats.push_back(r);
    }
    if (marks && marks->nickTo > marks->nickFrom && marks->nickTo <= text.size()) {
        QTextLayout::FormatRange r;
        r.start = at.index(marks->nickFrom);
        r.length = at.index(marks->nickTo) - r.start;
        r.format.setForeground(NickColours::colour(text.substr(marks->nickFrom, marks->nickTo - marks->nickFrom),
                                                   highlight ? highlightBackground(base) : base));
        formats.push_back(r);
    }
    l.layout.setFormats(formats);

    const int width = layoutWidth();
    qreal y = 0;
    l.layout.beginLayout();
    for (;;) {
        QTextLine line = l.layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    l.layout.endLayout();
    l.height = std::max(1, static_cast<int>(std::ceil(y)));
    if (l.layout.lineCount() == 0)
        l.height = fontMetrics().lineSpacing();
    return l;
}

void TIRCCustomRichEdit::ensureTopExtent()
{
    if (m_topExtentValid && m_layoutWidthCached == layoutWidth())
        return;
    if (m_layoutWidthCached != layoutWidth())
        invalidateLayouts();
    const int h = viewport()->height();
    int y = 0;
    m_fits = true;
    m_topExtent = 0;
    for (std::size_t i = 0; i < m_store.size(); ++i) {
        y += layoutFor(i).height;
        if (y > h) {
            m_fits = false;
            m_topExtent = i;
            break;
        }
    }
    m_topExtentValid = true;
}

bool TIRCCustomRichEdit::topAligned()
{
    // Otherwise the view hangs from its bottom line, and one scrolled up so far that the first line's top would
    // leave a gap starts at the top instead (collectVisible).
    ensureTopExtent();
    return m_fits;
}

void TIRCCustomRichEdit::collectVisible(std::vector<VisibleLine>& out)
{
    out.clear();
    if (m_store.empty())
        return;
    if (m_layouts.size() > kLayoutCacheLimit)
        m_layouts.clear();
    const int h = viewport()->height();
    if (topAligned()) {
        int y = 0;
        for (std::size_t i = 0; i < m_store.size() && y < h; ++i) {
            LineLayout& l = layoutFor(i);
            out.push_back(VisibleLine{i, y, &l});
            y += l.height;
        }
        return;
    }
    const std::size_t bottom = std::min(m_bottom, m_store.size() - 1);
    // A width change may leave the line fewer rows than were below the edge.
    m_rowsBelow = std::clamp(m_rowsBelow, 0, std::max(0, layoutFor(bottom).layout.lineCount() - 1));
    int y = h + heightOfLastRows(bottom, m_rowsBelow);
    for (std::size_t i = bottom + 1; i-- > 0 && y > 0;) {
        LineLayout& l = layoutFor(i);
        y -= l.height;
        out.push_back(VisibleLine{i, y, &l});
    }
    std::reverse(out.begin(), out.end());
    // Scrolled so far up that the first line's top would leave a gap: the view starts at the top instead.
    if (!out.empty() && out.front().index == 0 && out.front().y > 0) {
        int top = 0;
        for (VisibleLine& v : out) {
            v.y = top;
            top += v.layout->height;
        }
    }
}

// ---- painting ---------------------------------------------------------------------------------------------------

void TIRCCustomRichEdit::paintEvent(QPaintEvent*)
{
    QElapsedTimer cost;
    cost.start();
    paintLines();
    m_paintCostUs = cost.nsecsElapsed() / 1000;
    view::logPaint(this, m_store.endSeq(), m_paintCostUs);
}

void TIRCCustomRichEdit::paintLines()
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    collectVisible(m_visible);
    // The selection is shown only while the view has the focus.
    const bool showSelection = m_selection && hasFocus() && m_selStart < m_selEnd;
    const int marker = markerLine();
    const QColor highlight = highlightBackground(palette().color(QPalette::Base));
    QList<QTextLayout::FormatRange> selections;
    for (const VisibleLine& v : m_visible) {
        selections.clear();
        const std::uint64_t seq = m_store.firstSeq() + v.index;
        if (const LineMarks* marks = marksAt(seq); marks && marks->highlight)
            p.fillRect(QRect(0, v.y, viewport()->width(), v.layout->height), highlight);
        if (m_match && seq == m_matchStart.seq) {
            const std::string_view t = m_store.text(v.index);
            view::Utf16Positions at(t);
            QTextLayout::FormatRange r;
            r.start = at.index(static_cast<std::size_t>(m_matchStart.col));
            r.length = at.index(static_cast<std::size_t>(m_matchStart.col + m_matchLength)) - r.start;
            r.format.setBackground(kMatchBackground);
            r.format.setForeground(kMatchText);
            selections.push_back(r);
        }
        if (showSelection && seq >= m_selStart.seq && seq <= m_selEnd.seq) {
            const std::string_view t = m_store.text(v.index);
            view::Utf16Positions at(t);
            const int from = seq == m_selStart.seq ? at.index(static_cast<std::size_t>(m_selStart.col)) : 0;
            const int to = seq == m_selEnd.seq ? at.index(static_cast<std::size_t>(m_selEnd.col)) : at.index(t.size());
            if (to > from) {
                QTextLayout::FormatRange r;
                r.start = from;
                r.length = to - from;
                r.format.setBackground(palette().highlight());
                r.format.setForeground(palette().highlightedText());
                selections.push_back(r);
            }
        }
        v.layout->layout.draw(&p, QPointF(kTextLeft, v.y), selections);
        if (static_cast<int>(v.index) == marker)
            p.fillRect(QRect(kSelectionBar, v.y, viewport()->width() - kSelectionBar, 2), kMarkerColour);
    }
}

void TIRCCustomRichEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeSearchBar();
    m_topExtentValid = false;
    if (m_layoutWidthCached != layoutWidth())
        invalidateLayouts();
    syncScrollBar();
}

void TIRCCustomRichEdit::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    syncScrollBar();
}

void TIRCCustomRichEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        invalidateLayouts();
        scheduleSync();
    }
}

void TIRCCustomRichEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TIRCCustomRichEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

QPoint TIRCCustomRichEdit::pointOf(int line, int col)
{
    collectVisible(m_visible);
    for (const VisibleLine& v : m_visible) {
        if (static_cast<int>(v.index) != line)
            continue;
        const std::string_view t = m_store.text(v.index);
        const std::size_t start = view::charStart(t, static_cast<std::size_t>(std::max(0, col)));
        view::Utf16Positions at(t);
        const int first = at.index(start);
        const int next = start < t.size() ? at.index(view::nextChar(t, start)) : first + 1;
        const QTextLine tl = v.layout->layout.lineForTextPosition(first);
        if (!tl.isValid())
            return {-1, -1};
        // Just inside the character's leading edge: on the character, and nearest the cursor position before it.
        const qreal x0 = tl.cursorToX(first);
        const qreal x1 = tl.cursorToX(next);
        const int x = kTextLeft + static_cast<int>(x0 + std::min<qreal>(2, (x1 - x0) / 3));
        const int y = v.y + static_cast<int>(tl.y() + tl.height() / 2);
        if (y < 0 || y >= viewport()->height())
            return {-1, -1};
        return {x, y};
    }
    return {-1, -1};
}

// ---- hit testing, selection -------------------------------------------------------------------------------------

TIRCCustomRichEdit::Hit TIRCCustomRichEdit::hitTest(QPoint pt)
{
    Hit hit;
    collectVisible(m_visible);
    if (m_visible.empty())
        return hit;
    hit.valid = true;
    hit.margin = pt.x() < kSelectionBar;
    if (pt.y() < m_visible.front().y) {
        hit.index = m_visible.front().index;
        return hit;
    }
    for (const VisibleLine& v : m_visible) {
        if (pt.y() >= v.y + v.layout->height)
            continue;
        hit.index = v.index;
        const QTextLayout& layout = v.layout->layout;
        const view::Utf16Positions at(m_store.text(v.index));
        const qreal x = pt.x() - kTextLeft;
        const qreal y = pt.y() - v.y;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine tl = layout.lineAt(i);
            if (y >= tl.y() + tl.height() && i + 1 < layout.lineCount())
                continue;
            hit.col = static_cast<int>(at.offset(tl.xToCursor(x, QTextLine::CursorBetweenCharacters)));
            const int first = tl.textStart();
            const int last = tl.textStart() + tl.textLength();
            if (x >= 0 && x < tl.cursorToX(last) && y < tl.y() + tl.height()) {
                const int c = tl.xToCursor(x, QTextLine::CursorOnCharacter);
                if (c >= first && c < last)
                    hit.charCol = static_cast<int>(at.offset(c));
            }
            break;
        }
        return hit;
    }
    hit.index = m_visible.back().index;
    hit.col = static_cast<int>(m_store.text(hit.index).size());
    return hit;
}

bool TIRCCustomRichEdit::linkAt(const Hit& hit, LinkRange& range)
{
    if (!hit.valid || hit.charCol < 0 || hit.margin)
        return false;
    const LineLayout& l = layoutFor(hit.index);
    for (const LinkRange& link : l.links) {
        if (hit.charCol >= link.start && hit.charCol < link.end) {
            range = link;
            return true;
        }
    }
    return false;
}

std::pair<int, int> TIRCCustomRichEdit::wordAt(std::size_t index, int col) const
{
    const auto w = view::wordAround(m_store.text(index), static_cast<std::size_t>(std::max(0, col)));
    return {static_cast<int>(w.first), static_cast<int>(w.second)};
}

void TIRCCustomRichEdit::updateDrag(const Hit& hit)
{
    if (!hit.valid || m_drag == DragMode::None)
        return;
    const std::uint64_t seq = m_store.firstSeq() + hit.index;
    const TextPos cur{seq, hit.col};
    if (m_drag == DragMode::Lines) {
        const TextPos a = std::min(cur, m_press);
        const TextPos b = std::max(cur, m_press);
        m_selStart = TextPos{a.seq, 0};
        m_selEnd = TextPos{b.seq, static_cast<int>(m_store.text(b.seq - m_store.firstSeq()).size())};
    } else {
        const bool inPressWord =
            cur.seq == m_press.seq && cur.col >= m_pressWord.first && cur.col <= m_pressWord.second;
        if (m_drag == DragMode::Chars && inPressWord) {
            m_selStart = std::min(cur, m_press);
            m_selEnd = std::max(cur, m_press);
        } else {
            // Once the drag leaves the word it started in, both ends snap to whole words.
            const std::pair<int, int> w = wordAt(hit.index, hit.col);
            if (cur < m_press) {
                m_selStart = TextPos{cur.seq, w.first};
                m_selEnd = TextPos{m_press.seq, m_pressWord.second};
            } else {
                m_selStart = TextPos{m_press.seq, m_pressWord.first};
                m_selEnd = TextPos{cur.seq, cur.seq == m_press.seq ? std::max(w.second, m_pressWord.second) : w.second};
            }
        }
    }
    m_selection = m_selStart < m_selEnd;
    viewport()->update();
}

bool TIRCCustomRichEdit::hasSelection() const
{
    return m_selection && m_selStart < m_selEnd;
}

std::string TIRCCustomRichEdit::selectedText() const
{
    std::string out;
    if (!hasSelection())
        return out;
    for (std::uint64_t seq = m_selStart.seq; seq <= m_selEnd.seq && seq < m_store.endSeq(); ++seq) {
        const std::string_view t = m_store.text(seq - m_store.firstSeq());
        const std::size_t from = seq == m_selStart.seq ? static_cast<std::size_t>(m_selStart.col) : 0;
        const std::size_t to = seq == m_selEnd.seq ? static_cast<std::size_t>(m_selEnd.col) : t.size();
        if (seq != m_selStart.seq)
            out += '\n';
        if (to > from && from < t.size())
            out += t.substr(from, to - from);
    }
    return out;
}

void TIRCCustomRichEdit::setSelection(int fromLine, int fromCol, int toLine, int toCol)
{
    if (m_store.empty())
        return;
    auto pos = [this](int line, int col) {
        const auto index = static_cast<std::size_t>(std::clamp(line, 0, lineCount() - 1));
        const std::size_t start = view::charStart(m_store.text(index), static_cast<std::size_t>(std::max(0, col)));
        return TextPos{m_store.firstSeq() + index, static_cast<int>(start)};
    };
    m_selStart = std::min(pos(fromLine, fromCol), pos(toLine, toCol));
    m_selEnd = std::max(pos(fromLine, fromCol), pos(toLine, toCol));
    m_selection = true;
    viewport()->update();
}

void TIRCCustomRichEdit::selectAll()
{
    if (!m_store.empty())
        setSelection(0, 0, lineCount() - 1, static_cast<int>(m_store.text(m_store.size() - 1).size()));
}

void TIRCCustomRichEdit::copySelection() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(text::toQString(selectedText()));
}

void TIRCCustomRichEdit::collapseSelection()
{
    m_selEnd = m_selStart;
    m_selection = false;
    viewport()->update();
}

// ---- input ------------------------------------------------------------------------------------------------------

void TIRCCustomRichEdit::mousePressEvent(QMouseEvent* event)
{
    const Hit hit = hitTest(event->position().toPoint());
    m_linkPress = {};
    LinkRange link;
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && linkAt(hit, link))
        m_linkPress = LinkPress{true, m_store.firstSeq() + hit.index, link, event->button()};
    if (event->button() != Qt::LeftButton || !hit.valid)
        return;
    setFocus(Qt::MouseFocusReason);
    m_press = TextPos{m_store.firstSeq() + hit.index, hit.col};
    m_pressWord = wordAt(hit.index, hit.col);
    m_selStart = m_selEnd = m_press;
    m_selection = false;
    m_drag = hit.margin ? DragMode::Lines : DragMode::Chars;
    if (m_drag == DragMode::Lines)
        updateDrag(hit);
    viewport()->update();
}

void TIRCCustomRichEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const Hit hit = hitTest(event->position().toPoint());
    if (!hit.valid)
        return;
    m_linkPress = {};
    m_press = TextPos{m_store.firstSeq() + hit.index, hit.col};
    m_pressWord = wordAt(hit.index, hit.col);
    m_drag = hit.margin ? DragMode::Lines : DragMode::Words;
    if (m_drag == DragMode::Words) {
        m_selStart = TextPos{m_press.seq, m_pressWord.first};
        m_selEnd = TextPos{m_press.seq, m_pressWord.second};
        m_selection = m_selStart < m_selEnd;
        viewport()->update();
    } else {
        updateDrag(hit);
    }
}

void TIRCCustomRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (m_drag != DragMode::None && (event->buttons() & Qt::LeftButton)) {
        // Dragging past the top or the bottom scrolls a row per move.
        if (pt.y() < 0)
            scrollRows(-1);
        else if (pt.y() >= viewport()->height())
            scrollRows(1);
        updateDrag(hitTest(pt));
        return;
    }
    const Hit hit = hitTest(pt);
    LinkRange link;
    if (hit.margin)
        viewport()->setCursor(Qt::ArrowCursor);
    else if (linkAt(hit, link))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->setCursor(Qt::IBeamCursor);
}

void TIRCCustomRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_drag = DragMode::None;
    const LinkPress press = m_linkPress;
    m_linkPress = {};
    if (!press.valid || press.button != event->button())
        return;
    const Hit hit = hitTest(event->position().toPoint());
    LinkRange link;
    if (linkAt(hit, link) && m_store.firstSeq() + hit.index == press.seq && link == press.range) {
        const std::string_view t = m_store.text(hit.index);
        URLClick(std::string(
                     t.substr(static_cast<std::size_t>(link.start), static_cast<std::size_t>(link.end - link.start))),
                 event->button());
    }
}

void TIRCCustomRichEdit::URLClick(const std::string& text, Qt::MouseButton button)
{
    const QString s = text::toQString(text);
    if (m_urlOpener)
        m_urlOpener(s);
    else
        QDesktopServices::openUrl(QUrl::fromUserInput(s)); // a failure to open is not reported
    if (OnURLClick)
        OnURLClick(this, text, button);
}

void TIRCCustomRichEdit::keyPressEvent(QKeyEvent* event)
{
    // Read-only: keys copy, select and scroll; nothing else reaches the text.
    QScrollBar* bar = verticalScrollBar();
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event->matches(QKeySequence::Find)) {
        openSearch();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->key() == Qt::Key_PageUp) {
        scrollRows(-pageRows());
    } else if (event->key() == Qt::Key_PageDown) {
        scrollRows(pageRows());
    } else if (event->key() == Qt::Key_Up) {
        scrollRows(-1);
    } else if (event->key() == Qt::Key_Down) {
        scrollRows(1);
    } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    }
    event->accept();
}

int TIRCCustomRichEdit::pageRows() const
{
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()) - 1);
}

void TIRCCustomRichEdit::wheelEvent(QWheelEvent* event)
{
    // By screen rows, as many per notch as the desktop says; a touchpad's small steps add up to whole rows.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        scrollRows(-notches * QApplication::wheelScrollLines());
    event->accept();
}

void TIRCCustomRichEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
}

void TIRCCustomRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The event must not travel on to the parent's menu. A right click on a link opens the link when the button
    // comes up (as a left click does): a menu taking the mouse now would swallow that release.
    event->accept();
    LinkRange link;
    if (event->reason() == QContextMenuEvent::Mouse && linkAt(hitTest(event->pos()), link))
        return;
    contextMenu()->popup(event->globalPos());
}

QMenu* TIRCCustomRichEdit::contextMenu()
{
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("viewMenu"));
    QAction* copy = m_menu->addAction(QStringLiteral("Копировать"), this, [this] { copySelection(); });
    copy->setObjectName(QStringLiteral("copyAction"));
    m_menu
        ->addAction(QStringLiteral("Выделить всё"), this,
                    [this] {
                        // The selection shows only while the view has the focus.
                        setFocus(Qt::OtherFocusReason);
                        selectAll();
                    })
        ->setObjectName(QStringLiteral("selectAllAction"));
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Очистить окно"), this, [this] { Clear(); })
        ->setObjectName(QStringLiteral("clearAction"));
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Найти..."), this, [this] { openSearch(); })
        ->setObjectName(QStringLiteral("findAction"));
    connect(m_menu, &QMenu::aboutToShow, this, [this, copy] { copy->setEnabled(hasSelection()); });
    return m_menu;
}

// ---- search -----------------------------------------------------------------------------------------------------

namespace {

// The byte length of the text in hay at pos that matched a needle of that many characters: case folding maps one
// character to one, but not always to one of the same byte length.
std::size_t matchedBytes(std::string_view hay, std::size_t pos, std::size_t chars)
{
    std::size_t i = pos;
    for (std::size_t n = 0; n < chars && i < hay.size(); ++n)
        text::nextCodePoint(hay, i);
    return i - pos;
}

// The last match in hay that starts before limit, or npos.
std::size_t lastBefore(std::string_view hay, std::string_view needle, std::size_t limit)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t at = text::findText(hay, needle); at != std::string_view::npos && at < limit;
         at = text::findText(hay, needle, view::nextChar(hay, at)))
        found = at;
    return found;
}

// A quick test that a line may hold a case-blind match: it must hold one of the spellings of the needle's first two
// characters side by side. Those are few (every character whose folding is the same), and looking for a few byte
// strings is far cheaper than folding every character of every line; only the lines that pass are searched properly.
class Prefilter
{
public:
    explicit Prefilter(std::string_view needle)
    {
        std::size_t i = 0;
        std::vector<std::string> spellings{std::string()};
        for (int n = 0; n < 2 && i < needle.size(); ++n) {
            const char32_t cp = text::nextCodePoint(needle, i);
            // A U+FFFD in the needle also stands for any invalid byte of a line: no byte string tells those.
            if (cp == 0xFFFD)
                return;
            const char32_t folded = text::foldCase(cp);
            std::vector<char32_t> same{folded};
            if (folded >= 'a' && folded <= 'z')
                same.push_back(folded - 32);
            for (std::size_t k = 0; k < text::kFoldTableSize; ++k)
                if (text::kFoldTable[k].to == folded && text::kFoldTable[k].from != folded)
                    same.push_back(text::kFoldTable[k].from);
            std::vector<std::string> next;
            for (const char32_t c : same) {
                for (const std::string& head : spellings) {
                    std::string s = head;
                    text::appendUtf8(s, c);
                    next.push_back(std::move(s));
                }
            }
            spellings = std::move(next);
        }
        m_spellings = std::move(spellings);
        m_active = true;
    }
    bool mayHold(std::string_view line) const
    {
        if (!m_active)
            return true;
        for (const std::string& s : m_spellings)
            if (line.find(s) != std::string_view::npos)
                return true;
        return false;
    }

private:
    std::vector<std::string> m_spellings;
    bool m_active = false;
};

} // namespace

bool TIRCCustomRichEdit::find(std::string_view needle, bool older)
{
    m_searchWrapped = false;
    if (needle.empty() || m_store.empty()) {
        clearMatch();
        return false;
    }
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t n = m_store.size();
    std::size_t line = 0;
    std::size_t at = npos;
    // A match in line i that starts at or after lo and before hi: the last such going up, the first going down.
    // The lines are searched where they are kept, a line at a time, and nothing is copied.
    const Prefilter filter(needle);
    const auto tryLine = [&](std::size_t i, std::size_t lo, std::size_t hi) {
        const std::string_view t = m_store.text(i);
        if (!filter.mayHold(t))
            return false;
        const std::size_t a =
            older ? lastBefore(t, needle, hi) : (lo > t.size() ? npos : text::findText(t, needle, lo));
        if (a == npos || a < lo || a >= hi)
            return false;
        line = i;
        at = a;
        return true;
    };
    const bool fromMatch = m_match && m_matchStart.seq >= m_store.firstSeq() && m_matchStart.seq < m_store.endSeq();
    bool ok = false;
    if (!fromMatch) {
        // From the end going up, from the top going down.
        for (std::size_t k = 0; k < n && !ok; ++k)
            ok = tryLine(older ? n - 1 - k : k, 0, npos);
    } else {
        const auto s = static_cast<std::size_t>(m_matchStart.seq - m_store.firstSeq());
        const auto c = static_cast<std::size_t>(m_matchStart.col);
        const std::string_view t = m_store.text(s);
        const std::size_t past = c < t.size() ? view::nextChar(t, c) : t.size() + 1;
        if (older) {
            ok = tryLine(s, 0, c);
            for (std::size_t i = s; !ok && i-- > 0;)
                ok = tryLine(i, 0, npos);
            for (std::size_t i = n; !ok && i-- > s + 1;)
                ok = m_searchWrapped = tryLine(i, 0, npos);
            if (!ok)
                ok = m_searchWrapped = tryLine(s, c, npos);
        } else {
            ok = tryLine(s, past, npos);
            for (std::size_t i = s + 1; !ok && i < n; ++i)
                ok = tryLine(i, 0, npos);
            for (std::size_t i = 0; !ok && i < s; ++i)
                ok = m_searchWrapped = tryLine(i, 0, npos);
            if (!ok)
                ok = m_searchWrapped = tryLine(s, 0, past);
        }
    }
    if (!ok) {
        clearMatch();
        return false;
    }
    m_match = true;
    m_matchStart = TextPos{m_store.firstSeq() + line, static_cast<int>(at)};
    m_matchLength = static_cast<int>(matchedBytes(m_store.text(line), at, text::charCount(needle)));
    revealLine(static_cast<int>(line));
    viewport()->update();
    return true;
}

std::optional<TextMatch> TIRCCustomRichEdit::currentMatch() const
{
    if (!m_match || m_matchStart.seq < m_store.firstSeq() || m_matchStart.seq >= m_store.endSeq())
        return std::nullopt;
    return TextMatch{static_cast<int>(m_matchStart.seq - m_store.firstSeq()), m_matchStart.col, m_matchLength};
}

void TIRCCustomRichEdit::clearMatch()
{
    if (!m_match)
        return;
    m_match = false;
    viewport()->update();
}

void TIRCCustomRichEdit::revealLine(int line)
{
    if (m_store.empty() || line < 0 || line >= lineCount())
        return;
    const auto index = static_cast<std::size_t>(line);
    collectVisible(m_visible);
    const int h = viewport()->height();
    for (const VisibleLine& v : m_visible)
        if (v.index == index && v.y >= 0 && v.y + v.layout->height <= h)
            return;
    // The line goes to the middle: the lines below it fill the lower half.
    std::size_t bottom = index;
    int below = 0;
    while (bottom + 1 < m_store.size() && below + layoutFor(bottom + 1).height <= h / 2)
        below += layoutFor(++bottom).height;
    m_bottom = bottom;
    m_rowsBelow = 0;
    syncScrollBar();
}

bool TIRCCustomRichEdit::searchOpen() const
{
    return m_searchBar && !m_searchBar->isHidden();
}

void TIRCCustomRichEdit::openSearch()
{
    if (!m_searchBar) {
        m_searchBar = new SearchBar(this);
        m_searchBar->hide();
    }
    if (!searchOpen()) {
        m_searchBar->rememberFocus(QApplication::focusWidget());
        m_searchBar->show();
        placeSearchBar();
    }
    m_searchBar->focusField();
}

void TIRCCustomRichEdit::closeSearch()
{
    if (!searchOpen())
        return;
    m_searchBar->hide();
    clearMatch();
    placeSearchBar();
    m_searchBar->restoreFocus();
}

void TIRCCustomRichEdit::placeSearchBar()
{
    // The bar takes a strip above the text, so that it never hides a line.
    const int height = searchOpen() ? m_searchBar->sizeHint().height() : 0;
    setViewportMargins(0, height, 0, 0);
    if (searchOpen()) {
        const QRect r = contentsRect();
        m_searchBar->setGeometry(r.left(), r.top(), r.width(), height);
    }
}

} // namespace morva
