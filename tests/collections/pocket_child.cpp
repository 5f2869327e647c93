// The child program the Pocket crash test kills with SIGKILL: it loads the Pocket at argv[1] and
// then adds copies while fewer than four items are stored and removes the oldest otherwise,
// forever. After loading it prints "ready", and after each completed change the ids in order.
#include "collections/PocketWorker.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

using namespace plenk;

namespace {

void printState(const QList<PocketItem> &items)
{
    QStringList ids;
    for (const PocketItem &item : items)
        ids.append(item.id.toString(QUuid::WithoutBraces));
    std::printf("%s\n", ids.join(u' ').toLatin1().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 64;
    PocketWorker worker(QString::fromLocal8Bit(argv[1]), std::make_shared<SystemPocketSecurityScope>(),
        std::make_shared<AtomicPocketIndexWriter>());
    if (!worker.load()) {
        std::fprintf(stderr, "load failed\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QRandomGenerator *random = QRandomGenerator::global();
    while (true) {
        if (worker.entries().size() < 4) {
            // Whole words of random bits, 64 KiB to 1 MiB.
            const qsizetype words = random->bounded(16 * 1024, 256 * 1024 + 1);
            QList<quint32> noise(words);
            random->fillRange(noise.data(), words);
            const QByteArray bytes(reinterpret_cast<const char *>(noise.constData()), words * 4);
            if (!worker.addData(bytes, PocketKind::file, QStringLiteral("Copy"), QStringLiteral("bin"))) {
                std::fprintf(stderr, "add failed\n");
                return 3;
            }
        } else if (!worker.remove(worker.entries().first().id)) {
            std::fprintf(stderr, "remove failed\n");
            return 4;
        }
        printState(worker.entries());
    }
}
