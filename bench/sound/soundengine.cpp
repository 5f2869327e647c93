// The audio engine's cost: mixing time as a fraction of the audio's own length, and the memory
// the decoded ambient loops take.

#include "sound/engine/AudioEngine.h"
#include "sound/engine/EngineSoundPlayerFactory.h"

#include "sound/AmbientTrack.h"
#include "sound/engine/LocalSoundBackend.h"

#include "platform/ResourceBundle.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

using namespace plenk;

namespace {

QString loopPath(AmbientTrack track)
{
    return QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/") + resourceName(track) + u".m4a";
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

constexpr int mixingRate = 48000;
constexpr qsizetype block = 1024; // about what the sound server asks for at a time

// Three looping layers for 60 s of audio; `fading` moves their levels every 25 ms as a
// crossfade does, so every sample is ramped.
void mixThreeLayers(benchmark::State &state, bool fading)
{
    AudioEngine engine(AudioEngine::Output::offline, mixingRate);
    std::vector<std::unique_ptr<AudioVoice>> voices;
    for (const AmbientTrack track : {AmbientTrack::rain, AmbientTrack::fire, AmbientTrack::vinyl}) {
        const auto source = engine.addLoopFile(loopPath(track));
        if (!source) {
            state.SkipWithError("a loop could not be opened");
            return;
        }
        voices.push_back(engine.makeVoice(*source, true));
        voices.back()->setVolume(0.05f);
        voices.back()->play();
    }
    engine.waitForDecoding();
    std::vector<float> out(size_t(2 * block));
    const qsizetype frames = qsizetype(60) * mixingRate;
    const qsizetype stepFrames = mixingRate / 40;
    for (auto _ : state) {
        qsizetype sinceStep = 0;
        int step = 0;
        for (qsizetype done = 0; done < frames; done += block) {
            if (fading && (sinceStep += block) >= stepFrames) {
                sinceStep = 0;
                ++step;
                for (size_t v = 0; v < voices.size(); ++v)
                    voices[v]->setVolume(0.02f + 0.04f * float((step + int(v) * 13) % 40) / 40.0f);
            }
            engine.renderOffline(out.data(), block);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // CPU time per second of audio: 0.01 is 1 % of one core.
    state.counters["cpu_per_audio_second"] = benchmark::Counter(
        60.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixThreeLayersFor60s(benchmark::State &state)
{
    mixThreeLayers(state, false);
}
BENCHMARK(BM_MixThreeLayersFor60s)->Unit(benchmark::kMillisecond);

void BM_MixThreeFadingLayersFor60s(benchmark::State &state)
{
    mixThreeLayers(state, true);
}
BENCHMARK(BM_MixThreeFadingLayersFor60s)->Unit(benchmark::kMillisecond);

// Resident memory of the process with an engine whose eight loops are decoded and ready.
void BM_ResidentMemoryWithAllLoopsReady(benchmark::State &state)
{
    // The decoder libraries' own pages and tables, touched once per process, counted apart.
    const double atStart = residentMegabytes();
    {
        AudioEngine warmUp(AudioEngine::Output::offline, mixingRate);
        (void)warmUp.addLoopFile(loopPath(AmbientTrack::waves));
        warmUp.waitForDecoding();
    }
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        before = residentMegabytes();
        AudioEngine engine(AudioEngine::Output::offline, mixingRate);
        std::vector<std::unique_ptr<AudioVoice>> voices;
        for (const AmbientTrack track : allAmbientTracks) {
            const auto source = engine.addLoopFile(loopPath(track));
            if (source)
                voices.push_back(engine.makeVoice(*source, true));
        }
        engine.waitForDecoding();
        after = residentMegabytes();
    }
    state.counters["process_rss_mb"] = after;
    state.counters["engine_mb"] = after - before;
    state.counters["decoder_libraries_mb"] = before - atStart;
}
BENCHMARK(BM_ResidentMemoryWithAllLoopsReady)->Iterations(1)->Unit(benchmark::kMillisecond);

// What creating the backend costs the main thread at start-up, before the first window:
// the files found and every loop's header checked (a loop is decoded when it first plays).
// The first Space's cues are read, parsed and converted at the event loop's first turn, after
// the window: counted apart as first_turn_ms.
void BM_CreateBackendWithOurSounds(benchmark::State &state)
{
    const auto threadSeconds = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    double firstTurn = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        auto factory = std::make_unique<EngineSoundPlayerFactory>(
            std::make_unique<AudioEngine>(AudioEngine::Output::offline, mixingRate));
        LocalSoundBackend backend(platform::ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR)), std::move(factory));
        const double created = threadSeconds();
        state.SetIterationTime(created - start);
        QCoreApplication::sendPostedEvents();
        firstTurn += threadSeconds() - created;
        benchmark::DoNotOptimize(backend.availableCueCount());
    }
    state.counters["first_turn_ms"] = benchmark::Counter(firstTurn * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateBackendWithOurSounds)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
