/*
 * Checks how an Environment is found from an object, when it signals changes and which values pass
 * from one environment to those derived from it. Lookup climbs the QObject parents to the nearest
 * attachment and ends at a shared default. Derived environments are created first and the source
 * is changed afterwards, so the tests show live following and not just a copy made at creation.
 * Results are read straight after each change, without running an event loop.
 */
#include "ui/AccessibilitySettings.h"
#include "ui/Environment.h"
#include "ui/ReadingPreferences.h"

#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using plenk::PlenkPalette;
using plenk::ui::Environment;

class tst_Environment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nearestAttachmentWins();
    void settersNotifyOnlyOnChange();
    void derivedFollowsInheritedValuesOnly();
    void pinnedKeepsItsPalette();
    void followsReadingAndAccessibility();
};

void tst_Environment::nearestAttachmentWins()
{
    QObject window;
    QObject column(&window);
    QObject leaf(&column);
    // Declared after its root object, so it is also destroyed before it when the test ends.
    Environment windowEnvironment;
    windowEnvironment.attachTo(&window);
    // Neither the leaf nor the column has an attachment yet, so the search climbs two levels.
    QCOMPARE(&Environment::of(&leaf), &windowEnvironment);

    Environment *columnEnvironment = windowEnvironment.derive(&column);
    columnEnvironment->attachTo(&column);
    QCOMPARE(&Environment::of(&leaf), columnEnvironment);
    // The closer attachment affects only the column and what lies below it.
    QCOMPARE(&Environment::of(&window), &windowEnvironment);

    QObject outside;
    QCOMPARE(&Environment::of(&outside), &Environment::defaultEnvironment());

    // An environment destroyed before its root leaves the lookup to the next one up.
    delete columnEnvironment;
    QCOMPARE(&Environment::of(&leaf), &windowEnvironment);
}

void tst_Environment::settersNotifyOnlyOnChange()
{
    Environment environment;
    QSignalSpy palette(&environment, &Environment::paletteChanged);
    QSignalSpy appearance(&environment, &Environment::appearanceChanged);
    QSignalSpy compact(&environment, &Environment::compactLayoutChanged);

    // These two calls expect a new environment to start with this palette and without compact
    // layout. Changing either default would make them count as changes.
    environment.setPalette(PlenkPalette::morningCafe());
    environment.setCompactLayout(false);
    QCOMPARE(palette.count(), 0);
    QCOMPARE(compact.count(), 0);

    environment.setPalette(PlenkPalette::stillwater());
    environment.setCompactLayout(true);
    environment.setTextSize(plenk::PlenkTextSize::comfortable);
    QCOMPARE(palette.count(), 1);
    QCOMPARE(compact.count(), 1);
    QCOMPARE(appearance.count(), 2); // palette and text size; layout is not appearance

    QSignalSpy viewport(&environment, &Environment::moduleScrollViewportChanged);
    environment.setModuleScrollViewport(QRect(0, 0, 10, 10));
    environment.setModuleScrollViewport(QRect(0, 0, 10, 10));
    environment.setModuleScrollViewport(std::nullopt);
    // Three calls but two signals: repeating the same rectangle is silent, while clearing it is a
    // change.
    QCOMPARE(viewport.count(), 2);
}

void tst_Environment::derivedFollowsInheritedValuesOnly()
{
    QObject owner;
    Environment window;
    Environment *column = window.derive(&owner);
    // Set on the derived environment before the source changes, to show that later updates do not
    // overwrite it and that it does not travel up to the window.
    column->setNavigationCovered(true);

    window.setPalette(PlenkPalette::rainyWindow());
    window.setTextSize(plenk::PlenkTextSize::comfortable);
    window.setReduceMotion(true);
    window.setModuleScrollViewport(QRect(1, 2, 3, 4));
    QVERIFY(column->palette() == PlenkPalette::rainyWindow());
    QCOMPARE(column->textSize(), plenk::PlenkTextSize::comfortable);
    QVERIFY(column->reduceMotion());
    QVERIFY(column->isNavigationCovered());
    QVERIFY(!window.isNavigationCovered());
    // The window's viewport is not inherited, so the column still has none.
    QCOMPARE(column->moduleScrollViewport(), std::nullopt);
}

void tst_Environment::pinnedKeepsItsPalette()
{
    QObject owner;
    Environment window;
    Environment *card = window.derivePinned(&owner, PlenkPalette::midnightDesk());
    // Starts listening after creation, so taking the pinned palette does not count. The zero below
    // then means that the window's change never reached the card's palette, not even briefly.
    QSignalSpy cardPalette(card, &Environment::paletteChanged);

    window.setPalette(PlenkPalette::rainyWindow());
    window.setTextSize(plenk::PlenkTextSize::comfortable);
    window.setReduceMotion(true);
    QVERIFY(card->palette() == PlenkPalette::midnightDesk());
    QCOMPARE(cardPalette.count(), 0);
    // Pinning covers the palette alone here: text size and reduced motion still come from the
    // window.
    QCOMPARE(card->textSize(), plenk::PlenkTextSize::comfortable);
    QVERIFY(card->reduceMotion());
}

void tst_Environment::followsReadingAndAccessibility()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    plenk::ReadingPreferences reading(*defaults);
    plenk::AccessibilitySettings accessibility;
    Environment environment;
    // Both sources are connected before anything is changed, so the values below can only arrive
    // through following.
    environment.followReading(reading);
    environment.followAccessibility(accessibility);

    reading.setTextSize(plenk::PlenkTextSize::comfortable);
    accessibility.setIncreaseContrast(true);
    accessibility.setReduceTransparency(true);
    QCOMPARE(environment.textSize(), plenk::PlenkTextSize::comfortable);
    QVERIFY(environment.increaseContrast());
    QVERIFY(environment.reduceTransparency());
    // Measured with the comfortable text size in force. A change to the label size has to be
    // repeated in this number.
    QCOMPARE(environment.font(plenk::PlenkTheme::FunctionalText::label).pixelSize(), 13);
}

QTEST_MAIN(tst_Environment)
#include "tst_environment.moc"
