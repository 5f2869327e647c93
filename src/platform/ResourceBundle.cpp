/*
 * Picks the resource folder, turns resource names into paths below it, and reads PNG images. A
 * path is handed out only after a check that a regular file is there, so callers deal with a
 * missing resource as nullopt.
 */
#include "platform/ResourceBundle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

namespace plenk::platform {

ResourceBundle ResourceBundle::main()
{
    // An override is taken as given, with no check that the folder exists; a wrong one shows up
    // later as nullopt from url().
    const QString overridden = qEnvironmentVariable("PLENK_RESOURCES");
    if (!overridden.isEmpty())
        return ResourceBundle(overridden);
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates {
        appDir + u"/resources", appDir + u"/../share/plenk", appDir + u"/../resources", appDir + u"/../../resources"};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return ResourceBundle(QFileInfo(candidate).canonicalFilePath());
    }
    // With no candidate on disk the first one is returned anyway, so later look-ups give nullopt.
    return ResourceBundle(appDir + u"/resources");
}

std::optional<QString> ResourceBundle::url(const QString &name, const QString &type, const QString &subfolder) const
{
    QString path = m_root;
    if (!subfolder.isEmpty())
        path += u'/' + subfolder;
    path += u'/' + name;
    if (!type.isEmpty())
        path += u'.' + type;
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return path;
}

std::optional<QString> ResourceBundle::soundUrl(const QString &name, const QString &type) const
{
    if (auto found = url(name, type, QStringLiteral("Sounds")))
        return found;
    if (auto found = url(name, type))
        return found;
    return url(name, type, QStringLiteral("Resources/Sounds"));
}

QImage readPngResource(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace plenk::platform
