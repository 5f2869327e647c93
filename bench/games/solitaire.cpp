// A solitaire move with a full undo history (encode the session, write it durably) against a
// bare write and fsync of the same bytes, in the same folder on the same disk.
#include "games/solitaire/SolitaireSave.h"
#include "games/solitaire/SolitaireSession.h"
#include "platform/UserDefaults.h"

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace plenk;
using plenk::platform::UserDefaults;

namespace {

std::vector<PlayingCard> inOrder()
{
    return PlayingCard::standardDeck();
}

// A session with 100 undo states, ready to turn the stock.
std::unique_ptr<SolitaireSession> fullSession(UserDefaults &defaults)
{
    auto session = std::make_unique<SolitaireSession>(defaults, inOrder);
    for (int turn = 0; turn < 110; ++turn)
        session->draw();
    return session;
}

void BM_SolitaireMoveWithFullHistory(benchmark::State &state)
{
    QTemporaryDir dir(bench::dataFolder() + u"/bench-XXXXXX");
    auto defaults = UserDefaults::open(dir.filePath(QStringLiteral("defaults.sqlite3")));
    auto session = fullSession(*defaults);
    for (auto _ : state)
        benchmark::DoNotOptimize(session->draw());
    state.counters["bytes"] = double(defaults->dataValue(SolitaireSession::storageKey)->size());
}
BENCHMARK(BM_SolitaireMoveWithFullHistory)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_BareWriteAndFsyncOfTheSameBytes(benchmark::State &state)
{
    QTemporaryDir dir(bench::dataFolder() + u"/bench-XXXXXX");
    auto defaults = UserDefaults::inMemory();
    auto session = fullSession(*defaults);
    const QByteArray bytes = *defaults->dataValue(SolitaireSession::storageKey);
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bare.json")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size())));
        ::fsync(fd);
        ::close(fd);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_BareWriteAndFsyncOfTheSameBytes)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
