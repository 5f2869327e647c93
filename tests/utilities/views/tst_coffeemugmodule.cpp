/*
 * Drives the coffee mug screen through its own widgets, found by object name, and compares what
 * they show with the session's phase and the logged sound cues. Apart from the drawing test, each
 * test builds a fresh Rig, so no state passes between them. Time moves only when a test writes the
 * rig's clock; a tick() or showing the module then brings the screen up to date. Cues arrive in
 * one list, whether the screen or the session asked for them, so their number and order can be
 * checked.
 */
#include "utilities/views/CoffeeMugModule.h"

#include "utilities/views/CoffeeMugView.h"

#include "sound/RecordingSoundBackend.h"
#include "utilities/FakeKeepAwakeProvider.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "utilities/KeepAwakeSession.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using plenk::CoffeeMugModule;
using plenk::KeepAwakeDuration;
using plenk::KeepAwakePhase;
using plenk::KeepAwakeSession;
using plenk::KeepAwakeSound;

namespace {

// The screen over a real session with a fake hold and a hand-set clock, and a real sound service
// whose backend logs the cues. Cues of the session's own sounds go through the same service.
struct Rig {
    // The order of the members matters: they are destroyed from the last up, so the module goes
    // before the session and the sound service it refers to, and the service before the list its
    // backend writes to.
    std::unique_ptr<plenk::platform::UserDefaults> defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    std::unique_ptr<plenk::SoundService> sound;
    // Points into the fake that the session owns, so it is good only as long as the session lives.
    plenk::test::FakeKeepAwakeProvider *provider = nullptr;
    // The session reads this through a lambda that holds the rig's address, so a test moves time
    // by assigning here and a Rig must stay where it was built.
    std::optional<double> now = 500.0;
    std::unique_ptr<KeepAwakeSession> session;
    int backRequests = 0;
    std::unique_ptr<CoffeeMugModule> module;

    Rig()
    {
        sound = std::make_unique<plenk::SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
        auto fake = std::make_unique<plenk::test::FakeKeepAwakeProvider>();
        // Taken before the move below, which leaves the unique_ptr empty.
        provider = fake.get();
        session = std::make_unique<KeepAwakeSession>(
            KeepAwakeDuration::thirtyMinutes, std::move(fake), [this] { return now; },
            [this](KeepAwakeSound keepAwakeSound) {
                // The complete sound becomes the success cue and every other session sound the
                // button press, which is why a start and a stop both appear as play(buttonPress).
                sound->playInteractionCue(keepAwakeSound == KeepAwakeSound::complete
                        ? plenk::InteractionSound::success
                        : plenk::InteractionSound::buttonPress);
            });
        module = std::make_unique<CoffeeMugModule>(*session, *sound, [this] { ++backRequests; });
        module->resize(800, 900);
        // Drops whatever was logged while the parts were built, so a test counts only its own
        // cues.
        calls.clear();
    }
    // Ends the whole program when the name or type does not match, so callers can use the result
    // without a null check.
    template<typename T> T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    // Asks whether the widget would be visible if the module were, so the tests can check
    // visibility without opening a window.
    [[nodiscard]] bool shows(const QString &name) const { return find<QWidget>(name)->isVisibleTo(module.get()); }
    [[nodiscard]] bool enabled(const QString &name) const { return find<QWidget>(name)->isEnabled(); }
    [[nodiscard]] QString panelTitle() const { return text(u"retroPanel.title"_qs); }
    // Keeps only the entries that contain "play(", leaving out other calls the backend may log.
    [[nodiscard]] QStringList cues() const { return calls.filter(u"play("_qs); }
};

const QString buttonPress = u"play(buttonPress)"_qs;

// Presses a button the way a screen reader does, through its accessible action rather than a mouse
// or key event. A failed check marks the test as failed but returns only from this helper.
void press(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class tst_CoffeeMugModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshScreen();
    void choosingADuration();
    void startingThenRunningThenStopped();
    void keyboardAndAssistiveTools();
    void earlyEndShowsTheSentence();
    void trayNoteFollowsTheEnvironment();
    void showingTicksAndBackGoesToTheShelf();
    void mugIsDrawnCentredAtItsHeight();
};

void tst_CoffeeMugModule::freshScreen()
{
    Rig rig;
    QCOMPARE(rig.panelTitle(), u"Your little coffee break"_qs);
    QCOMPARE(rig.text(u"coffee.clock"_qs), u"30:00"_qs);
    QCOMPARE(rig.text(u"coffee.status"_qs), u"Ready for a refill."_qs);
    QCOMPARE(rig.find<QComboBox>(u"coffee.duration"_qs)->currentText(), u"30 minutes"_qs);
    QVERIFY(!rig.shows(u"coffee.progress"_qs));
    QVERIFY(!rig.shows(u"coffee.error"_qs));
    QVERIFY(!rig.shows(u"coffee.trayNote"_qs));
    QVERIFY(rig.enabled(u"coffee.start"_qs));
    QVERIFY(!rig.enabled(u"coffee.stop"_qs));
    QVERIFY(!rig.find<plenk::CoffeeMugView>(u"coffee.mug"_qs)->isWarm());
    QCOMPARE(rig.find<QWidget>(u"coffee.mug"_qs)->accessibleName(), u"A Plenk coffee mug, ready for a refill"_qs);
    QCOMPARE(rig.find<QWidget>(u"coffee.stop"_qs)->accessibleName(), u"Stop keeping this computer awake"_qs);
}

void tst_CoffeeMugModule::choosingADuration()
{
    Rig rig;
    auto *picker = rig.find<QComboBox>(u"coffee.duration"_qs);
    // Starts from the second option so that End has somewhere to go. Setting the index plays
    // nothing: the single cue counted below belongs to the key.
    picker->setCurrentIndex(1);
    QTest::keyClick(picker, Qt::Key_End); // the last option: 2 hours
    QCOMPARE(rig.session->selectedDuration(), KeepAwakeDuration::twoHours);
    QCOMPARE(rig.text(u"coffee.clock"_qs), u"120:00"_qs);
    QCOMPARE(rig.cues(), QStringList {buttonPress});

    // Choosing the same option again changes nothing but still plays the cue.
    Q_EMIT picker->activated(3);
    QCOMPARE(rig.session->selectedDuration(), KeepAwakeDuration::twoHours);
    QCOMPARE(rig.cues(), (QStringList {buttonPress, buttonPress}));

    // A session changed elsewhere shows in the picker.
    rig.session->setSelectedDuration(KeepAwakeDuration::oneHour);
    // The picker follows the session without taking it for a user's choice, so the count of cues
    // stays at two.
    QCOMPARE(picker->currentText(), u"1 hour"_qs);
    QCOMPARE(rig.cues().size(), 2);
}

void tst_CoffeeMugModule::startingThenRunningThenStopped()
{
    Rig rig;
    // Holds back the provider's answer, so the test can look at the screen between the click and
    // the running phase. Without it a start goes straight to running, as in the tests below.
    rig.provider->answerLater = true;
    rig.find<QPushButton>(u"coffee.start"_qs)->click();
    QCOMPARE(rig.text(u"coffee.status"_qs), u"Starting…"_qs);
    QVERIFY(!rig.enabled(u"coffee.start"_qs));
    QVERIFY(!rig.enabled(u"coffee.stop"_qs));
    QVERIFY(!rig.enabled(u"coffee.duration"_qs));
    // The click itself is silent; the cue comes once the provider has answered, and exactly one is
    // logged after that.
    QVERIFY(rig.cues().isEmpty());

    rig.provider->answer();
    QCOMPARE(rig.panelTitle(), u"Coffee is on"_qs);
    QCOMPARE(rig.text(u"coffee.status"_qs), u"Keeping your computer awake."_qs);
    QVERIFY(rig.shows(u"coffee.progress"_qs));
    QCOMPARE(rig.find<QWidget>(u"coffee.progress"_qs)->accessibleDescription(), u"100 percent"_qs);
    QVERIFY(rig.find<plenk::CoffeeMugView>(u"coffee.mug"_qs)->isWarm());
    QVERIFY(!rig.enabled(u"coffee.start"_qs));
    QVERIFY(rig.enabled(u"coffee.stop"_qs));
    QVERIFY(!rig.enabled(u"coffee.duration"_qs));
    QCOMPARE(rig.cues(), QStringList {buttonPress});

    // 495 of the 1800 seconds are gone, which leaves 1305, and 1305 / 1800 is 0.725.
    rig.now = 500.0 + 1800 * 0.275; // 72.5 percent left: halves round up
    rig.session->tick();
    QCOMPARE(rig.find<QWidget>(u"coffee.progress"_qs)->accessibleDescription(), u"73 percent"_qs);

    rig.find<QPushButton>(u"coffee.stop"_qs)->click();
    QCOMPARE(rig.session->phase(), KeepAwakePhase::stopped);
    QCOMPARE(rig.text(u"coffee.status"_qs), u"Coffee put down."_qs);
    // A stopped session shows zero, neither the 21:45 that was left nor the 30:00 that is still
    // chosen.
    QCOMPARE(rig.text(u"coffee.clock"_qs), u"00:00"_qs);
    QVERIFY(!rig.shows(u"coffee.progress"_qs));
    QCOMPARE(rig.cues(), (QStringList {buttonPress, buttonPress}));
}

void tst_CoffeeMugModule::keyboardAndAssistiveTools()
{
    Rig rig;
    QTest::keyClick(rig.find<QPushButton>(u"coffee.start"_qs), Qt::Key_Space);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running);
    // An assistive tool's press animates a click, which lands a moment later.
    press(rig.find<QPushButton>(u"coffee.stop"_qs));
    // Needs the retrying comparison, which keeps the event loop running until the delayed click
    // arrives; a plain one would still see the running phase.
    QTRY_COMPARE(rig.session->phase(), KeepAwakePhase::stopped);
    press(rig.find<QPushButton>(u"coffee.start"_qs));
    QTRY_COMPARE(rig.session->phase(), KeepAwakePhase::running);
    // One entry for each of the two starts; the stop in between adds none.
    QCOMPARE(rig.provider->startedWith.size(), 2);
}

void tst_CoffeeMugModule::earlyEndShowsTheSentence()
{
    Rig rig;
    rig.find<QPushButton>(u"coffee.start"_qs)->click();
    // The hold vanishes with only 100 of 1800 seconds used by the tick below, so this cannot pass
    // for a session that ran its full time.
    rig.provider->active = false;
    rig.now = 600.0;
    rig.session->tick();
    QVERIFY(rig.shows(u"coffee.error"_qs));
    const QString sentence = u"The system ended the coffee mug early. Your normal sleep settings apply again."_qs;
    QCOMPARE(rig.find<QWidget>(u"coffee.error"_qs)->accessibleName(), sentence);
    QCOMPARE(rig.text(u"coffee.errorText"_qs), sentence);
    QCOMPARE(rig.text(u"coffee.status"_qs), u"Coffee put down."_qs);
    QVERIFY(rig.enabled(u"coffee.start"_qs));
    QCOMPARE(rig.cues(), QStringList {buttonPress}); // the start's only
}

void tst_CoffeeMugModule::trayNoteFollowsTheEnvironment()
{
    Rig rig;
    QWidget window;
    plenk::ui::Environment environment;
    environment.setKeepsRunningWhenClosed(true);
    environment.attachTo(&window);
    // Moving the module under the window is what brings it into the environment's reach; the note
    // must then follow each later change without a rebuild.
    rig.module->setParent(&window);
    QVERIFY(rig.shows(u"coffee.trayNote"_qs));
    environment.setKeepsRunningWhenClosed(false);
    QVERIFY(!rig.shows(u"coffee.trayNote"_qs));
    environment.setKeepsRunningWhenClosed(true);
    QVERIFY(rig.shows(u"coffee.trayNote"_qs));
    // Takes the module back before the window goes. The window is destroyed before the rig and
    // would delete its child, which the rig's unique_ptr would then delete again.
    rig.module->setParent(nullptr);
}

void tst_CoffeeMugModule::showingTicksAndBackGoesToTheShelf()
{
    Rig rig;
    rig.find<QPushButton>(u"coffee.start"_qs)->click();
    // No tick() here: showing the module has to refresh the clock by itself. 1800 - 61 is 1739
    // seconds, or 28:59.
    rig.now = 500.0 + 61;
    rig.module->show();
    QCOMPARE(rig.text(u"coffee.clock"_qs), u"28:59"_qs);

    rig.find<QPushButton>(u"coffee.back"_qs)->click();
    QCOMPARE(rig.backRequests, 1);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running); // leaving stops nothing
}

void tst_CoffeeMugModule::mugIsDrawnCentredAtItsHeight()
{
    // A frame wider than tall: the mug is as high as the frame and centred across.
    QImage image(340, 170, QImage::Format_ARGB32_Premultiplied);
    // On a clear background any pixel with some alpha belongs to the drawing, soft edges included.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    plenk::CoffeeMugView::paint(painter, image.size(), false, plenk::PlenkPalette::morningCafe());
    painter.end();
    // The start values lie outside the picture on the opposite sides, so if nothing is drawn they
    // stay at 340 and -1 and both checks fail.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // In design units the drawing spans 21 (the saucer's stroke) to 234 (the handle's), at scale
    // 170/240 and shifted by (340 - 170) / 2.
    QVERIFY2(std::abs(left - (85 + 21 * 170 / 240)) <= 2, qPrintable(QString::number(left)));
    // In whole numbers the expected edges are 85 + 14 = 99 and 85 + 165 = 250; the two pixels of
    // slack take up the truncation and the soft edges.
    QVERIFY2(std::abs(right - (85 + 234 * 170 / 240)) <= 2, qPrintable(QString::number(right)));
}

QTEST_MAIN(tst_CoffeeMugModule)
#include "tst_coffeemugmodule.moc"
