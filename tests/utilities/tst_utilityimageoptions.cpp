/*
 * Checks the arithmetic and limits that turn a source size and a set of options into an output
 * size, without touching files or pixels. Each row of targetSize_data() gives a source, options
 * and either a size or an error, and targetSize() passes them to utilityTargetSize(). A separate
 * test pins the text forms of the enums and the file extensions.
 */
#include "utilities/UtilityImageOptions.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace plenk;

// QtTest moves table columns by metatype, so the struct needs one to be used with addColumn and
// QFETCH.
Q_DECLARE_METATYPE(plenk::UtilityImageOptions)
Q_DECLARE_METATYPE(plenk::UtilityImageError)

class tst_UtilityImageOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targetSize_data();
    void targetSize();
    void rawValuesMatchExactly();
};

namespace {

// The custom edge only counts in custom mode, so rows for other modes can pass 0 or leave the
// default.
UtilityImageOptions options(UtilityResizeMode mode, qint64 customEdge = 1600, bool enlarge = false,
    UtilityImageFormat format = UtilityImageFormat::png, double quality = 0.85)
{
    return {format, mode, customEdge, quality, enlarge};
}

} // namespace

void tst_UtilityImageOptions::targetSize_data()
{
    using M = UtilityResizeMode;
    using F = UtilityImageFormat;
    using E = UtilityImageError;
    QTest::addColumn<qint64>("w");
    QTest::addColumn<qint64>("h");
    QTest::addColumn<UtilityImageOptions>("opts");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<int>("error"); // -1: success

    // The long edge becomes 1024 and the other side follows: 3000 * 1024 / 4000 = 768.
    QTest::newRow("small shrinks") << 4000LL << 3000LL << options(M::small) << QSize(1024, 768) << -1;
    QTest::newRow("small keeps a smaller image") << 800LL << 600LL << options(M::small) << QSize(800, 600) << -1;
    QTest::newRow("small enlarges when allowed")
        << 800LL << 600LL << options(M::small, 0, true) << QSize(1024, 768) << -1;
    // 2000 * 1000 / 3000 is 666.67; cutting off the fraction would give 666.
    QTest::newRow("custom rounds half up") << 3000LL << 2000LL << options(M::custom, 1000) << QSize(1000, 667) << -1;
    QTest::newRow("custom tiny") << 3LL << 2LL << options(M::custom, 2) << QSize(2, 1) << -1;
    // 1 * 1920 / 10000 rounds to 0, which is no valid side, so it becomes 1.
    QTest::newRow("a zero side is raised to one") << 10000LL << 1LL << options(M::large) << QSize(1920, 1) << -1;
    QTest::newRow("original too long") << 9000LL << 4000LL << options(M::original) << QSize() << int(E::outputTooLarge);
    // The same source as above passes, so it was the output that was too long. 4000 * 1920 / 9000
    // = 853.3.
    QTest::newRow("large of a long source") << 9000LL << 4000LL << options(M::large) << QSize(1920, 853) << -1;
    // Each side is within 8192, but 8192 * 8192 is about 67 million pixels. The next row stays
    // near 16.8 million.
    QTest::newRow("enlarged past the pixel limit")
        << 100LL << 100LL << options(M::custom, 8192, true) << QSize() << int(E::outputTooLarge);
    QTest::newRow("enlarged within the pixel limit")
        << 4000LL << 1000LL << options(M::custom, 8192, true) << QSize(8192, 2048) << -1;
    QTest::newRow("custom zero") << 100LL << 100LL << options(M::custom, 0) << QSize() << int(E::invalidSize);
    QTest::newRow("custom 8193") << 100LL << 100LL << options(M::custom, 8193) << QSize() << int(E::invalidSize);
    // This is 2^32 + 1. Cut to 32 bits it would become 1, a valid edge, and slip through.
    QTest::newRow("custom huge stays 64-bit")
        << 100LL << 100LL << options(M::custom, 4'294'967'297LL) << QSize() << int(E::invalidSize);
    QTest::newRow("custom not examined elsewhere") << 100LL << 50LL << options(M::small, 0) << QSize(100, 50) << -1;
    QTest::newRow("empty source") << 0LL << 10LL << options(M::original) << QSize() << int(E::invalidImage);
    // 48 million pixels are refused as a source even though the small copy would fit easily.
    QTest::newRow("source past the pixel limit")
        << 8000LL << 6000LL << options(M::small) << QSize() << int(E::invalidImage);

    // NaN makes every ordered comparison false, so a test for "below 0 or above 1" would let it
    // pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double q : {1.01, -0.1, nan}) {
        const QByteArray name = "quality " + QByteArray::number(q);
        QTest::newRow(QByteArray(name + " jpeg").constData())
            << 10LL << 10LL << options(M::original, 0, false, F::jpeg, q) << QSize() << int(E::invalidQuality);
        // Quality is examined for jpeg only; png and tiff accept even NaN.
        QTest::newRow(QByteArray(name + " png").constData())
            << 10LL << 10LL << options(M::original, 0, false, F::png, q) << QSize(10, 10) << -1;
        QTest::newRow(QByteArray(name + " tiff").constData())
            << 10LL << 10LL << options(M::original, 0, false, F::tiff, q) << QSize(10, 10) << -1;
    }
    // Negative zero compares equal to zero, so it lies inside the range.
    QTest::newRow("quality 0") << 10LL << 10LL << options(M::original, 0, false, F::jpeg, -0.0) << QSize(10, 10) << -1;
    QTest::newRow("quality 1") << 10LL << 10LL << options(M::original, 0, false, F::jpeg, 1.0) << QSize(10, 10) << -1;
}

void tst_UtilityImageOptions::targetSize()
{
    QFETCH(qint64, w);
    QFETCH(qint64, h);
    QFETCH(UtilityImageOptions, opts);
    QFETCH(QSize, expected);
    QFETCH(int, error);
    UtilityImageInfo info;
    info.width = w;
    info.height = h;
    const auto result = utilityTargetSize(info, opts);
    // Any negative number means success, so the error enumerators must not take negative values.
    if (error < 0) {
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
    } else {
        QVERIFY(!result.has_value());
        QCOMPARE(int(result.error()), error);
    }
}

void tst_UtilityImageOptions::rawValuesMatchExactly()
{
    // Matching is case-sensitive and uses the raw value, which for jpeg differs from the "jpg"
    // extension suggested below.
    QCOMPARE(utilityImageFormat(u"jpeg"), UtilityImageFormat::jpeg);
    QCOMPARE(utilityImageFormat(u"JPEG"), std::nullopt);
    QCOMPARE(utilityImageFormat(u"jpg"), std::nullopt);
    QCOMPARE(utilityResizeMode(u"custom"), UtilityResizeMode::custom);
    QCOMPARE(utilityResizeMode(u"Custom"), std::nullopt);
    QCOMPARE(acceptedExtensions(UtilityImageFormat::tiff), QStringList({u"tif"_qs, u"tiff"_qs}));
    QCOMPARE(suggestedExtension(UtilityImageFormat::jpeg), u"jpg"_qs);
}

QTEST_GUILESS_MAIN(tst_UtilityImageOptions)
#include "tst_utilityimageoptions.moc"
