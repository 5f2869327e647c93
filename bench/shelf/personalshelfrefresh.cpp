// One refresh of a full personal shelf: 24 desktop entries, each resolved, checked and given a
// 64-pixel icon from the theme, with the icon theme already loaded. Goal: under 50 ms.

#include "platform/UserDefaults.h"
#include "shelf/PersonalAppShelf.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

using namespace Qt::StringLiterals;

const char *const iconNames[]
    = {"accessories-calculator", "accessories-text-editor", "applications-games", "applications-graphics",
        "applications-internet", "applications-office", "applications-science", "applications-utilities"};

void refreshFullShelf(benchmark::State &state)
{
    // tests/isolate gives a fresh $XDG_DATA_HOME; the entries live in its applications folder.
    const QString folder = QDir(qEnvironmentVariable("XDG_DATA_HOME")).canonicalPath() + u"/applications";
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < 24; ++i) {
        const QString path = folder + u"/org.example.App%1.desktop"_s.arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write an entry");
            return;
        }
        f.write("[Desktop Entry]\nType=Application\nName=App " + QByteArray::number(i)
            + "\nExec=sh\nIcon=" + iconNames[i % std::size(iconNames)] + "\n");
        paths.append(path);
    }
    const auto defaults
        = plenk::platform::UserDefaults::open(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/bench-shelf.sqlite3"_s);
    plenk::PersonalAppShelf shelf(*defaults);
    QCoro::waitFor(shelf.add(paths)); // also loads the icon theme
    if (shelf.apps().size() != 24) {
        state.SkipWithError("the entries were not added");
        return;
    }
    for (auto _ : state)
        QCoro::waitFor(shelf.refresh());
    for (const plenk::PersonalShelfApp &app : shelf.apps()) {
        if (shelf.status(app.id) != plenk::PersonalShelfAppStatus::ready() || shelf.icon(app.id).isNull()) {
            state.SkipWithError("an entry was not ready or had no icon");
            break;
        }
    }
}
BENCHMARK(refreshFullShelf)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char *argv[])
{
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv); // icons are drawn through the GUI's icon theme
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
