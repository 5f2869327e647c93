// The inbox: listing a Downloads folder of 3,000 files (2,000 examined, 200 kept) against a bare
// readdir + statx of the same 2,000 entries, and previews of a 6000x4000 JPEG and a 3000x2000
// PNG. Goals: the listing under 25 ms and at most 3 times the bare loop; the previews under 150
// and 200 ms.

#include "files/InboxWorker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace plenk;

constexpr int fileCount = 3000;

// The temporary folder is static, so the listing folder and the preview folders share it and it
// stays until the process ends.
QString base()
{
    static QTemporaryDir dir;
    return QDir(dir.path()).canonicalPath();
}

const QString &listingFolder()
{
    // Built on the first call and reused, so both listing benchmarks read the same files; they
    // call this before their loops, which keeps the creation out of the timing.
    static const QString path = [] {
        const QString root = base() + QStringLiteral("/Downloads");
        QDir().mkpath(root);
        for (int i = 0; i < fileCount; ++i) {
            const QByteArray name = (root + QStringLiteral("/download-%1.pdf").arg(i)).toUtf8();
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            // The access time is left as it is. The modification times are scattered so that
            // creation order is not date order: file 12 gets 95,028 seconds past the base, file 13
            // gets 102,947 % 100,000 = 2,947 and is thus older. 7919 shares no factor with
            // 100,000, so no two of the 3,000 files get the same second.
            const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + (i * 7919) % 100'000, i}};
            ::futimens(fd, times);
            ::close(fd);
        }
        return root;
    }();
    return path;
}

InboxSource connect(InboxWorker &worker, const QString &folder)
{
    return worker.makeSource(InboxSourceKind::downloads, QUrl::fromLocalFile(folder), FileAccessMode::readOnly)
        .result()
        .value();
}

void bareReaddirStatx2000(benchmark::State &state)
{
    const QByteArray path = listingFolder().toUtf8();
    for (auto _ : state) {
        DIR *stream = ::opendir(path.constData());
        int examined = 0;
        while (const dirent *entry = ::readdir(stream)) {
            // Past the limit the loop goes on reading names without a statx, so the bare side
            // still walks the whole folder. The dot test also drops "." and "..".
            if (entry->d_name[0] == '.' || examined == InboxWorker::entryLimit)
                continue;
            ++examined;
            struct statx st { };
            ::statx(::dirfd(stream), entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st);
            benchmark::DoNotOptimize(st);
        }
        ::closedir(stream);
    }
}
BENCHMARK(bareReaddirStatx2000)->Unit(benchmark::kMillisecond);

void inboxListing3000(benchmark::State &state)
{
    InboxWorker worker;
    const InboxSource source = connect(worker, listingFolder());
    for (auto _ : state) {
        // Waiting for the result inside the loop makes each iteration cover one complete listing.
        const auto listing = worker.list(source).result();
        benchmark::DoNotOptimize(listing->items.size());
    }
}
BENCHMARK(inboxListing3000)->Unit(benchmark::kMillisecond);

// Red and green are ramps across the width and height, blue is the low byte of x ^ y, which gives
// the encoder fine detail instead of a flat picture. At x = 300, y = 5 blue is 297 & 0xff = 41.
QByteArray encoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xff);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    QImageWriter(&buffer, format).write(image);
    return buffer.data();
}

void preview(benchmark::State &state, const QString &name, const QByteArray &bytes)
{
    // Each picture gets a folder of its own, so the first item listed below is that picture.
    const QString folder = base() + u'/' + name + QStringLiteral("-folder");
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Closing flushes the bytes to the file before the worker lists the folder.
    file.close();
    InboxWorker worker;
    const InboxSource source = connect(worker, folder);
    const InboxItem item = worker.list(source).result()->items.value(0);
    for (auto _ : state) {
        const auto made = worker.preview(source, item).result();
        // Alternative 1 is the one counted as a picture; any other outcome ends the run, so a
        // quick failure is not timed as a preview.
        if (!made || made->value.index() != 1) {
            state.SkipWithError("no picture");
            return;
        }
    }
}

void previewJpeg6000x4000(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the picture is encoded once.
    static const QByteArray bytes = encoded(6000, 4000, "jpeg");
    preview(state, QStringLiteral("photo.jpg"), bytes);
}
BENCHMARK(previewJpeg6000x4000)->Unit(benchmark::kMillisecond);

void previewPng3000x2000(benchmark::State &state)
{
    static const QByteArray bytes = encoded(3000, 2000, "png");
    preview(state, QStringLiteral("shot.png"), bytes);
}
BENCHMARK(previewPng3000x2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
