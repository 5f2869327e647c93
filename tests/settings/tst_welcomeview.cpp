/*
 * Drives the welcome sheet through its own widgets, looked up by object name, over a store built
 * by StoreFixture. A Sheet first brings the store into a first run or a revisit, hands the view
 * the store's draft and callbacks, and notes how long the log is. The tests then act by clicks,
 * keys or accessibility actions and compare the view's draft, which takes choices at once, with
 * the store's settings, which take them only on completion, and with the log. The last test builds
 * its view without a Sheet, to compare the sheet's palette with the window's.
 */
#include "app/StoreFixture.h"
#include "sound/AmbientTrack.h"
#include "sound/WelcomeDraft.h"

#include "settings/views/WelcomeView.h"
#include "space/views/SpaceAccessibility.h"
#include "ui/Environment.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace plenk;

namespace {

// The sheet over a real store, built the way the main window builds it.
struct Sheet {
    // The flag picks the way in: true reopens a completed welcome, false shows it as on a first
    // run. Either call has to come before the draft is read from the store. The log length is
    // taken last, so entries made while building and showing the sheet do not count as the test's
    // own.
    explicit Sheet(bool welcomeCompleted, const QHash<QString, QCborValue> &settings = {})
        : fixture(settings, welcomeCompleted)
    {
        PlenkStore &store = *fixture.store;
        if (welcomeCompleted)
            store.revisitWelcome();
        else
            store.setWelcomeEnabled(true);
        view = std::make_unique<WelcomeView>(
            store.currentWelcomeDraft(), store.sound(), store.welcome().hasCompleted(),
            [&store](const WelcomeDraft &draft) { store.completeWelcome(draft); }, [&store] { store.cancelWelcome(); });
        view->show();
        logStart = fixture.log.entries().size();
    }

    // Gives null when no child has both this name and this type. The first-run test relies on that
    // to show that there is no cancel button.
    template<typename T = QWidget> T *find(const QString &name) const { return view->findChild<T *>(name); }
    void click(const QString &name) const
    {
        // A missing button is reported by name, but the check returns only from this helper; the
        // test that called it goes on.
        auto *button = find<QAbstractButton>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
    [[nodiscard]] QString status() const { return find<QLabel>(u"welcome.preview.status"_s)->text(); }
    // Gives the cues played after the sheet was shown. The log holds other entries too, so
    // logStart cannot index the cue list directly: the "play(" entries before it are counted and
    // that many cues dropped. With 5 early entries of which 2 start with "play(", the list begins
    // at the third cue. This needs fixture.cues() to hold one item for each "play(" entry, in log
    // order.
    [[nodiscard]] QStringList cuesSinceStart() const
    {
        QStringList all = fixture.cues();
        const QStringList before = QStringList(fixture.log.entries().mid(0, logStart));
        qsizetype earlier = 0;
        for (const QString &entry : before)
            earlier += entry.startsWith(u"play(") ? 1 : 0;
        return all.mid(earlier);
    }

    // Declared before the view so that it is destroyed after it: the view's callbacks hold a
    // reference to the store that the fixture owns.
    StoreFixture fixture;
    std::unique_ptr<WelcomeView> view;
    qsizetype logStart = 0;
};

// Presses the widget through its accessibility interface, the way an assistive tool does, and so
// covers a path that click() does not take.
void pressByAccessibility(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class tst_WelcomeView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunHasOneWayInAndCompletesOnce();
    void revisitCancelledByEscapeChangesNothing();
    void headingsAndButtonsFollowTheStep();
    void spaceButtonsAndArtworkSpeak();
    void everyStopTriggerEndsThePreview_data();
    void everyStopTriggerEndsThePreview();
    void previewButtonStartsAndStops();
    void statusRulesApplyInOrder_data();
    void statusRulesApplyInOrder();
    void controlsWorkByKeyboardAndAccessibility();
    void sheetTakesTheDraftsSpaceWhileTheWindowKeepsTheStores();
};

void tst_WelcomeView::firstRunHasOneWayInAndCompletesOnce()
{
    Sheet sheet(false);
    PlenkStore &store = *sheet.fixture.store;
    QVERIFY(store.isShowingWelcome());
    QVERIFY(!sheet.find(u"welcome.cancel"_s));
    // A first run cannot be dismissed: neither Escape nor closing the window may finish the sheet
    // or make the store stop showing it.
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    sheet.view->close();
    QVERIFY(store.isShowingWelcome());
    QVERIFY(!sheet.view->didFinish());

    sheet.click(u"welcome.space.stillwater"_s);
    QCOMPARE(sheet.view->draft().space, SpacePreset::stillwater);
    QCOMPARE(store.selectedSpace(), SpacePreset::morningCafe); // nothing real before the end
    sheet.click(u"welcome.continue"_s);
    auto *mute = sheet.find<QCheckBox>(u"welcome.ambientEnabled"_s);
    mute->click(); // ambience off in the draft
    QVERIFY(sheet.cuesSinceStart().isEmpty()); // the sheet plays no cue itself

    auto *enter = sheet.find<QAbstractButton>(u"welcome.enter"_s);
    // Two clicks and an assistive press stand for an impatient user. Only the first may complete:
    // the log must hold one markCompleted and one success cue, and the button ends up disabled.
    enter->click();
    enter->click();
    pressByAccessibility(enter);
    QCOMPARE(sheet.fixture.log.entries().count(u"welcome.markCompleted"_s), 1);
    QCOMPARE(sheet.cuesSinceStart(), QStringList {u"success"_s});
    QVERIFY(!store.isShowingWelcome());
    QVERIFY(!enter->isEnabled());
    // Completion hands the whole draft over at once: the Space picked on step 1 and the ambience
    // switched off on step 2 reach the store together, and the user lands on home.
    QCOMPARE(store.selection(), PlenkModule::home);
    QCOMPARE(store.selectedSpace(), SpacePreset::stillwater);
    QVERIFY(!store.sound().isAmbientEnabled());
    QVERIFY(!store.sound().isSuspended());
    QCOMPARE(sheet.fixture.defaults->boolValue(u"plenk.welcome.completed.v1"_s), std::optional(true));
    // The next start reads it: no sheet.
    WelcomeState next(*sheet.fixture.defaults);
    QVERIFY(next.hasCompleted());
}

void tst_WelcomeView::revisitCancelledByEscapeChangesNothing()
{
    Sheet sheet(true);
    PlenkStore &store = *sheet.fixture.store;
    SoundService &sound = store.sound();
    // Kept from before the edits, because the slider is about to move the draft to 80 and the real
    // volume must come out unchanged.
    const double volume = sound.volume();
    QVERIFY(store.isShowingWelcome());
    QVERIFY(sheet.find(u"welcome.cancel"_s));

    // Touches the Space, mute and volume, so that each of the comparisons after Escape would fail
    // if cancelling let a part of the draft through.
    sheet.click(u"welcome.space.rainyWindow"_s);
    sheet.click(u"welcome.continue"_s);
    sheet.find<QCheckBox>(u"welcome.mute"_s)->click();
    sheet.find<QAbstractSlider>(u"welcome.volume"_s)->setValue(80);
    QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
    QVERIFY(!store.isShowingWelcome());
    QVERIFY(sheet.view->didFinish());
    QCOMPARE(sheet.cuesSinceStart(), QStringList {u"panelClose"_s});
    QCOMPARE(store.selectedSpace(), SpacePreset::morningCafe);
    QVERIFY(!sound.isMuted());
    QCOMPARE(sound.volume(), volume);

    // Once: neither way out runs again.
    sheet.click(u"welcome.cancel"_s);
    // Enter is tried after cancel as well: a finished sheet must not complete late, so the log
    // still holds a single panelClose cue and no markCompleted.
    sheet.click(u"welcome.enter"_s);
    QCOMPARE(sheet.cuesSinceStart(), QStringList {u"panelClose"_s});
    QCOMPARE(sheet.fixture.log.entries().count(u"welcome.markCompleted"_s), 0);
}

void tst_WelcomeView::headingsAndButtonsFollowTheStep()
{
    Sheet sheet(false);
    WelcomeView &view = *sheet.view;
    QCOMPARE(view.size(), QSize(680, 600));
    auto *heading = sheet.find<PageHeading>(u"welcome.heading"_s);
    // Asks whether the widget is shown within the sheet, whatever the state of the window itself.
    // Both steps' widgets exist all the time and are only shown or hidden, so a lookup alone would
    // not tell the steps apart.
    const auto shows = [&](const QString &name) { return sheet.find(name)->isVisibleTo(&view); };

    QCOMPARE(heading->eyebrowLabel()->text(), u"01 / MAKE YOURSELF AT HOME"_s);
    QCOMPARE(heading->titleLabel()->text(), u"welcome to plenk."_s);
    QCOMPARE(heading->subtitleLabel()->text(), u"Choose a Space and make yourself at home."_s);
    QVERIFY(!shows(u"welcome.back"_s) && shows(u"welcome.continue"_s) && !shows(u"welcome.enter"_s));
    QVERIFY(!shows(u"welcome.volume"_s) && shows(u"welcome.space.morningCafe"_s));
    // The sheet's own focus widget is read, which does not need the window to be active. Return on
    // it must lead to step 2, so the first step can be passed without a mouse.
    QCOMPARE(view.focusWidget(), sheet.find(u"welcome.continue"_s));
    QTest::keyClick(view.focusWidget(), Qt::Key_Return);
    QCOMPARE(view.step(), 2);

    QCOMPARE(heading->eyebrowLabel()->text(), u"02 / A LITTLE ATMOSPHERE"_s);
    QCOMPARE(heading->titleLabel()->text(), u"Find your kind of quiet."_s);
    QCOMPARE(heading->subtitleLabel()->text(), u"A soft soundtrack, a few little clicks, or room for silence."_s);
    QVERIFY(shows(u"welcome.back"_s) && !shows(u"welcome.continue"_s) && shows(u"welcome.enter"_s));
    QVERIFY(shows(u"welcome.volume"_s) && !shows(u"welcome.space.morningCafe"_s));
    QVERIFY(qobject_cast<QPushButton *>(sheet.find(u"welcome.enter"_s))->isDefault());

    // The slider counts in percent and the draft in fractions, so 29 must come back as 0.29, also
    // after the step that holds the slider has been left.
    sheet.find<QAbstractSlider>(u"welcome.volume"_s)->setValue(29);
    sheet.click(u"welcome.back"_s);
    QCOMPARE(view.step(), 1);
    QCOMPARE(view.draft().volume, 0.29); // the draft keeps its values
}

void tst_WelcomeView::spaceButtonsAndArtworkSpeak()
{
    Sheet sheet(false);
    QAccessible::setActive(true);
    auto *card = sheet.find(u"welcome.artwork"_s);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(card);
    // To a screen reader the artwork is one picture with nothing inside. The name tells what it
    // is, the value which Space it shows, and the description carries the mood text.
    QCOMPARE(iface->role(), QAccessible::Graphic);
    QCOMPARE(iface->childCount(), 0);
    QCOMPARE(iface->text(QAccessible::Name), u"Morning Café artwork preview"_s);
    QCOMPARE(iface->text(QAccessible::Value), u"Morning Café"_s);
    QCOMPARE(iface->text(QAccessible::Description), u"Warm light, a little café hush, and a fresh page."_s);

    auto *rainy = sheet.find<QAbstractButton>(u"welcome.space.rainyWindow"_s);
    QCOMPARE(accessibleValue(rainy), u"Not selected"_s);
    QCOMPARE(rainy->accessibleDescription(), u"Cool light and rain against the glass."_s);
    pressByAccessibility(rainy);
    QTRY_COMPARE(accessibleValue(rainy), u"Selected"_s); // an assistive press may be animated
    QCOMPARE(accessibleValue(sheet.find(u"welcome.space.morningCafe"_s)), u"Not selected"_s);
    // Read through the interface fetched before the press, so the name has to follow the chosen
    // Space and not stay as it was at first.
    QCOMPARE(iface->text(QAccessible::Name), u"Rainy Window artwork preview"_s);
    rainy->setFocus();
    // The key goes straight to the midnightDesk button, although the focus was just put on
    // rainyWindow; the draft must follow the button that got the key.
    QTest::keyClick(sheet.find(u"welcome.space.midnightDesk"_s), Qt::Key_Space);
    QCOMPARE(sheet.view->draft().space, SpacePreset::midnightDesk);
    QAccessible::setActive(false);
}

void tst_WelcomeView::everyStopTriggerEndsThePreview_data()
{
    QTest::addColumn<std::function<void(Sheet &)>>("trigger");
    // Builds a trigger that clicks the named button. The name is captured by value because the
    // trigger runs long after this call has ended. The rows wrap each lambda in std::function
    // since the data must have exactly the column's type.
    const auto click = [](const QString &name) { return [name](Sheet &sheet) { sheet.click(name); }; };
    // A slider reports only real changes, so this row needs the volume to start at something other
    // than 50.
    QTest::newRow("volume") << std::function<void(Sheet &)>(
        [](Sheet &sheet) { sheet.find<QAbstractSlider>(u"welcome.volume"_s)->setValue(50); });
    QTest::newRow("mute") << std::function<void(Sheet &)>(click(u"welcome.mute"_s));
    QTest::newRow("ambience") << std::function<void(Sheet &)>(click(u"welcome.ambientEnabled"_s));
    QTest::newRow("back") << std::function<void(Sheet &)>(click(u"welcome.back"_s));
    QTest::newRow("preview again") << std::function<void(Sheet &)>(click(u"welcome.preview"_s));
    QTest::newRow("cancel") << std::function<void(Sheet &)>(click(u"welcome.cancel"_s));
    QTest::newRow("hidden") << std::function<void(Sheet &)>([](Sheet &sheet) { sheet.view->hide(); });
    QTest::newRow("application inactive") << std::function<void(Sheet &)>([](Sheet &) {
        // What the platform reports when another application takes the keyboard.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    });
}

void tst_WelcomeView::everyStopTriggerEndsThePreview()
{
    QFETCH(std::function<void(Sheet &)>, trigger);
    // A revisit, because the "cancel" row clicks a button that a first run does not have.
    Sheet sheet(true);
    SoundService &sound = sheet.fixture.store->sound();
    sheet.click(u"welcome.continue"_s);
    sheet.click(u"welcome.preview"_s);
    QVERIFY(sound.welcomePreviewTrack());
    // Taken after the preview has started, so that any growth of the log comes from the trigger
    // and not from starting the preview.
    const qsizetype before = sheet.fixture.log.entries().size();
    trigger(sheet);
    QVERIFY(!sound.welcomePreviewTrack());
    QVERIFY(sheet.fixture.log.entries().size() > before); // the real ambience was re-applied
}

void tst_WelcomeView::previewButtonStartsAndStops()
{
    Sheet sheet(true);
    SoundService &sound = sheet.fixture.store->sound();
    // The preview follows the draft's Space, not the store's: midnightDesk is only chosen in the
    // sheet, yet deskHum has to play.
    sheet.click(u"welcome.space.midnightDesk"_s);
    sheet.click(u"welcome.continue"_s);
    auto *preview = sheet.find<RetroButton>(u"welcome.preview"_s);
    QCOMPARE(preview->text(), u"Preview 6 seconds"_s);
    QCOMPARE(accessibleValue(preview), u"Stopped"_s);
    QCOMPARE(preview->accessibleDescription(),
        u"Briefly plays this Space at your chosen volume without saving your choices."_s);
    preview->click();
    QCOMPARE(sound.welcomePreviewTrack(), std::optional(AmbientTrack::deskHum));
    QCOMPARE(preview->text(), u"Stop preview"_s);
    QCOMPARE(accessibleValue(preview), u"Playing"_s);
    QCOMPARE(sheet.status(), u"A little of Midnight Desk. This preview stops on its own."_s);
    preview->click();
    QVERIFY(!sound.welcomePreviewTrack());
    QCOMPARE(preview->text(), u"Preview 6 seconds"_s);
    preview->click(); // a new preview after a stop
    QVERIFY(sound.welcomePreviewTrack());
    // Starting and stopping three times in all must leave no cue, since a click sound would be
    // heard over the preview.
    QVERIFY(sheet.cuesSinceStart().isEmpty());
}

void tst_WelcomeView::statusRulesApplyInOrder_data()
{
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("ambience");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("canPreview");
    // Each row leaves the later obstacles in place where it can, to pin the order. Here mute,
    // volume 0 and ambience off all apply and mute must win; in the next row volume 0 wins over
    // ambience off.
    QTest::newRow("muted wins over all") << true << 0 << false << false
                                         << u"Sounds are muted. Turn off mute to preview."_s << false;
    QTest::newRow("silent") << false << 0 << false << false << u"Raise the volume a little to preview."_s << false;
    QTest::newRow("ambience off") << false << 40 << false << false << u"Turn on Space ambience to preview."_s << false;
    // A refusal is the one problem that leaves the button enabled, as the user may simply try
    // again.
    QTest::newRow("refused") << false << 40 << true << true
                             << u"This preview couldn’t play. You can still enter Plenk and try again in Sounds."_s
                             << true;
    QTest::newRow("ready") << false << 40 << true << false << u"A brief listen, only when you press play."_s << true;
}

void tst_WelcomeView::statusRulesApplyInOrder()
{
    QFETCH(bool, muted);
    QFETCH(int, volume);
    QFETCH(bool, ambience);
    QFETCH(bool, refused);
    QFETCH(QString, status);
    QFETCH(bool, canPreview);
    Sheet sheet(true);
    sheet.click(u"welcome.continue"_s);
    if (refused) {
        // All tracks are refused, so the preview fails whichever Space the draft holds.
        sheet.fixture.backend->refusedTracks = AmbientTrackSet(allAmbientTracks.begin(), allAmbientTracks.end());
        sheet.click(u"welcome.preview"_s);
    }
    // Set after the refused attempt, so in that row the refusal message must also outlast these
    // three settings being applied.
    sheet.find<QAbstractSlider>(u"welcome.volume"_s)->setValue(volume);
    sheet.find<QCheckBox>(u"welcome.mute"_s)->setChecked(muted);
    sheet.find<QCheckBox>(u"welcome.ambientEnabled"_s)->setChecked(ambience);
    QCOMPARE(sheet.status(), status);
    QCOMPARE(sheet.find(u"welcome.preview"_s)->isEnabled(), canPreview);
    QCOMPARE(sheet.find<QLabel>(u"welcome.volume.value"_s)->text(), QString::number(volume) + u'%');
}

void tst_WelcomeView::controlsWorkByKeyboardAndAccessibility()
{
    Sheet sheet(true);
    QAccessible::setActive(true);
    sheet.click(u"welcome.continue"_s);
    auto *slider = sheet.find<QAbstractSlider>(u"welcome.volume"_s);
    QCOMPARE(slider->accessibleName(), u"Sound volume"_s);
    slider->setFocus();
    const double before = sheet.view->draft().volume;
    QTest::keyClick(slider, Qt::Key_Right);
    // Only the direction is checked, which leaves the slider's step size free to change.
    QVERIFY(sheet.view->draft().volume > before);
    QAccessibleInterface *sliderIface = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(sliderIface && sliderIface->valueInterface());
    // Assistive tools set the value directly in the slider's own unit, so 12 has to arrive in the
    // draft as 0.12.
    sliderIface->valueInterface()->setCurrentValue(12);
    QCOMPARE(sheet.view->draft().volume, 0.12);

    auto *mute = sheet.find<QCheckBox>(u"welcome.mute"_s);
    mute->setFocus();
    QTest::keyClick(mute, Qt::Key_Space);
    QVERIFY(sheet.view->draft().isMuted);
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(mute);
    // The toggle action undoes what the Space key did, so the two paths are shown to act on the
    // same draft value.
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!sheet.view->draft().isMuted);
    QVERIFY(!sheet.fixture.store->sound().isMuted()); // the real setting waits for "Enter Plenk"
    QAccessible::setActive(false);
}

void tst_WelcomeView::sheetTakesTheDraftsSpaceWhileTheWindowKeepsTheStores()
{
    // Stands for the main window's environment. The view is made a child of the host it is
    // attached to, so it could take its palette from there.
    ui::Environment window;
    window.setPalette(PlenkPalette::morningCafe());
    window.setReduceMotion(true); // the change lands at once
    QWidget host;
    window.attachTo(&host);
    StoreFixture fixture;
    // The callbacks do nothing, since this test never finishes the sheet; the fixture lends only
    // its sound and a store to compare with.
    WelcomeView view(
        WelcomeDraft {}, fixture.store->sound(), true, [](const WelcomeDraft &) {}, [] {}, &host);
    QCOMPARE(ui::Environment::of(view.findChild<QWidget *>(u"welcome.volume"_s)).palette().panel,
        PlenkPalette::morningCafe().panel);
    view.findChild<QAbstractButton *>(u"welcome.space.stillwater"_s)->click();
    QCOMPARE(view.environment().palette().panel, PlenkPalette::stillwater().panel);
    // Looked up from a control deep in the sheet, to show that the new palette reaches the
    // children and not just the view's own environment.
    QCOMPARE(ui::Environment::of(view.findChild<QWidget *>(u"welcome.volume"_s)).palette().panel,
        PlenkPalette::stillwater().panel);
    // The other direction: trying out a Space in the sheet must change neither the window around
    // it nor the store's selection.
    QCOMPARE(window.palette().panel, PlenkPalette::morningCafe().panel);
    QCOMPARE(fixture.store->selectedSpace(), SpacePreset::morningCafe);
}

QTEST_MAIN(tst_WelcomeView)
#include "tst_welcomeview.moc"
