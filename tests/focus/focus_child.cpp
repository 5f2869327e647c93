// A child process for the Focus crash tests. It is killed with SIGKILL by its parent test at
// random moments, so everything it does must leave the files in a state a restart can use.
//
//   focus_child write-alternating <session.json>
//       writes snapshots A and B in turn through compare-and-write, forever; prints "ready"
//       after the first write.

#include "FocusCrashSnapshots.h"

#include "focus/FocusRecoveryFileStorage.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

using namespace plenk;

namespace {

int writeAlternating(const QString &path)
{
    FocusRecoveryFileStorage storage(path);
    const auto initial = storage.read();
    if (!initial)
        return 2;
    std::optional<QByteArray> stored = *initial;
    const QByteArray a = focus_crash::snapshotA().encode().value();
    const QByteArray b = focus_crash::snapshotB().encode().value();
    bool announced = false;
    for (quint64 i = 0;; ++i) {
        const QByteArray &next = (i % 2 == 0) ? a : b;
        if (!storage.compareAndWrite(next, stored))
            return 3;
        stored = next;
        if (!announced) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            announced = true;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == u"write-alternating")
        return writeAlternating(args[2]);
    std::fputs("usage: focus_child write-alternating <file>\n", stderr);
    return 1;
}
