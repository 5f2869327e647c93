// Every check box, text field and slider of the Focus and Sounds screens and the top bar, worked
// the ways a user without a mouse works them: the assistive tool's toggle, text and value
// interfaces, and the keyboard. Each must change the service and its stored setting exactly as
// a click or a drag does, and a change arriving from the service must show without writing back.

#include "app/StoreFixture.h"

#include "focus/FocusPreferences.h"
#include "focus/notifications/FocusSettingsSync.h"
#include "focus/views/FocusModule.h"
#include "sound/AmbientMix.h"
#include "sound/AmbientTrack.h"
#include "sound/SoundService.h"
#include "sound/views/QuickSoundControls.h"
#include "sound/views/SoundsModule.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

using namespace plenk;

namespace {

// The three screens over one store, shown in one window.
struct Screens {
    // Declared before the window, so the window and the screens it owns are destroyed while the
    // store and the sound service still exist.
    StoreFixture fixture;
    QWidget window;
    // The window owns all three screens as their Qt parent, so these pointers need no deleting.
    FocusModule *focus = new FocusModule(fixture.store->focus(), fixture.store->focusPreferences(),
        fixture.store->focusNotifications(), fixture.store->focusSettings(), &window);
    SoundsModule *sounds = new SoundsModule(*fixture.sound, {}, {}, &window);
    QuickSoundControls *topBar = new QuickSoundControls(*fixture.sound, {}, &window);

    Screens()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(topBar);
        layout->addWidget(focus);
        layout->addWidget(sounds);
        window.resize(1200, 900);
        window.show();
    }
    [[nodiscard]] PlenkStore &store() const { return *fixture.store; }
    [[nodiscard]] SoundService &sound() const { return *fixture.sound; }
    [[nodiscard]] FocusPreferences &preferences() const { return fixture.store->focusPreferences(); }
};

enum class Kind { toggle, text, slider };

// What one control stands for: its value in the service (a bool, a string, or a level in 0...1),
// how to set that value from the service's side, and where it is stored.
struct Control {
    Kind kind;
    // Not unique to a control: all layer switches and layer levels share the key of the mixes.
    QString key;
    // The type inside the variant follows from `kind`: a bool for a toggle, a string for a text, a
    // double for a slider. shown() returns the same types, so the two can be compared.
    std::function<QVariant(const Screens &)> value;
    std::function<void(Screens &, const QVariant &)> setValue;
    // Runs before the control is looked up and read, and does nothing unless a control needs the
    // service in a certain state first.
    std::function<void(Screens &)> prepare = [](Screens &) {};
};

Control layerSwitch(AmbientTrack track)
{
    // The lambdas copy the track, because the Control stays in a static table long after this
    // function has returned.
    return {Kind::toggle, SoundService::mixesKey,
        [track](const Screens &s) { return QVariant(s.sound().currentMix().isEnabled(track)); },
        [track](Screens &s, const QVariant &on) { s.sound().setLayer(track, on.toBool()); }};
}

Control layerLevel(AmbientTrack track)
{
    return {Kind::slider, SoundService::mixesKey,
        [track](const Screens &s) { return QVariant(s.sound().currentMix().level(track)); },
        [track](Screens &s, const QVariant &level) { s.sound().setLayerVolume(track, level.toDouble()); },
        [track](Screens &s) { s.sound().setLayer(track, true); }};
}

const QHash<QString, Control> &controls()
{
    // Built on the first call and kept for the whole run. The keys are the widgets' object names,
    // by which the test finds each control in the window.
    static const QHash<QString, Control> all = [] {
        QHash<QString, Control> c;
        c.insert(u"focus.completionSound"_qs,
            {Kind::toggle, FocusPreferences::completionSoundEnabledKey,
                [](const Screens &s) { return QVariant(s.preferences().completionSoundEnabled()); },
                [](Screens &s, const QVariant &on) { s.store().focusSettings().setCompletionSoundEnabled(on.toBool()); }});
        c.insert(u"focus.notifications"_qs,
            {Kind::toggle, FocusPreferences::notificationsEnabledKey,
                [](const Screens &s) { return QVariant(s.preferences().notificationsEnabled()); },
                [](Screens &s, const QVariant &on) { s.store().focusSettings().setNotificationsEnabled(on.toBool()); }});
        c.insert(u"focus.intention"_qs,
            {Kind::text, FocusPreferences::intentionKey,
                [](const Screens &s) { return QVariant(s.preferences().intention()); },
                [](Screens &s, const QVariant &text) { s.preferences().setIntention(text.toString()); }});
        c.insert(u"sounds.ambientEnabled"_qs,
            {Kind::toggle, SoundService::ambientEnabledKey,
                [](const Screens &s) { return QVariant(s.sound().isAmbientEnabled()); },
                [](Screens &s, const QVariant &on) { s.sound().setAmbientEnabled(on.toBool()); }});
        const Control muted {Kind::toggle, SoundService::mutedKey,
            [](const Screens &s) { return QVariant(s.sound().isMuted()); },
            [](Screens &s, const QVariant &on) { s.sound().setMuted(on.toBool()); }};
        // The top bar's mute button has no entry here, as it is worked by pressing and not by the
        // toggle action; it has a test of its own.
        c.insert(u"sounds.mute"_qs, muted);
        const Control volume {Kind::slider, SoundService::volumeKey,
            [](const Screens &s) { return QVariant(s.sound().volume()); },
            [](Screens &s, const QVariant &level) { s.sound().setVolume(level.toDouble()); }};
        // Two sliders, one on the Sounds screen and one in the top bar, stand for the same service
        // value, so one Control describes both and each gets its own rows.
        c.insert(u"sounds.volume"_qs, volume);
        c.insert(u"shell.sound.volume"_qs, volume);
        c.insert(u"sounds.interactionVolume"_qs,
            {Kind::slider, SoundService::interactionVolumeKey,
                [](const Screens &s) { return QVariant(s.sound().interactionVolume()); },
                [](Screens &s, const QVariant &level) { s.sound().setInteractionVolume(level.toDouble()); }});
        // Adds a switch and a level for each track, with names built from its raw value, so a new
        // track in the list is tested without a change here.
        for (const AmbientTrack track : allAmbientTracks) {
            c.insert(u"sounds.layer."_qs + rawValue(track), layerSwitch(track));
            c.insert(u"sounds.layerVolume."_qs + rawValue(track), layerLevel(track));
        }
        return c;
    }();
    return all;
}

// The signal a control emits when its value changes, whoever changed it.
int changeSignals(QWidget *widget, Kind kind, const std::function<void()> &action)
{
    // The spy has to exist before the action runs. The three signals chosen also fire for changes
    // made by program code, so a silent update from the service can be told from an echoed one.
    std::unique_ptr<QSignalSpy> spy;
    if (kind == Kind::toggle)
        spy = std::make_unique<QSignalSpy>(qobject_cast<QAbstractButton *>(widget), &QAbstractButton::toggled);
    else if (kind == Kind::text)
        spy = std::make_unique<QSignalSpy>(qobject_cast<QLineEdit *>(widget), &QLineEdit::textChanged);
    else
        spy = std::make_unique<QSignalSpy>(qobject_cast<QAbstractSlider *>(widget), &QAbstractSlider::valueChanged);
    action();
    return int(spy->count());
}

// A slider's position as a level in 0...1.
double levelOf(const QAbstractSlider *slider)
{
    // Assumes a range that starts at 0 and has a maximum above 0. With a maximum of 100, position
    // 25 gives 0.25.
    return double(slider->value()) / slider->maximum();
}

QVariant shown(QWidget *widget, Kind kind)
{
    // The casts are not checked, so `kind` must match the widget's real class.
    switch (kind) {
    case Kind::toggle:
        return qobject_cast<QAbstractButton *>(widget)->isChecked();
    case Kind::text:
        return qobject_cast<QLineEdit *>(widget)->text();
    case Kind::slider:
        return levelOf(qobject_cast<QAbstractSlider *>(widget));
    }
    return {};
}

bool same(const QVariant &a, const QVariant &b)
{
    // Levels pass through a slider's whole-number positions and a division, so they are compared
    // with a small tolerance, even if just one side is a double. Other types must be equal.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    return a == b;
}

} // namespace

class tst_ControlInputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyInputReachesTheService_data();
    void everyInputReachesTheService();
    void topBarMuteWorksByKeyboardAndPress();
};

void tst_ControlInputs::everyInputReachesTheService_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keyboard"); // else the accessibility interface
    QStringList names = controls().keys();
    // A QHash has no fixed order, so the names are sorted to give the rows the same order on each
    // run.
    names.sort();
    for (const QString &name : std::as_const(names)) {
        QTest::addRow("%s accessibility", qPrintable(name)) << name << false;
        QTest::addRow("%s keyboard", qPrintable(name)) << name << true;
    }
}

void tst_ControlInputs::everyInputReachesTheService()
{
    QFETCH(QString, name);
    QFETCH(bool, keyboard);
    // The const hash returns a copy, which this reference keeps alive to the end of the test. An
    // unknown name would give an empty Control, but the rows take their names from the same table.
    const Control &control = controls()[name];
    Screens screens;
    // Has to come before the first reading, or the preparation itself would look like part of the
    // user's change.
    control.prepare(screens);
    QWidget *widget = screens.window.findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QVERIFY(widget->isVisibleTo(&screens.window));

    const QVariant before = control.value(screens);
    // The screen must agree with the service from the start; otherwise a later match could be
    // luck.
    QVERIFY(same(shown(widget, control.kind), before));
    const QCborValue storedBefore = screens.fixture.defaults->value(control.key);

    // The user's change.
    QVariant expected;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    // A control without a spoken name would be useless to an assistive tool even if its actions
    // worked.
    QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
    switch (control.kind) {
    case Kind::toggle:
        // The expected value is worked out from the old one before the input is sent, never read
        // back from the control.
        expected = !before.toBool();
        if (keyboard) {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Space);
        } else {
            QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        break;
    case Kind::text:
        expected = QString(before.toString() + u"a quiet hour"_qs);
        if (keyboard) {
            widget->setFocus();
            // Moves the cursor behind any text already there, so that typing appends as the
            // expected string does.
            QTest::keyClick(widget, Qt::Key_End);
            QTest::keyClicks(widget, u"a quiet hour"_qs);
        } else {
            // Inserting at the old length appends, giving the same result as the keyboard row.
            const int end = int(before.toString().size());
            accessible->editableTextInterface()->insertText(end, u"a quiet hour"_qs);
        }
        break;
    case Kind::slider: {
        auto *slider = qobject_cast<QAbstractSlider *>(widget);
        // One step up unless that would pass the maximum, then one step down. A slider at 100 of
        // 100 with a step of 5 goes to 95; pressing Right there would change nothing.
        const int step = slider->value() + slider->singleStep() <= slider->maximum() ? slider->singleStep()
                                                                                     : -slider->singleStep();
        // The accessible interface jumps to a quarter of the range, rounded down: 25 for a maximum
        // of 100, so 0.25 is expected. The slider must not start at that position, since the
        // stored value has to differ afterwards.
        const int target = keyboard ? slider->value() + step : slider->maximum() / 4;
        expected = double(target) / slider->maximum();
        if (keyboard) {
            widget->setFocus();
            QTest::keyClick(widget, step > 0 ? Qt::Key_Right : Qt::Key_Left);
        } else {
            accessible->valueInterface()->setCurrentValue(target);
        }
        break;
    }
    }
    // Nothing is waited for, so the change has to reach the service and the store within the input
    // call itself.
    QVERIFY2(same(control.value(screens), expected),
        qPrintable(control.value(screens).toString() + u" != "_qs + expected.toString()));
    QVERIFY(same(shown(widget, control.kind), expected));
    const QCborValue stored = screens.fixture.defaults->value(control.key);
    QVERIFY(stored != storedBefore);
    // The mixes key holds the switches and levels of several tracks together, so for those
    // controls it is enough that the stored value changed. The other keys hold the value itself.
    if (control.key != SoundService::mixesKey)
        QVERIFY(same(stored.toVariant(), expected));

    // The service's own change shows, without the control echoing it back.
    const int echoes = changeSignals(widget, control.kind, [&] { control.setValue(screens, before); });
    QCOMPARE(echoes, 0);
    QVERIFY(same(control.value(screens), before));
    QVERIFY(same(shown(widget, control.kind), before));
}

void tst_ControlInputs::topBarMuteWorksByKeyboardAndPress()
{
    Screens screens;
    auto *mute = screens.topBar->findChild<QAbstractButton *>(u"shell.sound.mute"_qs);
    QVERIFY(mute);
    QVERIFY(!screens.sound().isMuted());
    mute->setFocus();
    // Sound starts unmuted, so one press of Space has to mute it, and the stored flag is right as
    // soon as the key call returns.
    QTest::keyClick(mute, Qt::Key_Space);
    QVERIFY(screens.sound().isMuted());
    QCOMPARE(screens.fixture.defaults->boolValue(SoundService::mutedKey), true);
    // Read while muted, so the name given to an assistive tool has to keep up with the button's
    // state.
    QCOMPARE(mute->accessibleName(), QAccessible::queryAccessibleInterface(mute)->text(QAccessible::Name));

    QAccessible::queryAccessibleInterface(mute)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The effect of the press action is waited for, unlike that of the key. Once the service has
    // changed, the stored flag is read without further waiting.
    QTRY_VERIFY(!screens.sound().isMuted());
    QCOMPARE(screens.fixture.defaults->boolValue(SoundService::mutedKey), false);
}

QTEST_MAIN(tst_ControlInputs)
#include "tst_controlinputs.moc"
