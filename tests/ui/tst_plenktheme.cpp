/*
 * Checks the stored text size preference and the fonts that follow from it. ReadingPreferences is
 * tested over an in-memory store, first for what it makes of odd stored values, then for when it
 * writes and signals. The font tests cover the roles that grow with the text size, the fixed fonts
 * that do not, and whether the requested faces are the ones actually resolved.
 */
#include "ui/PlenkTheme.h"
#include "ui/ReadingPreferences.h"

#include "platform/UserDefaults.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using plenk::PlenkTextSize;
using plenk::ReadingPreferences;
using Role = plenk::PlenkTheme::FunctionalText;
using Design = plenk::PlenkTheme::Design;

// The macro specialises a Qt template, so it must stand at global scope and before the first
// addColumn<Role>.
Q_DECLARE_METATYPE(Role)

class tst_PlenkTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedTextSize_data();
    void storedTextSize();
    void settingWritesOnlyOnChange();
    void roleFonts_data();
    void roleFonts();
    void fixedFontsNeverScale();
    void installedFacesAreUsed();
};

void tst_PlenkTheme::storedTextSize_data()
{
    // The column holds raw QCborValue items so that rows can store values of the wrong type as
    // well as wrong strings.
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<PlenkTextSize>("expected");
    QTest::newRow("comfortable") << QCborValue(u"comfortable"_s) << PlenkTextSize::comfortable;
    QTest::newRow("normal") << QCborValue(u"normal"_s) << PlenkTextSize::normal;
    QTest::newRow("capitalised") << QCborValue(u"Comfortable"_s) << PlenkTextSize::normal;
    QTest::newRow("other string") << QCborValue(u"large"_s) << PlenkTextSize::normal;
    QTest::newRow("number 1") << QCborValue(1) << PlenkTextSize::normal;
    QTest::newRow("bool") << QCborValue(true) << PlenkTextSize::normal;
    // The bytes spell a valid name, but only a string value counts, so the size stays normal.
    QTest::newRow("data") << QCborValue(QByteArray("comfortable")) << PlenkTextSize::normal;
    // An undefined value stands for a missing key; storedTextSize stores nothing for this row.
    QTest::newRow("nothing") << QCborValue() << PlenkTextSize::normal;
}

void tst_PlenkTheme::storedTextSize()
{
    QFETCH(QCborValue, stored);
    QFETCH(PlenkTextSize, expected);
    // A new store for each row keeps one row's value from reaching the next.
    auto defaults = plenk::platform::UserDefaults::inMemory();
    if (!stored.isUndefined())
        defaults->setValue(ReadingPreferences::textSizeKey, stored);
    // Declared after the store it is given, so it is destroyed first.
    ReadingPreferences reading(*defaults);
    QCOMPARE(reading.textSize(), expected);
    // Reading never writes back: a wrong type stays as it was stored.
    QCOMPARE(defaults->value(ReadingPreferences::textSizeKey), stored);
}

void tst_PlenkTheme::settingWritesOnlyOnChange()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    // A number reads as normal yet differs from what the setter would store, so an unwanted write
    // would show as a changed value.
    defaults->setValue(ReadingPreferences::textSizeKey, QCborValue(42));
    ReadingPreferences reading(*defaults);
    QSignalSpy changed(&reading, &ReadingPreferences::textSizeChanged);

    reading.setTextSize(PlenkTextSize::normal); // same as read: nothing happens
    QCOMPARE(changed.count(), 0);
    QCOMPARE(defaults->value(ReadingPreferences::textSizeKey), QCborValue(42));

    reading.setTextSize(PlenkTextSize::comfortable);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(defaults->stringValue(ReadingPreferences::textSizeKey), std::optional(u"comfortable"_s));

    // With the key gone, any write would bring it back. Setting comfortable again must not, which
    // shows that the setter compares with the size it holds and not with the store.
    defaults->remove(ReadingPreferences::textSizeKey);
    reading.setTextSize(PlenkTextSize::comfortable);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!defaults->contains(ReadingPreferences::textSizeKey));

    // Going back to normal stores the word normal; the key is not simply dropped.
    reading.setTextSize(PlenkTextSize::normal);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(defaults->stringValue(ReadingPreferences::textSizeKey), std::optional(u"normal"_s));
}

void tst_PlenkTheme::roleFonts_data()
{
    QTest::addColumn<Role>("role");
    // Pixel size at the normal text size; the comfortable size is derived from it in roleFonts and
    // has no column.
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("weight");
    QTest::addColumn<Design>("design");
    QTest::newRow("hero") << Role::hero << 32 << int(QFont::Medium) << Design::monospaced;
    QTest::newRow("title") << Role::title << 28 << int(QFont::Medium) << Design::rounded;
    QTest::newRow("cardTitle") << Role::cardTitle << 17 << int(QFont::Medium) << Design::rounded;
    QTest::newRow("body") << Role::body << 13 << int(QFont::Normal) << Design::standard;
    QTest::newRow("callout") << Role::callout << 12 << int(QFont::Normal) << Design::standard;
    QTest::newRow("caption") << Role::caption << 12 << int(QFont::Normal) << Design::standard;
    QTest::newRow("navigation") << Role::navigation << 13 << int(QFont::Medium) << Design::standard;
    QTest::newRow("button") << Role::button << 12 << int(QFont::Medium) << Design::monospaced;
    QTest::newRow("label") << Role::label << 11 << int(QFont::DemiBold) << Design::monospaced;
    QTest::newRow("status") << Role::status << 12 << int(QFont::Medium) << Design::monospaced;
}

void tst_PlenkTheme::roleFonts()
{
    QFETCH(Role, role);
    QFETCH(int, normal);
    QFETCH(int, weight);
    QFETCH(Design, design);
    const QFont base = plenk::PlenkTheme::font(role, PlenkTextSize::normal);
    const QFont comfortable = plenk::PlenkTheme::font(role, PlenkTextSize::comfortable);
    QCOMPARE(base.pixelSize(), normal);
    // The larger setting adds a fixed two pixels and does not scale: hero goes from 32 to 34,
    // label from 11 to 13.
    QCOMPARE(comfortable.pixelSize(), normal + 2);
    // QFont reports -1 as point size when the size was set in pixels.
    QCOMPARE(base.pointSizeF(), -1.0); // logical pixels, never points
    QCOMPARE(int(comfortable.weight()), weight);
    // Compares the requested family list, so it holds even where the faces are not installed.
    QCOMPARE(comfortable.families(), plenk::PlenkTheme::families(design));
}

void tst_PlenkTheme::fixedFontsNeverScale()
{
    namespace T = plenk::PlenkTheme;
    // These functions take no text size, so the figures hold under either preference.
    QCOMPARE(T::brand().pixelSize(), 44);
    QCOMPARE(T::eyebrow().pixelSize(), 10);
    QCOMPARE(T::microLabel().pixelSize(), 9);
    QCOMPARE(T::clock().pixelSize(), 64);
    QCOMPARE(int(T::clock().weight()), int(QFont::Light));
    QCOMPARE(T::compactClock().pixelSize(), 36);
    QCOMPARE(T::largeSymbol().pixelSize(), 26);
    QCOMPARE(T::symbol().pixelSize(), 20);
    // Compares addresses: both calls must return a reference to the same font object.
    QCOMPARE(&T::clock(), &T::clock()); // built once
}

void tst_PlenkTheme::installedFacesAreUsed()
{
    // The install script brings both faces; when they are present they must win over the fallback.
    const QFontInfo mono(plenk::PlenkTheme::font(Role::hero, PlenkTextSize::normal));
    // QFontInfo describes the font that was really matched, while QFont only repeats the request.
    const QFontInfo rounded(plenk::PlenkTheme::font(Role::title, PlenkTextSize::normal));
    // Both faces are needed; if either is absent the test is skipped, since a fallback family
    // would then be the right answer.
    if (!QFontDatabase::hasFamily(u"JetBrains Mono"_s) || !QFontDatabase::hasFamily(u"Quicksand"_s))
        QSKIP("the app's faces are not installed here");
    QCOMPARE(mono.family(), u"JetBrains Mono"_s);
    QVERIFY(mono.fixedPitch());
    QCOMPARE(rounded.family(), u"Quicksand"_s);
}

QTEST_MAIN(tst_PlenkTheme)
#include "tst_plenktheme.moc"
