/*
 * Checks how stored text becomes a space, with Morning Café as the answer for missing or unknown
 * values, and that each space survives the trip to its raw value and back.
 */
#include "space/SpacePreset.h"

#include <QTest>

using plenk::SpacePreset;

class tst_SpacePreset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedValue_data();
    void storedValue();
    void rawValuesRoundTrip();
};

void tst_SpacePreset::storedValue_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<SpacePreset>("expected");
    QTest::newRow("nothing") << std::optional<QString>() << SpacePreset::morningCafe;
    // The result equals the default, so this row would also pass if the name were unknown.
    QTest::newRow("quietDesk") << std::optional(QStringLiteral("quietDesk")) << SpacePreset::morningCafe;
    QTest::newRow("rainyLibrary") << std::optional(QStringLiteral("rainyLibrary")) << SpacePreset::rainyWindow;
    QTest::newRow("lateNight") << std::optional(QStringLiteral("lateNight")) << SpacePreset::midnightDesk;
    QTest::newRow("stillwater") << std::optional(QStringLiteral("stillwater")) << SpacePreset::stillwater;
    // Names are matched by case, so this one counts as unknown.
    QTest::newRow("other case") << std::optional(QStringLiteral("Stillwater")) << SpacePreset::morningCafe;
    // A value that is present but empty ends like one that is absent.
    QTest::newRow("empty") << std::optional(QString()) << SpacePreset::morningCafe;
}

void tst_SpacePreset::storedValue()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(SpacePreset, expected);
    QCOMPARE(plenk::spacePresetFromStoredValue(stored), expected);
}

void tst_SpacePreset::rawValuesRoundTrip()
{
    // Going through the whole list catches a space that has a raw value but cannot be read back
    // from it.
    for (const SpacePreset space : plenk::allSpacePresets)
        QCOMPARE(plenk::spacePresetFromRawValue(plenk::rawValue(space)), std::optional(space));
    // Two spaces may share a suffix, so it cannot identify a space.
    QCOMPARE(plenk::cueFileSuffix(SpacePreset::stillwater), plenk::cueFileSuffix(SpacePreset::midnightDesk));
}

QTEST_GUILESS_MAIN(tst_SpacePreset)
#include "tst_spacepreset.moc"
