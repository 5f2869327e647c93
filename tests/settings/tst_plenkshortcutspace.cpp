/*
 * Compares the Spaces offered to shortcuts with the app's own Spaces, entry by entry. The first
 * test checks raw values, order, titles and the way back from a raw value, and the second checks
 * that near misses give no Space.
 */
#include "settings/PlenkShortcutSpace.h"

#include "space/SpacePreset.h"

#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_PlenkShortcutSpace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table()
    {
        QCOMPARE(plenkShortcutSpaceTypeName(), u"Plenk Space"_s);
        const QStringList titles {u"Morning Café"_s, u"Rainy Window"_s, u"Midnight Desk"_s, u"Stillwater"_s};
        // Must come before the loop. A failed QCOMPARE leaves the function, so the shared index
        // cannot run past the shorter list.
        QCOMPARE(allPlenkShortcutSpaces.size(), allSpacePresets.size());
        for (std::size_t i = 0; i < allPlenkShortcutSpaces.size(); ++i) {
            const PlenkShortcutSpace space = allPlenkShortcutSpaces[i];
            // Same raw values, in the same order, as the Spaces themselves.
            QCOMPARE(rawValue(space), rawValue(allSpacePresets[i]));
            // The titles are listed by position, so a new Space needs its title at the same place
            // here.
            QCOMPARE(displayTitle(space), titles.at(static_cast<qsizetype>(i)));
            QCOMPARE(plenkShortcutSpace(rawValue(space)), std::optional(space));
        }
    }

    void onlyExactRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a title") << u"Stillwater"_s;
        QTest::newRow("other letter case") << u"morningcafe"_s;
        // Earlier names are not translated to a current Space at this level.
        QTest::newRow("older name") << u"quietDesk"_s;
        QTest::newRow("older name 2") << u"rainyLibrary"_s;
        QTest::newRow("older name 3") << u"lateNight"_s;
        QTest::newRow("padded") << u" stillwater"_s;
        QTest::newRow("empty") << QString();
    }
    void onlyExactRawValues()
    {
        QFETCH(QString, text);
        QCOMPARE(plenkShortcutSpace(text), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_PlenkShortcutSpace)
#include "tst_plenkshortcutspace.moc"
