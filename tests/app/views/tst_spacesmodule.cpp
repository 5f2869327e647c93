#include "app/StoreFixture.h"

#include "app/views/ModuleContainer.h"
#include "space/views/SpaceAccessibility.h"
#include "space/views/SpacesModule.h"
#include "ui/Environment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QTest>

using namespace plenk;

class tst_SpacesModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }
    void choosingACard();
    void hereNowPrecedence();
    void cardTextTakesTheCardsPalette();
};

void tst_SpacesModule::choosingACard()
{
    StoreFixture fixture;
    QWidget window;
    ui::Environment environment;
    environment.attachTo(&window);
    std::unique_ptr<QWidget> screen(ModuleContainer::makeScreen(*fixture.store, PlenkModule::spaces, &window));
    auto *cafe = screen->findChild<SpaceCard *>(u"space.morningCafe"_qs);
    auto *rain = screen->findChild<SpaceCard *>(u"space.rainyWindow"_qs);
    QVERIFY(cafe && rain);
    QCOMPARE(accessibleValue(cafe), u"Selected"_qs);
    QCOMPARE(accessibleValue(rain), u"Not selected"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(rain)->text(QAccessible::Name), u"Rainy Window"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(rain)->text(QAccessible::Description),
        u"Cool light and rain against the glass."_qs);
    fixture.log.mutableEntries().clear();

    QAccessible::queryAccessibleInterface(rain)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(fixture.store->selectedSpace(), SpacePreset::rainyWindow);
    QCOMPARE(fixture.defaults->stringValue(u"plenk.space.selected"_qs), std::optional(u"rainyWindow"_qs));
    QCOMPARE(fixture.cues(), QStringList {u"buttonPress"_qs});
    QCOMPARE(accessibleValue(rain), u"Selected"_qs);
    QCOMPARE(accessibleValue(cafe), u"Not selected"_qs);
    QCOMPARE(screen->findChild<QLabel *>(u"spaces.current"_qs)->text(), u"Rainy Window"_qs);
    QCOMPARE(screen->findChild<LivingSpaceScene *>()->space(), SpacePreset::rainyWindow);

    // Choosing it again does nothing.
    fixture.log.mutableEntries().clear();
    rain->click();
    QVERIFY(fixture.cues().isEmpty());

    // Every card keeps its own palette whatever the Space.
    environment.setPalette(PlenkPalette::forSpace(SpacePreset::midnightDesk));
    QCOMPARE(ui::Environment::of(cafe).palette().texture, PlenkPalette::Texture::linen);
    QCOMPARE(ui::Environment::of(rain).palette().texture, PlenkPalette::Texture::rain);
}

void tst_SpacesModule::hereNowPrecedence()
{
    StoreFixture fixture;
    SoundService &sound = *fixture.sound;
    sound.setVolume(0);
    sound.setMuted(true);
    QCOMPARE(spaceSoundStatus(sound), u"Settled in, with all sounds muted."_qs);
    sound.setMuted(false);
    QCOMPARE(spaceSoundStatus(sound), u"Settled in, with the volume turned down."_qs);
    sound.setVolume(0.5);
    sound.setAmbientEnabled(false);
    const auto tracks = sound.currentMix().enabledTracks(); // the mix is a temporary copy
    for (AmbientTrack track : tracks)
        sound.setLayer(track, false);
    QCOMPARE(spaceSoundStatus(sound), u"A quiet Space. Ambience is off."_qs);
    sound.setAmbientEnabled(true);
    if (!sound.isAmbientPlaying())
        QCOMPARE(spaceSoundStatus(sound), u"A little quiet. Your mix has no layers yet."_qs);
}

void tst_SpacesModule::cardTextTakesTheCardsPalette()
{
    StoreFixture fixture;
    QWidget window;
    ui::Environment environment;
    environment.attachTo(&window);
    std::unique_ptr<QWidget> screen(ModuleContainer::makeScreen(*fixture.store, PlenkModule::spaces, &window));
    window.show();
    auto *night = screen->findChild<SpaceCard *>(u"space.midnightDesk"_qs);
    QVERIFY(night);
    const PlenkPalette &palette = PlenkPalette::forSpace(SpacePreset::midnightDesk);
    for (QLabel *label : night->findChildren<QLabel *>()) {
        const QColor shown = label->palette().color(QPalette::Active, QPalette::WindowText);
        QVERIFY2(shown == color(palette, PaletteRole::ink) || shown == color(palette, PaletteRole::mutedInk)
                || shown == color(palette, PaletteRole::green),
            qPrintable(label->text() + u' ' + shown.name()));
    }
}

QTEST_MAIN(tst_SpacesModule)
#include "tst_spacesmodule.moc"
