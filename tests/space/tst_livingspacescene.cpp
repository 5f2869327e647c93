/*
 * Drives the whole living scene in a real window and checks what a user would see, hear or have
 * read out. Each test builds a Rig, which supplies a clock that moves only when the test changes
 * `now`, waits that end only when fired, and a sound backend that logs its calls. showActive() has
 * to come before a test expects frames, since a scene that is not shown does not tick. Tests then
 * press controls through accessibility, mouse or keyboard and compare clocks, labels, stored
 * preferences and logged cues.
 */
#include "ManualSceneWait.h"

#include "platform/UserDefaults.h"
#include "sound/RecordingSoundBackend.h"
#include "sound/SoundService.h"
#include "space/LivingSpacePreferences.h"
#include "space/views/LivingSpaceScene.h"
#include "space/views/SpaceAccessibility.h"
#include "ui/Environment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace plenk;

namespace {

// Members are destroyed in reverse order, so the window, which owns the scene, goes before the
// waits, the time, the preferences and the sound that the scene uses. Keep `window` below them.
// The scene's clock captures `this`, so a Rig must stay where it was built.
struct Rig {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    QStringList calls;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<LivingSpacePreferences> preferences;
    ManualSceneWaits waits;
    double now = 1000;
    QWidget window;
    ui::Environment environment;
    LivingSpaceScene *scene = nullptr;

    Rig()
    {
        sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
        preferences = std::make_unique<LivingSpacePreferences>(*defaults);
        environment.attachTo(&window);
        // The scene asks for the time through this lambda, so raising `now` moves time on without
        // any real waiting.
        scene = new LivingSpaceScene(*preferences, *sound, SpacePreset::morningCafe,
            {.now = [this] { return now; }, .makeWait = waits.factory()}, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scene);
        // With no margins the scene gets the full 900. The picture is then 900 / 2.65 = 339.6
        // high, which comes out as 340 pixels.
        window.resize(900, 600);
        // Drops whatever was logged during setup, so the first cues() holds only what the test
        // caused.
        calls.clear();
    }
    // Shows the window and waits until both it and the application are active before the scene is
    // told that its phase is active.
    void showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        QCoreApplication::processEvents();
        scene->setScenePhaseActive(true);
    }
    // A missing name ends the program, so callers can use the result without a null check. The
    // name and type must both match.
    template<typename T> T *find(const QString &name) const
    {
        auto *widget = scene->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    // Returns the sounds played since the last call and empties the whole log, other calls
    // included. Each comparison therefore covers only the steps just before it.
    QStringList cues()
    {
        QStringList played = calls.filter(QStringLiteral("play("));
        calls.clear();
        return played;
    }
};

// Triggers a control the way a screen reader does. The action has to be offered by name first, so
// a control that lost its accessible action fails here.
void act(QWidget *widget, const QString &action)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    QVERIFY2(accessible->actionInterface()->actionNames().contains(action), qPrintable(action));
    accessible->actionInterface()->doAction(action);
}

QString spoken(QWidget *widget, QAccessible::Text text)
{
    return QAccessible::queryAccessibleInterface(widget)->text(text);
}

} // namespace

class tst_LivingSpaceScene : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests and turns accessibility on, as no screen reader is there to do
    // it.
    void initTestCase() { QAccessible::setActive(true); }
    void namesAndTexts();
    void pauseThroughAccessibility();
    void wanderToggle();
    void greeting();
    void spaceChangeRestartsTheWalk();
    void stillWhenHiddenOrReduced();
    void framesLeaveNoTrace();
};

void tst_LivingSpaceScene::namesAndTexts()
{
    Rig rig;
    rig.showActive();
    QCOMPARE(spoken(rig.find<QWidget>(u"living.scene"_qs), QAccessible::Name), u"Morning Café living scene"_qs);
    auto *mascot = rig.find<QAbstractButton>(u"living.mascot"_qs);
    QCOMPARE(spoken(mascot, QAccessible::Name), u"Say hello to Plenk"_qs);
    QCOMPARE(spoken(mascot, QAccessible::Value), u"Your little companion"_qs);
    auto *status = rig.find<QLabel>(u"living.status"_qs);
    QCOMPARE(spoken(status, QAccessible::Name), u"Living Space status"_qs);
    QCOMPARE(spoken(status, QAccessible::Value), u"Moving"_qs);
    QCOMPARE(status->text(), u"A little life in your Space. Say hello whenever you like."_qs);
    QCOMPARE(spoken(rig.find<QAbstractButton>(u"living.pause"_qs), QAccessible::Value), u"Playing"_qs);
    // The picture's height follows its width.
    QCOMPARE(rig.find<QWidget>(u"living.scene"_qs)->height(), 340);

    // A running focus halts only the walk. The scene still ticks, so the ambient movement goes on
    // while the wandering clock stands still.
    rig.scene->setFocusPhase(LivingSpaceFocus::running);
    QCOMPARE(status->text(), u"Plenk has settled in while you focus."_qs);
    QVERIFY(rig.scene->isTicking());
    QVERIFY(!rig.scene->wanderingClock().isRunning());
}

void tst_LivingSpaceScene::pauseThroughAccessibility()
{
    Rig rig;
    rig.showActive();
    QVERIFY(rig.scene->isTicking());
    auto *pause = rig.find<QAbstractButton>(u"living.pause"_qs);
    act(pause, QAccessibleActionInterface::pressAction());
    // The stored value is optional, so this tells a saved choice from a key that was never
    // written.
    QCOMPARE(rig.defaults->boolValue(LivingSpacePreferences::pausedKey), std::optional(true));
    QCOMPARE(pause->text(), u"Resume scene"_qs);
    QCOMPARE(spoken(pause, QAccessible::Value), u"Paused"_qs);
    QCOMPARE(rig.find<QLabel>(u"living.status"_qs)->text(), u"Taking a little breather. Your sound mix carries on."_qs);
    QCOMPARE(accessibleValue(rig.find<QLabel>(u"living.status"_qs)), u"Paused"_qs);
    // Exactly one cue, so the press and the preference change that follows it do not both play a
    // sound.
    QCOMPARE(rig.cues(), QStringList {u"play(toggle)"_qs});
    QVERIFY(!rig.scene->isTicking());

    // The keyboard resumes it.
    pause->setFocus();
    QTest::keyClick(pause, Qt::Key_Space);
    QCOMPARE(rig.defaults->boolValue(LivingSpacePreferences::pausedKey), std::optional(false));
    QCOMPARE(pause->text(), u"Pause scene"_qs);
    QVERIFY(rig.scene->isTicking());
}

void tst_LivingSpaceScene::wanderToggle()
{
    Rig rig;
    rig.showActive();
    auto *wander = rig.find<QCheckBox>(u"living.wander"_qs);
    QVERIFY(wander->isChecked());
    act(wander, QAccessibleActionInterface::toggleAction());
    QCOMPARE(rig.defaults->boolValue(LivingSpacePreferences::wanderingKey), std::optional(false));
    QCOMPARE(rig.cues(), QStringList {u"play(toggle)"_qs});
    // The mascot's clock stops with the setting, so the time spent off does not move it along its
    // route.
    QVERIFY(!rig.scene->wanderingClock().isRunning());
    QCOMPARE(accessibleValue(rig.find<QLabel>(u"living.status"_qs)), u"Wandering off"_qs);
    // A change made elsewhere shows in the box without a cue.
    rig.preferences->setWanderingEnabled(true);
    QVERIFY(wander->isChecked());
    QVERIFY(rig.cues().isEmpty());
}

void tst_LivingSpaceScene::greeting()
{
    Rig rig;
    rig.showActive();
    auto *greetingWait = rig.waits.made.constLast().data(); // the scene makes its wait after the mascot's
    QVERIFY(rig.scene->wanderingClock().isRunning());
    rig.now += 7; // halfway to the café's second stop
    act(rig.find<QAbstractButton>(u"living.greet"_qs), QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(rig.scene->isGreeting()); // the stock Press animates the click
    QCOMPARE(rig.cues(), QStringList {u"play(buttonPress)"_qs});
    QVERIFY(rig.scene->isGreeting());
    // The manual wait never counts down. It only keeps the length that the scene asked for.
    QCOMPARE(greetingWait->seconds(), 2.4);
    QVERIFY(!rig.scene->wanderingClock().isRunning());
    QCOMPARE(rig.scene->sample().pose, (MascotPose {MascotDirection::front, MascotExpression::happy}));
    // The greeting turns the mascot to the front but leaves it halfway along the first leg: 0.5 +
    // 0.27 / 2 = 0.635.
    QVERIFY(qAbs(rig.scene->sample().position.x() - 0.635) < 1e-9);
    QCOMPARE(spoken(rig.find<QAbstractButton>(u"living.mascot"_qs), QAccessible::Value), u"Happy to see you"_qs);

    // A second greeting a second later restarts the 2.4 s; clicking the mascot greets too.
    rig.now += 1;
    // Taken before the click, since isGreeting() is already true and could not show that a second
    // greeting began.
    const int sequence = rig.scene->greetingSequence();
    auto *mascotButton = rig.find<QAbstractButton>(u"living.mascot"_qs);
    QTest::mouseClick(mascotButton, Qt::LeftButton);
    QCOMPARE(rig.scene->greetingSequence(), sequence + 1);
    // The same wait is started again, so a single fire() below ends the greeting.
    QVERIFY(greetingWait->isActive());
    QCOMPARE(rig.cues(), QStringList {u"play(buttonPress)"_qs});

    greetingWait->fire();
    QVERIFY(!rig.scene->isGreeting());
    QVERIFY(rig.scene->wanderingClock().isRunning());
    // `now` is 8 s past the start, but the clock stood still from the first greeting at 7 s. The
    // second spent greeting is not counted.
    QCOMPARE(rig.scene->wanderingClock().elapsed(rig.now), 7.0); // walks on from the same point
    QCOMPARE(rig.scene->sample().pose.direction, MascotDirection::right);

    // Leaving the active phase ends a greeting at once.
    rig.scene->greet();
    rig.scene->setScenePhaseActive(false);
    QVERIFY(!rig.scene->isGreeting());
    // The wait is stopped along with the greeting, so it cannot fire later into a scene that has
    // moved on.
    QVERIFY(!greetingWait->isActive());
}

void tst_LivingSpaceScene::spaceChangeRestartsTheWalk()
{
    Rig rig;
    rig.showActive();
    rig.now += 17;
    rig.scene->greet();
    // Changing the space ends the greeting and sets both clocks back to 0. The 17 s walked in the
    // café must not place the mascot partway along the new route.
    rig.scene->setSpace(SpacePreset::rainyWindow);
    QVERIFY(!rig.scene->isGreeting());
    QCOMPARE(rig.scene->wanderingClock().elapsed(rig.now), 0.0);
    QCOMPARE(rig.scene->ambientClock().elapsed(rig.now), 0.0);
    // The clock reads 0 because it has just started again, not because it is stopped.
    QVERIFY(rig.scene->wanderingClock().isRunning());
    QCOMPARE(rig.scene->sample().position.x(), 0.5);
    QCOMPARE(spoken(rig.find<QWidget>(u"living.scene"_qs), QAccessible::Name), u"Rainy Window living scene"_qs);
}

void tst_LivingSpaceScene::stillWhenHiddenOrReduced()
{
    Rig rig;
    QVERIFY(!rig.scene->isTicking()); // never shown
    rig.showActive();
    QVERIFY(rig.scene->isTicking());

    // Scrolled so that only 10% of the picture shows: still; 15%: animating.
    auto *picture = rig.find<QWidget>(u"living.scene"_qs);
    const QPoint top = picture->mapTo(&rig.window, QPoint(0, 0));
    const int h = picture->height();
    // The viewport begins 340 - 34 = 306 pixels down the picture, so its last 34 rows show. The
    // viewport is larger than the window, so no other edge cuts into the picture.
    rig.environment.setModuleScrollViewport(QRect(0, top.y() + h - h / 10, 2000, 2000));
    QVERIFY(!rig.scene->isSceneVisible());
    QVERIFY(!rig.scene->isTicking());
    // Adding 99 before the division rounds up, so the visible part never falls below 15%. For 340
    // it is 5199 / 100 = 51 rows.
    rig.environment.setModuleScrollViewport(QRect(0, top.y() + h - (h * 15 + 99) / 100, 2000, 2000));
    QVERIFY(rig.scene->isTicking());
    rig.environment.setModuleScrollViewport(std::nullopt);

    rig.scene->setShowingWelcome(true);
    QVERIFY(!rig.scene->isTicking());
    rig.scene->setShowingWelcome(false);
    QVERIFY(rig.scene->isTicking());

    // Both reasons to stand still hold at once, and the status must name Reduce Motion rather than
    // the pause.
    rig.preferences->setPaused(true);
    rig.environment.setReduceMotion(true);
    QVERIFY(!rig.scene->isTicking());
    QCOMPARE(accessibleValue(rig.find<QLabel>(u"living.status"_qs)), u"Reduce Motion"_qs);
    QCOMPARE(rig.find<QLabel>(u"living.status"_qs)->text(),
        u"A still little world. Your computer’s Reduce Motion setting is on."_qs);
    rig.environment.setReduceMotion(false);
    rig.preferences->setPaused(false);

    // Time has not moved until now, so the stops and starts above added nothing and these 3 s are
    // the whole walk.
    rig.now += 3;
    rig.window.hide();
    QVERIFY(!rig.scene->isTicking());
    QVERIFY(!rig.scene->wanderingClock().isRunning());
    // These 50 s pass while the window is hidden and must not be added to the walk.
    rig.now += 50;
    QCOMPARE(rig.scene->wanderingClock().elapsed(rig.now), 3.0); // kept for the return
}

// A frame repaints only around what moves. After a walk, what the window shows is what a full
// repaint draws: nothing is left behind where the mascot, its shadow or the steam were.
void tst_LivingSpaceScene::framesLeaveNoTrace()
{
    Rig rig;
    rig.showActive();
    auto *picture = rig.find<QWidget>(u"living.scene"_qs);
    const QRect area(picture->mapTo(&rig.window, QPoint(0, 0)), picture->size());
    const QPoint start = rig.find<QWidget>(u"living.mascot"_qs)->pos();
    // Eight steps of 1.5 s make 12 s, enough for the first rest, the whole first leg up to 10 s
    // and the start of the next rest.
    for (int step = 0; step < 8; ++step) {
        rig.now += 1.5;
        const long frames = rig.scene->tickCount();
        // Frames come in real time although `now` is set by hand. Waiting for a new one makes sure
        // that this position is drawn before the next step, or there would be no earlier place to
        // leave traces in.
        QTRY_VERIFY(rig.scene->tickCount() > frames);
        QCoreApplication::processEvents(); // the frame's repaint
    }
    QVERIFY(rig.find<QWidget>(u"living.mascot"_qs)->pos() != start); // it walked
    // Reads the pixels on the screen, built up by the partial repaints. The grab() below draws the
    // window anew. `now` does not change in between, so both show the same moment.
    const QImage shown = rig.window.screen()->grabWindow(rig.window.winId()).toImage().copy(area);
    const QImage full = rig.window.grab().toImage().copy(area);
    // Both images are brought to one format without alpha, so only the colors are compared.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), full.convertToFormat(QImage::Format_RGB32));
}

// The scene is made of widgets, so this test needs a full application.
QTEST_MAIN(tst_LivingSpaceScene)
#include "tst_livingspacescene.moc"
