/*
 * Checks the bindings that tie a check box, line edit or slider to a model through a getter, a
 * setter and a change signal. Each test drives the widget by several routes, such as accessibility
 * actions, keys and direct calls, and expects the model to be updated by the time the call
 * returns. The model counts setter calls, which shows whether a change coming from the model is
 * wrongly written back.
 */
#include "ui/views/Binding.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A stand-in model: one value, a change signal, a write log and an optional refusal.
class Model : public QObject {
    Q_OBJECT
public:
    bool flag = false;
    QString text;
    int level = 0;
    int writes = 0;
    // Only setFlag looks at this.
    bool refuse = false;

    void setFlag(bool on)
    {
        // Counted before any check, so refused and unchanged writes are logged too.
        ++writes;
        // A refused write emits nothing, so the binding gets no signal to tell it that the widget
        // now disagrees with the model.
        if (!refuse && on != flag) {
            flag = on;
            Q_EMIT changed();
        }
    }
    void setText(const QString &value)
    {
        ++writes;
        if (value != text) {
            text = value;
            Q_EMIT changed();
        }
    }
    void setLevel(int value)
    {
        ++writes;
        level = std::min(value, 80); // the model caps what the control offers
        // Emitted even when the capped level stays the same. Going from 80 to a requested 90
        // leaves 80, and the slider still hears that it must move back.
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();
};

} // namespace

class tst_Binding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toggleFollowsEveryInput();
    void refusedToggleSnapsBack();
    void textFollowsAccessibleEditing();
    void sliderFollowsValueSettingAndCuesOnce();
};

void tst_Binding::toggleFollowsEveryInput()
{
    Model model;
    QCheckBox box;
    plenk::ui::bindToggle(
        &box, &model, &Model::changed, [&] { return model.flag; }, [&](bool on) { model.setFlag(on); });
    box.show();

    // Assistive Toggle action.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(model.flag, true);

    // Keyboard.
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(model.flag, false);

    // A model change shows without writing back.
    const int writes = model.writes;
    // Set directly and not through setFlag, so the test itself adds nothing to the write count.
    model.flag = true;
    Q_EMIT model.changed();
    QVERIFY(box.isChecked());
    QCOMPARE(model.writes, writes);
}

void tst_Binding::refusedToggleSnapsBack()
{
    Model model;
    model.refuse = true;
    QCheckBox box;
    plenk::ui::bindToggle(
        &box, &model, &Model::changed, [&] { return model.flag; }, [&](bool on) { model.setFlag(on); });
    box.toggle();
    // Exactly one write: putting the box back must not call the setter again.
    QCOMPARE(model.writes, 1);
    QVERIFY(!box.isChecked());
}

void tst_Binding::textFollowsAccessibleEditing()
{
    Model model;
    QLineEdit field;
    plenk::ui::bindText(
        &field, &model, &Model::changed, [&] { return model.text; }, [&](const QString &text) { model.setText(text); });
    field.show();

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&field);
    QVERIFY(accessible && accessible->editableTextInterface());
    // This edit arrives without key events, so a binding that listened only to typing would miss
    // it.
    accessible->editableTextInterface()->insertText(0, u"read"_s);
    QCOMPARE(model.text, u"read"_s);

    field.setFocus();
    // Moves the cursor behind "read" without selecting it, so the typed letters are appended and
    // do not replace it.
    field.end(false);
    QTest::keyClicks(&field, u"ing"_s);
    QCOMPARE(model.text, u"reading"_s);

    const int writes = model.writes;
    model.text = u"later"_s;
    Q_EMIT model.changed();
    QCOMPARE(field.text(), u"later"_s);
    QCOMPARE(model.writes, writes);
}

void tst_Binding::sliderFollowsValueSettingAndCuesOnce()
{
    Model model;
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    int cues = 0;
    plenk::ui::bindSlider(
        &slider, &model, &Model::changed, [&] { return model.level; }, [&](int value) { model.setLevel(value); },
        [&] { ++cues; });
    slider.show();

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&slider);
    QVERIFY(accessible && accessible->valueInterface());
    accessible->valueInterface()->setCurrentValue(40);
    QCOMPARE(model.level, 40);
    QCOMPARE(cues, 1);

    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    QCOMPARE(model.level, 41);
    QCOMPARE(cues, 2);

    // A drag: every step reaches the model, one cue at the release.
    slider.setSliderDown(true);
    // Five positions are sent while the slider is held down, and the cue has to wait for the
    // release.
    for (int step = 50; step <= 90; step += 10)
        slider.setSliderPosition(step);
    slider.setSliderDown(false);
    QCOMPARE(model.level, 80);
    QCOMPARE(slider.value(), 80); // the model's cap shows
    // Two cues from the earlier steps plus one for the whole drag. Neither the five positions nor
    // the correction from 90 to 80 adds another.
    QCOMPARE(cues, 3);
}

QTEST_MAIN(tst_Binding)
#include "tst_binding.moc"
