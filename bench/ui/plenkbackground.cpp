// Painting the full-window backdrop must stay well under a frame: the target is 2 ms at the
// default window size of 1180 x 850.

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const QSize windowSize(1180, 850);

// A repaint of the widget as the window does it: the picture comes from the cache, or for the
// linen backdrop, which keeps none, is drawn anew.
void BM_PlenkBackgroundRepaint(benchmark::State &state)
{
    const auto space = plenk::allSpacePresets.at(static_cast<size_t>(state.range(0)));
    QWidget window;
    plenk::ui::Environment environment;
    environment.attachTo(&window);
    environment.setPalette(plenk::PlenkPalette::forSpace(space));
    plenk::PlenkBackground background(&window);
    background.resize(windowSize);
    QImage target(windowSize, QImage::Format_ARGB32_Premultiplied);
    background.render(&target); // the first frame fills the cache
    for (auto _ : state) {
        background.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(plenk::rawValue(space).toStdString());
}
BENCHMARK(BM_PlenkBackgroundRepaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The repaint under a small child that changed, such as a clock's text once a second.
void BM_PlenkBackgroundSmallRepaint(benchmark::State &state)
{
    const auto space = plenk::allSpacePresets.at(static_cast<size_t>(state.range(0)));
    QWidget window;
    plenk::ui::Environment environment;
    environment.attachTo(&window);
    environment.setPalette(plenk::PlenkPalette::forSpace(space));
    plenk::PlenkBackground background(&window);
    background.resize(windowSize);
    QImage target(windowSize, QImage::Format_ARGB32_Premultiplied);
    background.render(&target);
    const QRegion clock(QRect(470, 400, 240, 60));
    for (auto _ : state) {
        background.render(&target, clock.boundingRect().topLeft(), clock);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(plenk::rawValue(space).toStdString());
}
BENCHMARK(BM_PlenkBackgroundSmallRepaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The first frame after a change of size or palette: gradient, wash and texture drawn anew.
void BM_PlenkBackgroundUncached(benchmark::State &state)
{
    const auto space = plenk::allSpacePresets.at(static_cast<size_t>(state.range(0)));
    const plenk::PlenkPalette &palette = plenk::PlenkPalette::forSpace(space);
    QImage target(windowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        plenk::paintBackground(painter, palette, false, QSizeF(windowSize));
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(plenk::rawValue(space).toStdString());
}
BENCHMARK(BM_PlenkBackgroundUncached)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
