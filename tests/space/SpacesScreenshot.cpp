// Renders the Spaces screen in each of the four Spaces on the window background for the
// documentation: spaces-screenshot <output folder>. Run it on a real display (under Xvfb with
// QT_QPA_PLATFORM=xcb) so the fonts are the desktop's. The scene's clocks are held still so every
// run draws the same frame.

#include "platform/UserDefaults.h"
#include "sound/RecordingSoundBackend.h"
#include "sound/SoundService.h"
#include "space/LivingSpacePreferences.h"
#include "space/views/SpacesModule.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

using namespace plenk;

bool render(SpacePreset space, const QDir &folder)
{
    auto defaults = platform::UserDefaults::inMemory();
    QStringList calls;
    SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    sound.selectSpace(space, false);
    LivingSpacePreferences preferences(*defaults);

    PlenkBackground window;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(space));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new SpacesModule(sound, preferences, space, {.selectSpace = [](SpacePreset) {}, .openSounds = [] {}},
        {220, 16}, {.now = [] { return 1000.0; }}, &window);
    layout->addWidget(module);
    layout->addStretch(1);

    window.resize(960, 2400);
    window.show();
    QApplication::processEvents();
    const int bottom = module->mapTo(&window, module->childrenRect().bottomLeft()).y() + 32;
    return window.grab(QRect(0, 0, window.width(), std::min(bottom, window.height())))
        .save(folder.filePath(QStringLiteral("spaces-") + rawValue(space) + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("PLENK_RESOURCES"))
        qputenv("PLENK_RESOURCES", PLENK_RESOURCES_DIR);
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: spaces-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    bool saved = true;
    for (SpacePreset space : allSpacePresets)
        saved = render(space, folder) && saved;
    return saved ? 0 : 1;
}
