// The Space backdrops' budgets at the living scene's usual size of 900 x 340: a cached raster
// repaints in under 0.5 ms, a full render at scale 2 takes under 25 ms, and quantising an
// illustration under 50 ms.

#include "space/SpaceIllustration.h"
#include "space/SpaceSceneRasterCache.h"
#include "space/views/SpaceSceneArtwork.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>

namespace {

const QSize sceneSize(900, 340);

const plenk::SpaceIllustrations &drawnOnly()
{
    static const plenk::SpaceIllustrations none {plenk::platform::ResourceBundle(QString())};
    return none;
}

const plenk::SpaceIllustrations &shipped()
{
    static const plenk::SpaceIllustrations illustrations {
        plenk::platform::ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR))};
    return illustrations;
}

plenk::SpacePreset spaceOf(const benchmark::State &state)
{
    return plenk::allSpacePresets.at(static_cast<size_t>(state.range(0)));
}

// A repaint of the view once its raster is in the cache.
void BM_CachedRasterPaint(benchmark::State &state)
{
    const plenk::SpacePreset space = spaceOf(state);
    plenk::SpaceSceneRasterCache cache;
    plenk::SpaceSceneArtwork artwork(space, cache, shipped());
    artwork.resize(sceneSize);
    artwork.show();
    while (!artwork.isShowingRaster())
        QCoreApplication::processEvents();
    QImage target(sceneSize, QImage::Format_RGB32);
    for (auto _ : state) {
        artwork.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(plenk::rawValue(space).toStdString());
}
BENCHMARK(BM_CachedRasterPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A full render of the drawn backdrop at scale 2, as on a cache miss without illustrations.
void BM_RenderDrawnBackdrop(benchmark::State &state)
{
    const plenk::SpacePreset space = spaceOf(state);
    const plenk::SpaceSceneRasterKey key {space, sceneSize.width(), sceneSize.height(), 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(plenk::renderSpaceSceneRaster(key, drawnOnly()).constBits());
    state.SetLabel(plenk::rawValue(space).toStdString());
}
BENCHMARK(BM_RenderDrawnBackdrop)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same with the illustration and its CRT overlay.
void BM_RenderIllustratedBackdrop(benchmark::State &state)
{
    const plenk::SpacePreset space = spaceOf(state);
    const plenk::SpaceSceneRasterKey key {space, sceneSize.width(), sceneSize.height(), 2};
    (void)shipped().entry(space); // loaded and quantised once, outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(plenk::renderSpaceSceneRaster(key, shipped()).constBits());
    state.SetLabel(plenk::rawValue(space).toStdString());
}
BENCHMARK(BM_RenderIllustratedBackdrop)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Quantising a shipped illustration, and a large 1600 x 900 one that is scaled down first.
void BM_QuantizeIllustration(benchmark::State &state)
{
    const plenk::SpacePreset space = spaceOf(state);
    QImage source = QImageReader(
        QStringLiteral(PLENK_RESOURCES_DIR "/Illustrations/") + plenk::illustrationName(space) + QStringLiteral(".png"))
                        .read();
    if (state.range(1) != 0)
        source = source.scaled(1600, 900);
    for (auto _ : state)
        benchmark::DoNotOptimize(plenk::quantizeIllustration(source));
    state.SetLabel(plenk::rawValue(space).toStdString() + (state.range(1) != 0 ? " 1600x900" : " 640x360"));
}
BENCHMARK(BM_QuantizeIllustration)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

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
