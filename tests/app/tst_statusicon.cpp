/*
 * Checks the status icon at three levels: which symbols a set of flags yields, how those symbols
 * are laid out in a strip, and what the cache draws and keeps. The symbol and layout tests call
 * plain functions with exact numbers. The pixmap tests go through StatusIconCache, where
 * appearance is set separately from the flags passed for each picture. Each test starts from its
 * own values, so their order does not matter.
 */
#include "app/StatusIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_StatusIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void symbols_data();
    void symbols();
    void widths();
    void oneSymbolIsCentredAtNaturalScale();
    void scaleFollowsTheSmallerRatio();
    void pixmapSizeAndDrawing();
    void onePixmapPerList();
};

void tst_StatusIcon::symbols_data()
{
    QTest::addColumn<bool>("mug");
    QTest::addColumn<bool>("completion");
    QTest::addColumn<bool>("decision");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("expected");
    // Every combination of the four flags: the table has "any" columns, so walk all sixteen.
    for (int bits = 0; bits < 16; ++bits) {
        // The mug is the high bit and running the low one, so 14 (binary 1110) sets mug,
        // completion and decision but not running.
        const bool mug = bits & 8, completion = bits & 4, decision = bits & 2, running = bits & 1;
        QStringList expected;
        if (mug)
            expected << u"mug.fill"_s;
        // These three share one slot: completion beats decision, which beats running. The mug has
        // its own slot, so bits 14 expects mug.fill, then checkmark.circle.fill.
        if (completion)
            expected << u"checkmark.circle.fill"_s;
        else if (decision)
            expected << u"pause.circle"_s;
        else if (running)
            expected << u"timer"_s;
        // The plain computer stands in only when nothing else is shown; a mug alone keeps it out.
        if (expected.isEmpty())
            expected << u"desktopcomputer"_s;
        QTest::addRow("m%d c%d d%d r%d", mug, completion, decision, running)
            << mug << completion << decision << running << expected;
    }
}

void tst_StatusIcon::symbols()
{
    QFETCH(bool, mug);
    QFETCH(bool, completion);
    QFETCH(bool, decision);
    QFETCH(bool, running);
    QFETCH(QStringList, expected);
    QCOMPARE(statusIconSymbols({mug, completion, decision, running}), expected);
}

void tst_StatusIcon::widths()
{
    QCOMPARE(statusIconWidth(1), 16);
    // Two 16-wide symbols with a gap of 3 make 16 + 3 + 16 = 35.
    QCOMPARE(statusIconWidth(2), 35);
    QCOMPARE(statusIconWidth(0), 0);
}

void tst_StatusIcon::oneSymbolIsCentredAtNaturalScale()
{
    const StatusStripLayout layout = layoutStatusStrip(QRectF(0, 0, 70, 18), 1);
    QCOMPARE(layout.scale, 1.0);
    // Centred both ways: (70 - 16) / 2 = 27 across and (18 - 16) / 2 = 1 down.
    QCOMPARE(layout.cells, QList<QRectF>({QRectF(27, 1, 16, 16)}));

    const StatusStripLayout two = layoutStatusStrip(QRectF(0, 0, 35, 18), 2);
    QCOMPARE(two.cells, QList<QRectF>({QRectF(0, 1, 16, 16), QRectF(19, 1, 16, 16)}));
}

void tst_StatusIcon::scaleFollowsTheSmallerRatio()
{
    // Width gives 32 / 16 = 2 and height gives 36 / 18 = 2, so the symbol doubles to 32 and keeps
    // a margin of 2 above and below.
    QCOMPARE(layoutStatusStrip(QRectF(0, 0, 32, 36), 1).scale, 2.0);
    QCOMPARE(layoutStatusStrip(QRectF(0, 0, 32, 36), 1).cells.first(), QRectF(0, 2, 32, 32));
    // Too narrow for the height: the width decides.
    QCOMPARE(layoutStatusStrip(QRectF(0, 0, 35, 100), 2).scale, 1.0);
}

void tst_StatusIcon::pixmapSizeAndDrawing()
{
    StatusIconCache cache;
    cache.setAppearance(Qt::black, 2);
    const QPixmap both = cache.pixmap(StatusIconFlags {.keepAwakeRunning = true, .focusRunning = true});
    QCOMPARE(both.deviceIndependentSize(), QSizeF(35, 18));
    QCOMPARE(both.size(), QSize(70, 36));

    // Both cells hold ink; the gap between them and the rows above and below stay clear.
    const QImage image = both.toImage();
    // Counts any pixel that is not fully transparent as ink. The bounds are device pixels with the
    // upper ends excluded, so at ratio 2 the second cell, 19 to 35, is scanned as 38 to 70.
    auto inkIn = [&image](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    QVERIFY(inkIn(0, 32, 2, 34));
    QVERIFY(inkIn(38, 70, 2, 34));
    QVERIFY(!inkIn(32, 38, 0, 36));
    QVERIFY(!inkIn(0, 70, 0, 2));
}

void tst_StatusIcon::onePixmapPerList()
{
    StatusIconCache cache;
    const QPixmap first = cache.pixmap(StatusIconFlags {.completionPending = true, .decisionPending = true});
    const QPixmap again = cache.pixmap(StatusIconFlags {.completionPending = true});
    // Completion hides decision, so both flag sets give the same symbol list and must share one
    // pixmap.
    QCOMPARE(again.cacheKey(), first.cacheKey());
    QCOMPARE(cache.size(), 1);
    for (int bits = 0; bits < 16; ++bits)
        (void)cache.pixmap(StatusIconFlags {bool(bits & 8), bool(bits & 4), bool(bits & 2), bool(bits & 1)});
    // Sixteen flag sets shrink to eight lists: four outcomes for the shared slot (check, pause,
    // timer, none), each with or without the mug.
    QCOMPARE(cache.size(), 8);

    // Another colour draws a fresh set.
    cache.setAppearance(Qt::white, 1);
    QCOMPARE(cache.size(), 0);
    QVERIFY(cache.pixmap(StatusIconFlags {.completionPending = true}).cacheKey() != first.cacheKey());
}

QTEST_MAIN(tst_StatusIcon)
#include "tst_statusicon.moc"
