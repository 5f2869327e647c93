#include "files/FileItemOpener.h"
#include "platform/GioLibrary.h"
#include "shelf/AppBundleInspection.h"

#include <QTest>

#include <array>
#include <cstring>
#include <dlfcn.h>

using namespace plenk;

class tst_GioLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notLoadedBeforeFirstUse();
    void tableIsComplete();
};

namespace {

bool gioLoaded()
{
    void *handle = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle); // only drops the count this lookup added
    return handle != nullptr;
}

} // namespace

void tst_GioLibrary::notLoadedBeforeFirstUse()
{
    // The code that opens applications and files is linked in here as in the application, so
    // linking GIO directly again would load it at start and fail this.
    QCOMPARE(inspectAppBundle(QStringLiteral("relative.desktop")).error(), PersonalShelfError::invalidApp);
    volatile auto open = &SystemFileItemOpener::open;
    Q_UNUSED(open);
    QVERIFY(!gioLoaded());
}

void tst_GioLibrary::tableIsComplete()
{
    const platform::GioFunctions *gio = platform::gio();
    QVERIFY(gio);
    QCOMPARE(platform::gio(), gio); // loaded once
    QVERIFY(gioLoaded());
    // Every entry resolved, including one added to the table but forgotten by the loader.
    using Entry = void (*)();
    static_assert(sizeof(platform::GioFunctions) % sizeof(Entry) == 0);
    std::array<Entry, sizeof(platform::GioFunctions) / sizeof(Entry)> entries {};
    std::memcpy(entries.data(), gio, sizeof(platform::GioFunctions));
    for (std::size_t i = 0; i < entries.size(); ++i)
        QVERIFY2(entries[i], qPrintable(QStringLiteral("entry %1 is missing").arg(i)));
}

QTEST_GUILESS_MAIN(tst_GioLibrary)
#include "tst_giolibrary.moc"
