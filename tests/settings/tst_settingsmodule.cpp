/*
 * Exercises the Settings screen against a real store and its services, checking that each control
 * writes its value, follows changes made elsewhere and plays the expected sound cues. Screen
 * builds the module through ModuleContainer and clears the cue log, so each test sees only cues
 * from its own actions. Most checks work in both directions: a control is operated and the service
 * read, or the service is changed and the control read. Sheets and the feedback window are opened
 * from the same buttons a user would press.
 */
#include "app/StoreFixture.h"
#include "settings/feedback/FeedbackDraft.h"
#include "ui/ReadingPreferences.h"

#include "app/views/AppWindows.h"
#include "app/views/FeedbackWindow.h"
#include "app/views/ModuleContainer.h"
#include "focus/FocusPreferences.h"
#include "home/views/DashboardCustomizationView.h"
#include "settings/views/SettingsModule.h"
#include "space/LivingSpacePreferences.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/WrappingButtonRow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Owns the module and the fixture it works on. The destructor body deletes the module before the
// members go, so the widgets are gone by the time the store is destroyed.
struct Screen {
    StoreFixture fixture;
    QWidget *module = nullptr;
    // Counts openings only when no opener is passed to the constructor.
    int feedbackOpened = 0;

    // The default opener captures this, so a Screen has to stay where it was built. That is one
    // reason copying is deleted.
    explicit Screen(std::function<void()> openFeedback = {})
    {
        // The null parent leaves ownership with Screen, which deletes the module itself.
        module = ModuleContainer::makeScreen(*fixture.store, PlenkModule::settings, nullptr,
            {.openFeedbackWindow
                = openFeedback ? std::move(openFeedback) : std::function<void()>([this] { ++feedbackOpened; })});
        module->resize(700, 2000);
        module->show();
        // Comes last, so cues from building and showing the screen are not counted against a test.
        fixture.log.clear();
    }
    ~Screen() { delete module; }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    template<typename T = QWidget> [[nodiscard]] T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] PlenkStore &store() const { return *fixture.store; }
};

// Presses as an assistive tool would. The effect may arrive after this returns, so callers should
// wait for it.
void press(QWidget *widget)
{
    QAccessible::queryAccessibleInterface(widget)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
}

} // namespace

class tst_SettingsModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isTheSettingsScreen()
    {
        Screen screen;
        QVERIFY(qobject_cast<SettingsModule *>(screen.module));
        for (const QString &panel : {u"settings.readingPanel"_s, u"settings.soundPanel"_s, u"settings.focusPanel"_s,
                 u"settings.lifePanel"_s, u"settings.cornerPanel"_s, u"settings.feedbackPanel"_s})
            QVERIFY2(screen.module->findChild<QWidget *>(panel), qPrintable(panel));
        // Accepts either one widget with the exact name or at least one whose name merely begins
        // with "settings.notification", so the section may be split up under several names.
        QVERIFY(screen.module->findChild<QWidget *>(u"settings.notifications"_s)
            || !screen.module->findChildren<QWidget *>(QRegularExpression(u"^settings\\.notification"_s)).isEmpty());
    }

    void textSizeWritesOnceWithOneCue()
    {
        Screen screen;
        ReadingPreferences &reading = screen.store().reading();
        QSignalSpy changed(&reading, &ReadingPreferences::textSizeChanged);
        auto *comfortable = screen.find<QAbstractButton>(u"settings.textSize.comfortable"_s);
        comfortable->click();
        QCOMPARE(reading.textSize(), PlenkTextSize::comfortable);
        // Checks only that something was stored under the key, not its spelling.
        QCOMPARE(screen.fixture.defaults->stringValue(ReadingPreferences::textSizeKey).has_value(), true);
        QCOMPARE(screen.find(u"settings.textSize"_s)->accessibleDescription(), u"Comfortable"_s);
        comfortable->click(); // the chosen size again
        // Of the two clicks and this key press only the first click changes the size, so there is
        // one signal and one cue.
        QTest::keyClick(comfortable, Qt::Key_Space);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(screen.fixture.cues(), QStringList {u"toggle"_s});
        QVERIFY(comfortable->isChecked());

        // Toggling a size that is not chosen picks it, which gives the second signal.
        QAccessible::queryAccessibleInterface(screen.find(u"settings.textSize.normal"_s))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(reading.textSize(), PlenkTextSize::normal);
        QCOMPARE(changed.size(), 2);
    }

    void volumeShowsAndWrites()
    {
        Screen screen;
        SoundService &sound = *screen.fixture.sound;
        // 0.29 * 100 comes out just below 29 in floating point. Cutting off the fraction would
        // show 28%, so the label has to round.
        sound.setVolume(0.29);
        QCOMPARE(screen.find<QLabel>(u"settings.volume.value"_s)->text(), u"29%"_s);
        auto *slider = screen.find<QAbstractSlider>(u"settings.volume"_s);
        screen.fixture.log.clear();
        // Imitates a drag. Volume and label follow each value while the slider is held, but the
        // cue waits for the release.
        slider->setSliderDown(true);
        // Fractions of the maximum keep the test free of the slider's own scale. Half of it must
        // give exactly 0.5.
        slider->setValue(slider->maximum() / 2);
        QCOMPARE(sound.volume(), 0.5);
        QCOMPARE(screen.find<QLabel>(u"settings.volume.value"_s)->text(), u"50%"_s);
        slider->setValue(slider->maximum() / 5);
        QCOMPARE(screen.find<QLabel>(u"settings.volume.value"_s)->text(), u"20%"_s);
        QVERIFY(screen.fixture.cues().isEmpty());
        // Two values were set during the drag, yet the release plays a single cue.
        slider->setSliderDown(false);
        QCOMPARE(screen.fixture.cues(), QStringList {u"buttonPress"_s});
    }

    void soundStatus_data()
    {
        // The column type is a std::function, so each row wraps its lambda explicitly. A bare
        // lambda has a type of its own and would not match the column.
        QTest::addColumn<std::function<void(SoundService &)>>("change");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("muted") << std::function<void(SoundService &)>([](SoundService &s) { s.setMuted(true); })
                               << u"All sounds muted"_s << u"speaker.slash"_s;
        QTest::newRow("volume zero") << std::function<void(SoundService &)>([](SoundService &s) { s.setVolume(0); })
                                     << u"Volume at zero"_s << u"speaker"_s;
        QTest::newRow("ambience off") << std::function<void(SoundService &)>([](SoundService &s) {
            s.setAmbientEnabled(false);
        }) << u"Ambience off"_s << u"waveform.slash"_s;
    }
    void soundStatus()
    {
        QFETCH(std::function<void(SoundService &)>, change);
        Screen screen;
        // The change comes after the screen is built, so the status has to update itself, not just
        // start out right.
        change(*screen.fixture.sound);
        QTEST(screen.find<QLabel>(u"settings.soundStatus.title"_s)->text(), "title");
        QTEST(screen.find<SymbolView>(u"settings.soundStatus.symbol"_s)->symbol(), "symbol");
        QCOMPARE(screen.find(u"settings.soundStatus"_s)->toolTip(), explanation(screen.fixture.sound->ambientStatus()));
    }

    // Each switch by click, Space and the assistive Toggle, in step with its service both ways.
    void switches_data()
    {
        QTest::addColumn<QString>("name");
        // Each row brings its own way to read and write the service, which lets one test body
        // serve switches backed by different objects.
        QTest::addColumn<std::function<bool(Screen &)>>("value");
        QTest::addColumn<std::function<void(Screen &, bool)>>("setValue");
        using Get = std::function<bool(Screen &)>;
        using Set = std::function<void(Screen &, bool)>;
        QTest::newRow("mute") << u"settings.mute"_s << Get([](Screen &s) { return s.fixture.sound->isMuted(); })
                              << Set([](Screen &s, bool on) { s.fixture.sound->setMuted(on); });
        QTest::newRow("ambience") << u"settings.ambientEnabled"_s
                                  << Get([](Screen &s) { return s.fixture.sound->isAmbientEnabled(); })
                                  << Set([](Screen &s, bool on) { s.fixture.sound->setAmbientEnabled(on); });
        QTest::newRow("completion sound") << u"settings.completionSound"_s << Get([](Screen &s) {
            return s.store().focusPreferences().completionSoundEnabled();
        }) << Set([](Screen &s, bool on) { s.store().focusPreferences().setCompletionSoundEnabled(on); });
        QTest::newRow("scene paused") << u"settings.scenePaused"_s
                                      << Get([](Screen &s) { return s.store().livingSpace().isPaused(); })
                                      << Set([](Screen &s, bool on) { s.store().livingSpace().setPaused(on); });
        QTest::newRow("wandering") << u"settings.wandering"_s
                                   << Get([](Screen &s) { return s.store().livingSpace().wanderingEnabled(); })
                                   << Set([](Screen &s, bool on) { s.store().livingSpace().setWanderingEnabled(on); });
    }
    void switches()
    {
        QFETCH(QString, name);
        QFETCH(std::function<bool(Screen &)>, value);
        QFETCH(std::function<void(Screen &, bool)>, setValue);
        Screen screen;
        auto *box = screen.find<QAbstractButton>(name);
        // Everything below is relative to this value, so the rows may start on or off. With a
        // start of false the steps give true, false, true and then false again.
        const bool start = value(screen);
        QCOMPARE(box->isChecked(), start);
        box->click();
        QCOMPARE(value(screen), !start);
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(value(screen), start);
        QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        QCOMPARE(value(screen), !start);
        // The last step goes through the service, so the box must follow without being touched.
        setValue(screen, start);
        QCOMPARE(box->isChecked(), start);
    }

    void livingSwitchesPlayTheToggleCue()
    {
        Screen screen;
        screen.find<QAbstractButton>(u"settings.wandering"_s)->click();
        screen.find<QAbstractButton>(u"settings.scenePaused"_s)->click();
        QCOMPARE(screen.fixture.cues(), QStringList({u"toggle"_s, u"toggle"_s}));
    }

    // Opening and closing the sheet plays one cue each, in that order.
    void chooserSheetCues()
    {
        Screen screen;
        auto *module = qobject_cast<SettingsModule *>(screen.module);
        press(screen.find(u"settings.customize"_s));
        // Waits because the press acts through the event loop. Reading the sheet before it is open
        // would use a missing object.
        QTRY_VERIFY(module->isCustomizing());
        QVERIFY(qobject_cast<DashboardCustomizationView *>(module->customizationSheet())); // Home's chooser
        QCOMPARE(screen.fixture.cues(), QStringList {u"panelOpen"_s});
        // Dismissing the sheet must also end the customizing state, which is waited for before the
        // second cue is read.
        module->customizationSheet()->reject();
        QTRY_VERIFY(!module->isCustomizing());
        QCOMPARE(screen.fixture.cues(), QStringList({u"panelOpen"_s, u"panelClose"_s}));
    }

    void spacesAndWelcome()
    {
        Screen screen;
        screen.find<QAbstractButton>(u"settings.spaces"_s)->click();
        QCOMPARE(screen.store().selection(), PlenkModule::spaces);
        // Return has to activate the button as well, not only Space or a click.
        QTest::keyClick(screen.find(u"settings.welcome"_s), Qt::Key_Return);
        QVERIFY(screen.store().isShowingWelcome());
    }

    // The screen needs a way to open the window, and the windows need the store inside the screen.
    // The opener therefore captures windows by reference and may run only after it has been filled
    // in below.
    void reportABugWithTheWindowOpen()
    {
        StoreFixture *fixture = nullptr;
        std::unique_ptr<AppWindows> windows;
        Screen screen([&] { windows->feedbackWindow().present(); });
        fixture = &screen.fixture;
        windows = std::make_unique<AppWindows>(*fixture->store, [] {});
        // Locals are destroyed in reverse order, so without this guard the screen and its store
        // would go first, as windows is declared above them.
        const auto release = qScopeGuard([&] { windows.reset(); }); // the windows go before the store
        // The window is already open and holds text before the button is pressed. Reporting a bug
        // may change the kind but must keep "Hello".
        windows->feedbackWindow().present();
        QTest::keyClicks(windows->feedbackWindow().findChild<QPlainTextEdit *>(u"feedback.message"_s), u"Hello"_s);
        // Drops the cues from opening and typing, so only those of the button remain.
        fixture->log.clear();

        screen.find<QAbstractButton>(u"settings.reportBug"_s)->click();
        QCOMPARE(fixture->store->feedback().kind(), FeedbackKind::bug);
        QCOMPARE(fixture->store->feedback().message(), u"Hello"_s);
        QVERIFY(windows->feedbackWindow().isVisible());
        QVERIFY(windows->feedbackWindow().findChild<QAbstractButton *>(u"feedback.kind.bug"_s)->isChecked());
        // The button plays its cue once even though the window was open before.
        QCOMPARE(fixture->cues(), QStringList {u"panelOpen"_s});
    }

    void leaveFeedbackSetsTheKindFirst()
    {
        Screen screen;
        // Starts from the other kind, so the expected value cannot be there by chance.
        screen.store().feedback().setKind(FeedbackKind::bug);
        screen.find<QAbstractButton>(u"settings.feedback"_s)->click();
        QCOMPARE(screen.store().feedback().kind(), FeedbackKind::feedback);
        // The default opener only counts, so this checks the request without creating a window.
        QCOMPARE(screen.feedbackOpened, 1);
        QCOMPARE(screen.fixture.cues(), QStringList {u"panelOpen"_s});
    }

    // The feedback pair stands side by side while it fits and stacks when it does not.
    void buttonPairStacksWhenNarrow()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *first = new RetroButton(u"Leave feedback"_s, false);
        auto *second = new RetroButton(u"Report a bug"_s, false);
        layout->addWidget(new WrappingButtonRow({first, second}, &host));
        host.resize(600, 200);
        host.show();
        // An equal y means one row. Layout happens in later events, so the positions are polled.
        QTRY_COMPARE(second->y(), first->y());
        // Leaves room for the first button and 30 pixels more, which cannot hold the second one
        // beside it.
        host.resize(first->sizeHint().width() + 30, 300);
        QTRY_VERIFY(second->y() > first->y());
        // Once stacked, the buttons share their left edge.
        QCOMPARE(second->x(), first->x());
    }
};

QTEST_MAIN(tst_SettingsModule)
#include "tst_settingsmodule.moc"
