// The child program the capture crash test kills with SIGKILL. It loads the Pocket at argv[1],
// writes capture-folder connection A to the settings at argv[3], and then forever: writes an
// image or file capture into the folder argv[2] (synced and renamed into place, as a capture
// writer would), imports it into Pocket, removes the oldest item once four are stored, and
// switches the connection between A and B. It prints "ready" once set up.
#include "collections/CaptureFolder.h"
#include "collections/PocketWorker.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QCborValue>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

QByteArray randomBytes(qsizetype words)
{
    QList<quint32> noise(words);
    QRandomGenerator::global()->fillRange(noise.data(), words);
    return QByteArray(reinterpret_cast<const char *>(noise.constData()), words * 4);
}

QByteArray randomPng()
{
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

bool writeDurably(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + u".tmp"_s;
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return written && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 64;
    PocketWorker worker(QString::fromLocal8Bit(argv[1]), std::make_shared<SystemPocketSecurityScope>(),
        std::make_shared<AtomicPocketIndexWriter>());
    const QString captures = QString::fromLocal8Bit(argv[2]);
    const auto defaults = platform::UserDefaults::open(QString::fromLocal8Bit(argv[3]));
    const CaptureFolderConnection connections[2] = {{u"A"_s, "bookmark-a", true}, {u"B"_s, "bookmark-b", false}};
    if (!worker.load() || !defaults->setValue(capture::folderDefaultsKey, QCborValue(connections[0].encode()))) {
        std::fprintf(stderr, "setup failed\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (quint64 round = 1;; ++round) {
        const bool image = round % 2 == 0;
        const CapturePacket packet {u"plenk.capture"_s, 1, platform::newUuid(),
            qint64(1700000000000 + QRandomGenerator::global()->bounded(100000)),
            image ? CaptureKind::image : CaptureKind::file, std::nullopt, image ? u"Photo.png"_s : u"Notes.txt"_s,
            image ? randomPng() : randomBytes(QRandomGenerator::global()->bounded(256, 64 * 1024))};
        if (!writeDurably(captures + u'/' + platform::uuidText(packet.id) + u".plenkcapture"_s, packet.encode())) {
            std::fprintf(stderr, "capture write failed\n");
            return 3;
        }
        const auto imported = worker.importCapture(packet);
        if (!imported || imported->second) {
            std::fprintf(stderr, "import failed\n");
            return 4;
        }
        if (worker.entries().size() >= 4 && !worker.remove(worker.entries().first().id)) {
            std::fprintf(stderr, "remove failed\n");
            return 5;
        }
        if (!defaults->setValue(capture::folderDefaultsKey, QCborValue(connections[round % 2].encode()))) {
            std::fprintf(stderr, "settings write failed\n");
            return 6;
        }
    }
}
