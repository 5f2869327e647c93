/*
 * Finds a module among several possible places and returns one entry function from it.
 * moduleFiles() builds the ordered list, and loadModuleEntry() takes the first file whose entry is
 * found and accepted.
 */
#include "platform/LoadableModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace plenk::platform {

namespace {

Q_LOGGING_CATEGORY(lcModules, "plenk.modules", QtWarningMsg)

} // namespace

QStringList moduleFiles(const QString &fileName)
{
    QStringList files;
    // applicationDirPath() needs an application object; without one only the build folder is
    // offered.
    if (QCoreApplication::instance()) {
        const QString folder = QCoreApplication::applicationDirPath();
        files << folder + u'/' + fileName << folder + QStringLiteral("/" PLENK_MODULES_INSTALLED "/") + fileName;
    }
    files << QStringLiteral(PLENK_MODULES_BUILT "/") + fileName;
    return files;
}

QFunctionPointer loadModuleEntry(
    const QStringList &files, const char *entry, const std::function<bool(QFunctionPointer)> &accept)
{
    for (const QString &path : files) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        const QFunctionPointer found = library.resolve(entry);
        // QLibrary's destructor does not unload, so the returned pointer outlives `library`.
        // `accept` runs while the module is loaded and may call the entry.
        if (found && (!accept || accept(found)))
            return found; // never unloaded
        qCWarning(lcModules, "%s: %s", qUtf8Printable(path),
            found ? "not a module of this version" : qUtf8Printable(library.errorString()));
        library.unload();
    }
    return nullptr;
}

} // namespace plenk::platform
