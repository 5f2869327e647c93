// Renders the App shelf screen for the documentation: shelf-screenshot <output folder>. Three
// pictures: the empty shelf, the shelf with two apps, and the same shelf while managing in a dark
// Space. Run it on a real display (under Xvfb with QT_QPA_PLATFORM=xcb) so the fonts and icon
// theme are the desktop's.

#include "shelf/views/AppShelfModule.h"
#include "shelf/views/PersonalAppShelfSection.h"

#include "shelf/ShelfEntryFolders.h"
#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "shelf/PersonalAppShelf.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

// Answers each request at once with no selection, so the screen can be built without a file panel
// ever opening.
class NoPicker final : public plenk::PersonalAppPickerPresenter {
public:
    void present(QWidget *, const plenk::PersonalAppPickerRequest &,
        std::function<void(std::optional<QStringList>)> done) override
    {
        done(std::nullopt);
    }
};

// Builds a fresh store, shelf and window for each picture, so nothing carries over between them.
// Returns false if the image could not be saved.
bool render(
    const QString &name, plenk::SpacePreset space, const QStringList &entries, bool managing, const QDir &folder)
{
    // The order of these locals matters: they are destroyed in reverse, so the window and its
    // module go before the shelf and sound service they use, and the folders go last.
    ShelfEntryFolders folders;
    auto defaults = plenk::platform::UserDefaults::open(folders.base + QStringLiteral("/defaults.sqlite3"));
    QStringList calls;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    plenk::PersonalAppShelf shelf(*defaults);
    QStringList paths;
    for (const QString &entry : entries) {
        const QByteArray exec = "/bin/true";
        // The shown name is the part after the last dot: org.example.Terminal becomes Terminal.
        // paths is still empty for the first entry, which gives it the terminal icon, and later
        // ones get the editor icon.
        paths.append(folders.write(folders.home + QLatin1Char('/') + entry + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=" + entry.section(QLatin1Char('.'), -1).toUtf8() + "\nExec=" + exec
                + "\nIcon=" + (paths.isEmpty() ? "utilities-terminal" : "accessories-text-editor") + "\n"));
    }
    // Awaited before the window exists, so the first paint already has the apps.
    if (!paths.isEmpty())
        QCoro::waitFor(shelf.add(paths));

    plenk::PlenkBackground window;
    plenk::ui::Environment environment;
    environment.setPalette(plenk::PlenkPalette::forSpace(space));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new plenk::AppShelfModule(
        shelf, sound, [](const QString &) {}, std::make_unique<NoPicker>(), &window);
    layout->addWidget(module);
    window.resize(900, 1700);
    window.show();
    if (managing)
        module->personalSection()->toggleManaging();
    // Runs at least one pass and goes on while the shelf is busy or the window hidden. After five
    // seconds it takes the picture anyway instead of hanging.
    const QDeadlineTimer deadline(5000);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    } while ((shelf.isBusy() || !window.isVisible()) && !deadline.hasExpired());
    QApplication::processEvents();
    const QWidget *games = module->findChild<QWidget *>(QStringLiteral("shelf.section.games"));
    // Crops below the last section, adding 32 to match the bottom margin: a section ending at 1200
    // gives a height of 1232. The window's own height is the upper limit.
    const int bottom = games->mapTo(&window, QPoint(0, games->height())).y() + 32;
    return window.grab(QRect(0, 0, window.width(), std::min(bottom, window.height())))
        .save(folder.filePath(QStringLiteral("shelf-") + name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Read after QApplication is built, because that removes the options it handles from argv.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const QStringList two {QStringLiteral("org.example.Terminal"), QStringLiteral("org.example.Notes")};
    // The && stops at the first picture that fails, and the exit code is then 1.
    const bool done = render(QStringLiteral("empty-morningCafe"), plenk::SpacePreset::morningCafe, {}, false, folder)
        && render(QStringLiteral("two-apps-morningCafe"), plenk::SpacePreset::morningCafe, two, false, folder)
        && render(QStringLiteral("managing-midnightDesk"), plenk::SpacePreset::midnightDesk, two, true, folder);
    return done ? 0 : 1;
}
