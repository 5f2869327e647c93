// The image utility's copy of a 6000 × 4000 JPEG photo at a 1600-pixel long edge and JPEG
// quality 0.85, next to ImageMagick doing the same in the same run:
//   convert -define jpeg:size=3200x3200 in.jpg -resize 1600x1600 -quality 85 out.jpg
// Each side runs in a child process of its own, timed from start to exit, with its CPU time and
// peak resident memory from wait4: Plenk's child reads and checks the file, makes the preview
// (choosing an image) and writes the copy (saving), as the drawer does. The goals: at least twice
// as fast as ImageMagick, under 100 MB at the peak. On a loaded machine wall times wander, so the
// CPU times are given too. Medians of PLENK_BENCH_ROUNDS (5) rounds, and the largest peak.
// Skips without ImageMagick's convert; exits 1 when a goal is missed.
//
// On the development machine (8 cores shared with other builds; ImageMagick 6.9.11, Qt 6.4.2,
// Release): Plenk 0.74 s wall, 0.58 s CPU, 46 MB peak; ImageMagick 1.91 s wall, 1.95 s CPU,
// 256 MB peak; ImageMagick / Plenk 2.6x wall, 3.4x CPU.

#include "utilities/UtilityImageWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace plenk;

namespace {

constexpr int sourceWidth = 6000;
constexpr int sourceHeight = 4000;
constexpr double peakBudgetMegabytes = 100.0;

// The copy itself, in the child: select then export, as the drawer does.
int copyNow(const QString &source, const QString &destination)
{
    UtilityImageWorker worker;
    const auto info = worker.select(QUrl::fromLocalFile(source)).result();
    if (!info)
        return 2;
    UtilityImageOptions options;
    options.format = UtilityImageFormat::jpeg;
    options.resizeMode = UtilityResizeMode::custom;
    options.customLongEdge = 1600;
    options.jpegQuality = 0.85;
    const auto copy = worker.exportCopy(QUrl::fromLocalFile(destination), options).result();
    return copy && copy->width == 1600 ? 0 : 3;
}

double monotonicSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

Run runChild(const QStringList &arguments)
{
    std::vector<QByteArray> storage;
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Run run;
    const double start = monotonicSeconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallSeconds = monotonicSeconds() - start;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0; // kilobytes
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Something like a photo for the decoder: smooth light with grain, so the file is of a
// camera's size rather than a flat image's.
bool writeFixture(const QString &path)
{
    QImage image(sourceWidth, sourceHeight, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < sourceHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < sourceWidth; ++x) {
            const int r = 120 + int(90 * std::sin(x / 700.0)) + grain(random);
            const int g = 110 + int(80 * std::cos(y / 500.0)) + grain(random);
            const int b = 100 + int(60 * std::sin((x + y) / 900.0)) + grain(random);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    return writer.write(image);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary {
    double wall = 0;
    double cpu = 0;
    double peak = 0;
};

Summary summarise(const std::vector<Run> &runs)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    double peak = 0;
    for (const Run &run : runs) {
        wall.push_back(run.wallSeconds);
        cpu.push_back(run.cpuSeconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    return {median(wall), median(cpu), peak};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArrayView(argv[1]) == "--copy") {
        QCoreApplication app(argc, argv); // image plugins are found through the application
        return copyNow(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    }
    if (argc == 3 && QByteArrayView(argv[1]) == "--fixture") {
        QCoreApplication app(argc, argv);
        return writeFixture(QFile::decodeName(argv[2])) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QProcess version;
    if (!convert.isEmpty())
        version.start(convert, {QStringLiteral("-version")});
    if (convert.isEmpty() || !version.waitForFinished(10000)
        || !version.readAllStandardOutput().contains("ImageMagick")) {
        out << "no ImageMagick convert: the image copy is not compared\n";
        return 0;
    }

    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("PLENK_BENCH_KEEP")) { // to look at the files afterwards
        dir.setAutoRemove(false);
        out << "files kept in " << dir.path() << "\n";
    }
    const QString source = dir.filePath(QStringLiteral("photo.jpg"));
    // Made by a child: a spawned child's peak counts its parent's peak before the exec, so this
    // process stays small.
    if (!dir.isValid()
        || !runChild({QCoreApplication::applicationFilePath(), QStringLiteral("--fixture"), source}).ok) {
        out << "cannot write the 6000 x 4000 fixture\n";
        return 1;
    }
    out << "source: " << sourceWidth << " x " << sourceHeight << " JPEG, " << QFileInfo(source).size() / 1024
        << " KiB\n";

    const int rounds = qEnvironmentVariableIsSet("PLENK_BENCH_ROUNDS")
        ? std::max(1, qEnvironmentVariableIntValue("PLENK_BENCH_ROUNDS"))
        : 5;
    std::vector<Run> plenkRuns;
    std::vector<Run> magickRuns;
    for (int round = 0; round < rounds; ++round) {
        const QString ours = dir.filePath(QStringLiteral("plenk-%1.jpg").arg(round));
        const QString theirs = dir.filePath(QStringLiteral("magick-%1.jpg").arg(round));
        plenkRuns.push_back(
            runChild({QCoreApplication::applicationFilePath(), QStringLiteral("--copy"), source, ours}));
        magickRuns.push_back(runChild({convert, QStringLiteral("-define"), QStringLiteral("jpeg:size=3200x3200"),
            source, QStringLiteral("-resize"), QStringLiteral("1600x1600"), QStringLiteral("-quality"),
            QStringLiteral("85"), theirs}));
        if (!plenkRuns.back().ok || !magickRuns.back().ok) {
            out << "round " << round << " failed: Plenk " << plenkRuns.back().ok << ", ImageMagick "
                << magickRuns.back().ok << "\n";
            return 1;
        }
    }
    // Looked at once every child has run, for the same reason.
    const QImage copy(dir.filePath(QStringLiteral("plenk-0.jpg")));
    if (copy.size() != QSize(1600, 1067)) {
        out << "Plenk's copy is " << copy.width() << " x " << copy.height() << "\n";
        return 1;
    }

    const Summary plenk = summarise(plenkRuns);
    const Summary magick = summarise(magickRuns);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    const auto line = [&out](const char *who, const Summary &s) {
        out << who << ": wall " << s.wall << " s, CPU " << s.cpu << " s, peak " << s.peak << " MB\n";
    };
    line("Plenk (choose + save)", plenk);
    line("ImageMagick convert  ", magick);
    out << "ImageMagick / Plenk: wall " << magick.wall / plenk.wall << "x, CPU " << magick.cpu / plenk.cpu << "x\n";

    bool ok = true;
    if (magick.wall < 2.0 * plenk.wall) {
        out << "MISSED: at least twice as fast as ImageMagick\n";
        ok = false;
    }
    if (plenk.peak >= peakBudgetMegabytes) {
        out << "MISSED: peak memory under 100 MB\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
