/*
 * Drives UtilityImageController through selecting, exporting, editing options and resetting, and
 * checks what it then shows: busy state, selection, last export and error text. Select and export
 * finish in the background, so the tests wait with QTRY_VERIFY, which keeps the event loop
 * turning, before reading a result. Each test builds its own controller, but they share one
 * temporary folder. An export refuses a destination that exists, so output names must differ
 * between tests.
 */
#include "utilities/UtilityImageController.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;

class tst_UtilityImageController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void suggestedName_data();
    void suggestedName();
    void exportWithoutSelection();
    void busyRefusesOverlappingWork();
    void optionChangesClearTheResult();
    void exportWhoseOptionsChangedStaysHidden();
    void failedSelectShowsTheMessage();

private:
    // The default size matters: optionChangesClearTheResult() expects a copy 30 pixels wide.
    QString writeImage(const QString &name, QSize size = {30, 20});
    QTemporaryDir m_dir;
};

QString tst_UtilityImageController::writeImage(const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(name);
    QImageWriter(path, "png").write(image);
    return path;
}

void tst_UtilityImageController::suggestedName_data()
{
    QTest::addColumn<QString>("file");
    // The enum travels as an int and is cast back in suggestedName().
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colon, jpeg") << u"Trip:1.heic"_qs << int(UtilityImageFormat::jpeg) << u"Trip-1-plenk.jpg"_qs;
    QTest::newRow("tab") << u"a\tb.png"_qs << int(UtilityImageFormat::tiff) << u"a-b-plenk.tiff"_qs;
    // The stem is cut to 160 characters before the suffix is added, so the whole name has 160 + 6
    // + 4 = 170.
    QTest::newRow("200 characters") << QString(200, u'x') + u".png" << int(UtilityImageFormat::png)
                                    << QString(160, u'x') + u"-plenk.png";
    QTest::newRow("only the last extension goes")
        << u"a.b.png"_qs << int(UtilityImageFormat::png) << u"a.b-plenk.png"_qs;
    // U+200B is invisible, yet it is replaced by a dash just as the tab is.
    QTest::newRow("format scalar") << u"a\u200Bb.png"_qs << int(UtilityImageFormat::png) << u"a-b-plenk.png"_qs;
    // A leading dot does not start an extension, so the whole of ".png" counts as the stem.
    QTest::newRow("hidden name keeps its dot") << u".png"_qs << int(UtilityImageFormat::png) << u".png-plenk.png"_qs;
    QTest::newRow("no selection") << QString() << int(UtilityImageFormat::png) << u"image-plenk.png"_qs;
}

void tst_UtilityImageController::suggestedName()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(QString, expected);
    // An empty file column stands for no selection. The other rows only need a path; no file is
    // created for them.
    const auto source = file.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(u"/photos/"_qs + file));
    QCOMPARE(utilitySuggestedFileName(source, UtilityImageFormat(format)), expected);
}

void tst_UtilityImageController::exportWithoutSelection()
{
    UtilityImageController controller;
    // The spy has to be connected before the call, or a short switch to busy and back would go
    // unnoticed.
    QSignalSpy busy(&controller, &UtilityImageController::isBusyChanged);
    controller.exportCopy(QUrl::fromLocalFile(m_dir.filePath(u"x.png"_qs)));
    QCOMPARE(controller.error(), u"Choose an image first."_qs);
    QCOMPARE(busy.count(), 0);
    QVERIFY(!QFile::exists(m_dir.filePath(u"x.png"_qs)));
}

void tst_UtilityImageController::busyRefusesOverlappingWork()
{
    UtilityImageController controller;
    const QString first = writeImage(u"first.png"_qs);
    const QString second = writeImage(u"second.png"_qs);
    // Busy is already set when select() returns. The next three calls come before the event loop
    // runs again, and the test relies on the first select still being under way.
    QFuture<void> done = controller.select(QUrl::fromLocalFile(first));
    QVERIFY(controller.isBusy());
    controller.select(QUrl::fromLocalFile(second)); // ignored
    controller.reset(); // ignored
    controller.exportCopy(QUrl::fromLocalFile(m_dir.filePath(u"out.png"_qs))); // ignored
    QTRY_VERIFY(done.isFinished());
    QVERIFY(!controller.isBusy());
    QCOMPARE(controller.selected()->name, u"first.png"_qs);
    QVERIFY(!controller.error());
    QVERIFY(!QFile::exists(m_dir.filePath(u"out.png"_qs)));

    // The same call works once the controller is idle, which shows that the earlier reset was
    // dropped for being busy.
    controller.reset();
    QVERIFY(!controller.selected());
}

void tst_UtilityImageController::optionChangesClearTheResult()
{
    UtilityImageController controller;
    controller.select(QUrl::fromLocalFile(writeImage(u"pic.png"_qs)));
    // Without this wait the export would be ignored as overlapping work.
    QTRY_VERIFY(!controller.isBusy());
    controller.exportCopy(QUrl::fromLocalFile(m_dir.filePath(u"copy.png"_qs)));
    QTRY_VERIFY(!controller.isBusy());
    QVERIFY(controller.lastExport().has_value());
    QCOMPARE(controller.lastExport()->width, 30);

    QSignalSpy options(&controller, &UtilityImageController::optionsChanged);
    controller.setOptions(controller.options()); // equal: nothing happens
    QCOMPARE(options.count(), 0);
    // editOptions() signals even when the values end up the same, unlike setOptions(). The result
    // is kept because it still matches the options.
    controller.editOptions([](UtilityImageOptions &o) { o.allowEnlarging = false; }); // heard, but equal
    QCOMPARE(options.count(), 1);
    QVERIFY(controller.lastExport().has_value());

    // The same destination again: refused, and the message shows until an option changes.
    controller.exportCopy(QUrl::fromLocalFile(m_dir.filePath(u"copy.png"_qs)));
    QTRY_VERIFY(!controller.isBusy());
    QCOMPARE(controller.error(), message(UtilityImageError::existingDestination));
    // The failed export also drops the result of the earlier successful one.
    QVERIFY(!controller.lastExport());
    controller.editOptions([](UtilityImageOptions &o) { o.format = UtilityImageFormat::tiff; });
    QVERIFY(!controller.error());

    // Options that cannot give a copy stop the export before it starts.
    controller.editOptions([](UtilityImageOptions &o) {
        o.resizeMode = UtilityResizeMode::custom;
        o.customLongEdge = 0;
    });
    QCOMPARE(controller.validate(), message(UtilityImageError::invalidSize));
    QCOMPARE(controller.plannedSize(), std::nullopt);
    // The format is still tiff from the edit above, so the name fits and only the size can be
    // refused.
    controller.exportCopy(QUrl::fromLocalFile(m_dir.filePath(u"other.tiff"_qs)));
    // Checked at once, without waiting: the refusal happens inside the call.
    QVERIFY(!controller.isBusy());
    QCOMPARE(controller.error(), message(UtilityImageError::invalidSize));
}

void tst_UtilityImageController::exportWhoseOptionsChangedStaysHidden()
{
    UtilityImageController controller;
    controller.select(QUrl::fromLocalFile(writeImage(u"pic.png"_qs)));
    QTRY_VERIFY(!controller.isBusy());
    const QString out = m_dir.filePath(u"meanwhile.png"_qs);
    QFuture<void> done = controller.exportCopy(QUrl::fromLocalFile(out));
    // Must come before the event loop runs, while the export is pending. The value has to differ
    // from the default, since an equal edit would leave the result visible.
    controller.editOptions([](UtilityImageOptions &o) { o.allowEnlarging = true; });
    QTRY_VERIFY(done.isFinished());
    QVERIFY(QFile::exists(out));
    // The file is complete, but it was made with options that no longer apply, so it is neither
    // shown as the result nor reported as an error.
    QVERIFY(!controller.lastExport());
    QVERIFY(!controller.error());
}

void tst_UtilityImageController::failedSelectShowsTheMessage()
{
    UtilityImageController controller;
    controller.select(QUrl::fromLocalFile(writeImage(u"good.png"_qs)));
    QTRY_VERIFY(!controller.isBusy());
    controller.select(QUrl::fromLocalFile(m_dir.filePath(u"absent.png"_qs)));
    QTRY_VERIFY(!controller.isBusy());
    QCOMPARE(controller.error(), message(UtilityImageError::invalidSelection));
    // The earlier selection outlives the failure, so the error and a usable selection stand side
    // by side.
    QCOMPARE(controller.selected()->name, u"good.png"_qs);
}

// Provides a QCoreApplication without a window system; its event loop is what the waits above
// depend on.
QTEST_GUILESS_MAIN(tst_UtilityImageController)
#include "tst_utilityimagecontroller.moc"
