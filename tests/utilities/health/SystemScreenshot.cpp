// Renders the System screen and Home's Your computer card on the window background for the
// documentation: system-screenshot <output folder>. Run it on a real display (under Xvfb with
// QT_QPA_PLATFORM=xcb) so the fonts and icon theme are the desktop's.

#include "utilities/health/views/SystemHealthCard.h"
#include "utilities/health/views/SystemModule.h"

#include "FakeSystemHealthProvider.h"
#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"
#include "utilities/health/SystemHealthService.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

using namespace plenk;

// Constant readings, the time included, so the figures in the pictures do not change from run to
// run. They go through makeSystemHealthSnapshot rather than filling a snapshot by hand, so title
// and detail are the ones its rules choose.
SystemHealthSnapshot sample()
{
    SystemHealthReadings readings;
    readings.storageAvailable = 212'400'000'000;
    readings.storageTotal = 494'380'000'000;
    readings.loadAverages = SystemHealthSnapshot::LoadAverages {1.42, 1.18, 0.96};
    readings.pressure = MemoryPressure::normal;
    readings.battery = BatteryStatus::reading(78, false, true);
    readings.processorCount = 8;
    // Seconds: 259200 + 14400 + 720 = 274320, which is 3 days, 4 hours and 12 minutes.
    readings.uptime = 3.0 * 86400 + 4 * 3600 + 12 * 60;
    readings.updatedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 41));
    return makeSystemHealthSnapshot(readings);
}

bool render(SpacePreset space, const QDir &folder)
{
    auto defaults = platform::UserDefaults::inMemory();
    QStringList calls;
    SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    auto provider = std::make_unique<FakeSystemHealthProvider>();
    // Set before the service takes the provider, because the service reads once while it is being
    // created and refreshes on its own are turned off below.
    provider->next = sample();
    SystemHealthService health(std::move(provider), false);

    // Declared after the services, so it is destroyed before them, together with the child widgets
    // that were given references to them.
    PlenkBackground window;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(space));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    layout->setSpacing(32);
    auto *module = new SystemModule(health, sound, &window);
    layout->addWidget(module);
    auto *card = new SystemHealthCard(health.snapshot(), {}, &window);
    card->setMaximumWidth(380);
    layout->addWidget(card);
    layout->addStretch(1);

    window.resize(860, 2400);
    window.show();
    QApplication::processEvents();
    // The window is far taller than its content. The picture ends 24 pixels below the card, which
    // leaves out the empty stretch.
    const int bottom = card->mapTo(&window, QPoint(0, card->height())).y() + 24;
    return window.grab(QRect(0, 0, window.width(), bottom))
        .save(folder.filePath(QStringLiteral("system-") + rawValue(space) + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: system-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    bool saved = render(SpacePreset::morningCafe, folder);
    // The call stands before the && so that the second picture is still drawn when the first could
    // not be saved.
    saved = render(SpacePreset::midnightDesk, folder) && saved;
    return saved ? 0 : 1;
}
