// SPDX-License-Identifier: MIT
// Drawing on a large memo: 10,000 points of one stroke fed to the ink view as mouse moves, each
// painted before the next arrives, against painting the same polyline once. The view already
// holds 300 finished strokes, so a view that repainted the picture per point would show it.
#include "testsupport/mousestroke.h"
#include "shell/inkview/inkview.h"
#include "testsupport/benchreporter.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <cmath>
#include <iostream>

using namespace dm;

namespace {

constexpr int kPoints = 10000;
const QSize kMemoSize(1200, 900);

// A wandering path that stays inside the memo.
std::vector<QPoint> path() {
    std::vector<QPoint> out;
    out.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double t = i * 0.01;
        out.emplace_back(600 + int(500 * std::sin(t * 0.7)) + int(20 * std::sin(t * 13)),
                         450 + int(380 * std::sin(t * 1.1)) + int(20 * std::cos(t * 11)));
    }
    return out;
}

std::vector<ink::Stroke> backgroundStrokes() {
    std::vector<ink::Stroke> out;
    for (int s = 0; s < 300; ++s) {
        ink::Stroke stroke{1 + s % 5, ink::kPenColours[size_t(s % 16)], {}};
        for (int i = 0; i < 100; ++i)
            stroke.points.push_back({(s * 37 + i * 11) % 1200, (s * 53 + i * 7 + (i % 3) * 5) % 900});
        out.push_back(std::move(stroke));
    }
    return out;
}

void BM_DrawPointByPoint(benchmark::State& state) {
    const std::vector<QPoint> points = path();
    inkview::InkView view;
    view.resize(kMemoSize);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        view.replaceStrokes(backgroundStrokes());
        view.viewport()->repaint(); // the cache is ready before the pen comes down
        state.ResumeTiming();
        QWidget* vp = view.viewport();
        test::sendMouse(vp, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            test::sendMouse(vp, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
            QApplication::processEvents(); // the repaint the move asked for, before the next one
        }
        test::sendMouse(vp, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    state.counters["per_point_us"] = benchmark::Counter(double(kPoints), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

// The same stroke painted whole, as the view paints a finished stroke.
void BM_PaintPolylineOnce(benchmark::State& state) {
    ink::Stroke stroke{ink::kDefaultPenWidth, 0, {}};
    for (QPoint p : path())
        stroke.points.push_back({p.x(), p.y()});
    const std::vector<ink::Stroke> strokes{stroke};
    QImage image(kMemoSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        inkview::InkView::paintStrokes(p, strokes, QRectF(QPointF(0, 0), QSizeF(kMemoSize)));
    }
}

BENCHMARK(BM_DrawPointByPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPolylineOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Processor time: other programs on a shared machine stretch the wall clock of both alike.
    test::TimesReporter reporter(test::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double whole = reporter.time("BM_DrawPointByPoint");
    const double once = reporter.time("BM_PaintPolylineOnce");
    if (whole > 0 && once > 0)
        std::cout << "ink view, " << kPoints << " points on a memo of 300 strokes: " << whole * 1000 / kPoints
                  << " us (processor) per point painted as it comes; the whole polyline painted once: " << once * 1000
                  << " us; one point costs " << whole / kPoints / once << " of painting the polyline once ("
                  << whole / once << " for all " << kPoints << " points)\n";
    benchmark::Shutdown();
    return 0;
}
