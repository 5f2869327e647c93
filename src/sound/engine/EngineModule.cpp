/*
 * Searches a short list of places for a shared library; a file that lacks the entry or is refused
 * by the caller's check only moves the search on.
 */
#include "sound/engine/EngineModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace plenk {

QFunctionPointer loadEngineModule(const QString &fileName, const QString &builtPath, const char *entry,
    const std::function<bool(QFunctionPointer)> &accept)
{
    QStringList candidates;
    // The executable's folder is known only once an application object exists; before that, only
    // builtPath is tried.
    if (QCoreApplication::instance()) {
        const QString folder = QCoreApplication::applicationDirPath();
        candidates << folder + u'/' + fileName
                   << folder + QStringLiteral("/" PLENK_ENGINE_MODULES_INSTALLED "/") + fileName;
    }
    candidates << builtPath;
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        const QFunctionPointer found = library.resolve(entry);
        // Tested in this order, so accept never receives a null pointer.
        if (found && accept(found))
            return found; // never unloaded
        library.unload();
    }
    return nullptr;
}

} // namespace plenk
