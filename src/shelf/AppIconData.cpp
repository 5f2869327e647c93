#include "shelf/AppBundleInspection.h"

#include "platform/LocalFiles.h"
#include "ui/SymbolImages.h"

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>

#include <climits>
#include <cstdlib>

namespace plenk {

namespace {

constexpr int iconSize = 64;
// An icon file larger than this is not an icon worth drawing.
constexpr qint64 iconFileLimit = 4 * 1024 * 1024;

QImage iconImage(const QString &iconName)
{
    if (iconName.startsWith(u'/')) {
        // Read through the bounded reader: an Icon key may name anything, a FIFO included.
        char resolved[PATH_MAX];
        if (!::realpath(QFile::encodeName(iconName).constData(), resolved))
            return {};
        const auto bytes
            = platform::readBoundedFile(QFile::decodeName(resolved), iconFileLimit, {.allowHardLinks = true});
        QImage image;
        if (!bytes || !image.loadFromData(*bytes))
            return {};
        return image.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    ensureIconTheme();
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull())
        return {};
    return icon.pixmap(iconSize, iconSize).toImage();
}

} // namespace

QByteArray appIconData(const QString &iconName)
{
    if (iconName.isEmpty())
        return {};
    const QImage image = iconImage(iconName);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace plenk
