// The child program the saved-desks crash test kills with SIGKILL. Given the settings database
// at argv[1], the recovery folder at argv[2] and a mode:
//   "alternate": saves the second of two desks and deletes it again, forever;
//   "once": saves one desk over whatever is stored, then waits.
// It prints "ready" after loading and "saved" after each completed write.
#include "collections/SavedDesks.h"
#include "platform/UserDefaults.h"

#include <QThread>

#include <cstdio>

using namespace plenk;

namespace {

SavedDesk fixedDesk(const char *id, const QString &name)
{
    DeskResource link {QUuid::fromString(QLatin1StringView(id)), QStringLiteral("Site"), DeskResourceKind::link,
        QStringLiteral("https://example.com/") + name, std::nullopt, std::nullopt};
    return {QUuid::fromString(QLatin1StringView(id)), name, std::nullopt, QStringLiteral("note"), {link}, std::nullopt};
}

void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 64;
    const auto defaults = platform::UserDefaults::open(QString::fromLocal8Bit(argv[1]));
    SavedDesks desks(
        *defaults, {}, std::make_unique<UserDefaultsSavedDesksStorage>(*defaults, QString::fromLocal8Bit(argv[2])));
    const QByteArray mode(argv[3]);
    const SavedDesk first = fixedDesk("{0f5b3c4e-1a2b-4c3d-8e9f-0123456789ab}", QStringLiteral("First"));
    const SavedDesk second = fixedDesk("{1f5b3c4e-1a2b-4c3d-8e9f-0123456789ab}", QStringLiteral("Second"));
    report("ready");
    if (mode == "once") {
        if (!desks.saveDesk(first))
            return 3;
        report("saved");
        while (true)
            QThread::sleep(1);
    }
    if (!desks.saveDesk(first))
        return 3;
    while (true) {
        if (!desks.saveDesk(second) || !desks.deleteDesk(second.id))
            return 4;
        report("saved");
    }
}
