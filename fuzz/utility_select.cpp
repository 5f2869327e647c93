// The image utility's select on any bytes: the chosen file is whatever the fuzzer gives. It must
// answer with an image description or one of its errors, never crash or decode past its limits.

#include "utilities/UtilityImageWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "utility_select";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // image plugins are found through the application
    static const QString path
        = QDir::tempPath() + QStringLiteral("/plenk-fuzz-select-%1").arg(QCoreApplication::applicationPid());
    static plenk::UtilityImageWorker worker;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const auto result = worker.select(QUrl::fromLocalFile(path)).result();
    if (!result)
        return 0;
    if (result->width < 1 || result->height < 1
        || double(result->width) * double(result->height) > plenk::UtilityImageLimits::maxPixels
        || result->byteCount != qint64(size))
        std::abort();
    const QImage preview = QImage::fromData(result->previewData, "PNG");
    if (preview.isNull() || std::max(preview.width(), preview.height()) > plenk::UtilityImageLimits::previewLongEdge)
        std::abort();
    return 0;
}
