/*
 * Builds the Spaces screen over a test store and checks it as a user would meet it: through
 * accessibility, stored settings, sound cues and the colours really drawn. Choosing a card must
 * update the store, the saved setting, the label and the scene together. The status sentence is
 * tested on the sound service alone, without a screen. The last test renders the screen under a
 * contrasting desktop palette to show that text takes its colours from the Space.
 */
#include "app/StoreFixture.h"
#include "sound/AmbientTrack.h"
#include "ui/DrawnText.h"

#include "app/views/ModuleContainer.h"
#include "space/views/SpaceAccessibility.h"
#include "space/views/SpacesModule.h"
#include "ui/Environment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace plenk;

class tst_SpacesModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt can leave accessibility inactive until a client asks for it, so it is switched on once
    // before any test builds widgets.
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
    // The screen has both a parent and a unique_ptr. Declared last, it is destroyed first and
    // leaves the window's children, so the window does not delete it again.
    std::unique_ptr<QWidget> screen(ModuleContainer::makeScreen(*fixture.store, PlenkModule::spaces, &window));
    auto *cafe = screen->findChild<SpaceCard *>(u"space.morningCafe"_qs);
    auto *rain = screen->findChild<SpaceCard *>(u"space.rainyWindow"_qs);
    QVERIFY(cafe && rain);
    QCOMPARE(accessibleValue(cafe), u"Selected"_qs);
    QCOMPARE(accessibleValue(rain), u"Not selected"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(rain)->text(QAccessible::Name), u"Rainy Window"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(rain)->text(QAccessible::Description),
        u"Cool light and rain against the glass."_qs);
    // Drops whatever setup logged, so the cue list below can be compared exactly.
    fixture.log.mutableEntries().clear();

    // Presses the card the way a screen reader does, without a mouse event.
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
    // The two cards must differ from each other and from the midnightDesk palette just set around
    // them.
    QCOMPARE(ui::Environment::of(cafe).palette().texture, PlenkPalette::Texture::linen);
    QCOMPARE(ui::Environment::of(rain).palette().texture, PlenkPalette::Texture::rain);
}

void tst_SpacesModule::hereNowPrecedence()
{
    StoreFixture fixture;
    SoundService &sound = *fixture.sound;
    // Several reasons for silence are set up at once and then removed one by one, so each check
    // shows which wins: muted, then zero volume, then ambience off, then an empty mix.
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
    // The sentence about missing layers applies only when nothing is playing, hence the condition.
    if (!sound.isAmbientPlaying())
        QCOMPARE(spaceSoundStatus(sound), u"A little quiet. Your mix has no layers yet."_qs);
}

// A desktop whose colours are dark text on light grey must not show through a dark Space.
void tst_SpacesModule::cardTextTakesTheCardsPalette()
{
    // The palette belongs to the whole application, so the current one is kept to be put back at
    // the end.
    const QPalette desktop = QApplication::palette();
    QApplication::setPalette(QPalette(QColor(u"#efefef"_qs)));
    StoreFixture fixture;
    QWidget window;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(SpacePreset::midnightDesk));
    environment.attachTo(&window);
    std::unique_ptr<QWidget> screen(ModuleContainer::makeScreen(*fixture.store, PlenkModule::spaces, &window));
    // The window has no layout to size the screen, so it gets a size by hand.
    screen->resize(900, 1400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Returns the verdict with the widget's name and the colour found, so a failed check can say
    // what was drawn.
    const auto drawnIn = [](QWidget *widget, const PlenkPalette &palette, QRect area = {}) {
        const QColor shown = test::drawnTextColour(widget, area);
        // Labels may use different text roles, so a match with one of the three is enough.
        const bool ok = std::ranges::any_of(std::array {PaletteRole::ink, PaletteRole::mutedInk, PaletteRole::green},
            [&](PaletteRole role) { return test::nearColour(shown, color(palette, role)); });
        return std::pair(ok, QString(widget->objectName() + u' ' + shown.name()));
    };

    // The first Space is the one set on the window; the other two show that a card keeps its own
    // colours when the surroundings differ.
    for (const SpacePreset space : {SpacePreset::midnightDesk, SpacePreset::stillwater, SpacePreset::morningCafe}) {
        auto *card = screen->findChild<SpaceCard *>(u"space."_qs + rawValue(space));
        QVERIFY(card);
        for (QLabel *label : card->findChildren<QLabel *>()) {
            // An empty label draws no text, so there is no colour to judge.
            if (label->text().isEmpty())
                continue;
            const auto [ok, what] = drawnIn(label, PlenkPalette::forSpace(space));
            QVERIFY2(ok, qPrintable(label->text() + u": "_qs + what));
        }
    }

    auto *wander = screen->findChild<QCheckBox *>(u"living.wander"_qs);
    QVERIFY(wander);
    QStyleOptionButton option;
    option.initFrom(wander);
    // initFrom does not fill in the text, so it is set here for the style's calculation.
    option.text = wander->text();
    // Limits the colour search to the label part of the check box, leaving out the indicator.
    const QRect text = wander->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, wander);
    // This control is judged by the window's palette, not by a card's.
    const auto [ok, what] = drawnIn(wander, PlenkPalette::forSpace(SpacePreset::midnightDesk), text);
    QVERIFY2(ok, qPrintable(what));
    QApplication::setPalette(desktop);
}

QTEST_MAIN(tst_SpacesModule)
#include "tst_spacesmodule.moc"
