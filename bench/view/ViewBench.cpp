// Benchmarks of the text view: appending into a hidden view and into the view in sight, memory per line held,
// scrolling, resizing and searching a view of a million lines.
#include "bench/view/BenchLines.h"
#include "view/AppendLine.h"
#include "view/TIRCMemo.h"

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace morva;

namespace {

const std::vector<std::string>& lines()
{
    static const std::vector<std::string> l = bench::typicalLines();
    return l;
}

void fill(TIRCMemo& view, int count)
{
    const auto& l = lines();
    for (int i = 0; i < count; ++i) {
        AppendLine(&view, l[static_cast<std::size_t>(i) % l.size()]);
        if (i % 4096 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

std::size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Lines per turn of the event loop: 1 is how a flood arrives (each line handed over on its own), larger
// numbers are bursts appended in one go.
void appendLoop(benchmark::State& state, TIRCMemo& view)
{
    const auto& l = lines();
    const auto perTurn = static_cast<std::size_t>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        AppendLine(&view, l[i % l.size()]);
        if (++i % perTurn == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_AppendHidden(benchmark::State& state)
{
    TIRCMemo view;
    view.resize(800, 600);
    fill(view, 100000);
    appendLoop(state, view);
}
BENCHMARK(BM_AppendHidden)->Arg(1)->Arg(100)->MinTime(1.0);

void BM_AppendInView(benchmark::State& state)
{
    TIRCMemo view;
    view.resize(800, 600);
    view.show();
    fill(view, 100000);
    appendLoop(state, view);
}
BENCHMARK(BM_AppendInView)->Arg(1)->Arg(100)->MinTime(1.0);

// A flood as the real program meets it, which BM_AppendInView leaves out: the lines come from a reader thread, every
// complete line of one receive (batch lines) in one blocking queued call onto the UI thread, and the event loop
// runs between two batches, so the view's timer-driven repaints take their share of the time as they do in the
// program; the view fills a window of the program's size. Wall-clock time, since two threads take turns. Under
// Xvfb with QT_QPA_PLATFORM=xcb the X server's part (the image put and the wait for it before the next paint)
// is in the figure too. The engine's and the main window's work per line are not: bench/ui's BM_ChannelFlood has
// them.
void BM_FloodInView(benchmark::State& state)
{
    constexpr int kFloodLines = 50000;
    const auto batch = static_cast<int>(state.range(0));
    QWidget window;
    window.resize(1280, 800);
    auto* view = new TIRCMemo(&window);
    view->setGeometry(0, 0, 1050, 740);
    window.show();
    fill(*view, 1000);
    const auto& l = lines();
    std::size_t next = 0;
    for (auto _ : state) {
        QEventLoop loop;
        std::thread reader([&] {
            for (int sent = 0; sent < kFloodLines; sent += batch) {
                const int n = std::min(batch, kFloodLines - sent);
                QMetaObject::invokeMethod(
                    view,
                    [&, n] {
                        for (int k = 0; k < n; ++k)
                            AppendLine(view, l[next++ % l.size()]);
                    },
                    Qt::BlockingQueuedConnection);
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        reader.join();
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations() * kFloodLines);
}
BENCHMARK(BM_FloodInView)->Arg(1)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_MemoryPerLine(benchmark::State& state)
{
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto view = std::make_unique<TIRCMemo>();
        view->resize(800, 600);
        fill(*view, 100000);
        const std::size_t after = heapInUse();
        state.counters["heap_bytes_per_line"] = static_cast<double>(after - before) / 100000.0;
        state.counters["model_bytes_per_line"] = static_cast<double>(view->modelBytes()) / 100000.0;
        std::size_t chars = 0;
        std::size_t bytes = 0;
        for (int i = 0; i < 64; ++i) {
            chars += text::charCount(view->lineText(i));
            bytes += view->lineText(i).size();
        }
        state.counters["chars_per_line"] = static_cast<double>(chars) / 64.0;
        state.counters["text_bytes_per_line"] = static_cast<double>(bytes) / 64.0;
    }
}
BENCHMARK(BM_MemoryPerLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// One shown view of a million typical lines, shared by the scrolling and resizing benchmarks. A million such
// lines hold about 90 million characters, so the text limit is raised for it.
struct Million
{
    QWidget host;
    TIRCMemo* view;
    Million()
    {
        host.resize(1000, 700);
        view = new TIRCMemo(&host);
        view->setMaxLength(INT_MAX);
        view->setGeometry(0, 0, 800, 600);
        host.show();
        fill(*view, 1000000);
    }
};

Million& million()
{
    static Million m;
    return m;
}

void BM_Scroll1M_Jump(benchmark::State& state)
{
    Million& m = million();
    unsigned seed = 1;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        // A far jump: every line in sight is laid out afresh.
        m.view->verticalScrollBar()->setValue(static_cast<int>((seed >> 8) % 1000000));
        m.view->viewport()->repaint();
    }
    m.view->scrollToLine(999999);
}
BENCHMARK(BM_Scroll1M_Jump)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Scroll1M_Page(benchmark::State& state)
{
    Million& m = million();
    QScrollBar* bar = m.view->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() - bar->pageStep() <= bar->minimum())
            bar->setValue(bar->maximum());
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        m.view->viewport()->repaint();
    }
    m.view->scrollToLine(999999);
}
BENCHMARK(BM_Scroll1M_Page)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Resize1M(benchmark::State& state)
{
    Million& m = million();
    int i = 0;
    for (auto _ : state) {
        const int w = (++i % 2 == 0) ? 800 : 640 + (i % 7) * 10;
        m.view->setGeometry(0, 0, w, 600 - (i % 3) * 40);
        m.view->viewport()->repaint();
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_Resize1M)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Search over the same million lines, as the search bar runs it: a text that occurs nowhere costs a look at every
// line (the slowest case), case-blind and in Cyrillic; then a common word, where each step finds the next match.
void BM_Search1M_NoMatch(benchmark::State& state)
{
    Million& m = million();
    const std::string needle = "Несуществующее";
    for (auto _ : state) {
        m.view->clearMatch();
        benchmark::DoNotOptimize(m.view->find(needle, true));
    }
    m.view->clearMatch();
}
BENCHMARK(BM_Search1M_NoMatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Search1M_Next(benchmark::State& state)
{
    Million& m = million();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.view->find("HTTP", true));
    m.view->clearMatch();
    m.view->scrollToLine(999999);
}
BENCHMARK(BM_Search1M_Next)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
