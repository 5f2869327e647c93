/*
 * Ties controls to model values through closures. Each function builds a refresh that copies the
 * model's value into the control with its signals blocked, runs it once, then connects the
 * control's change signal to a handler that calls the setter and refreshes again. The handler
 * keeps its own copy of refresh and the caller gets another. Refresh holds a bare pointer to the
 * control, so it must not be called after the control is destroyed.
 */
#include "ui/views/Binding.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace plenk::ui {

std::function<void()> bindToggle(
    QAbstractButton *button, std::function<bool()> value, std::function<void(bool)> setValue)
{
    auto refresh = [button, value = std::move(value)] {
        // Without the blocker, setChecked() could emit toggled() and send the model's own value
        // back through the setter.
        const QSignalBlocker blocker(button);
        button->setChecked(value());
    };
    refresh();
    QObject::connect(button, &QAbstractButton::toggled, button, [setValue = std::move(setValue), refresh](bool on) {
        setValue(on);
        refresh();
    });
    return refresh;
}

std::function<void()> bindText(
    QLineEdit *field, std::function<QString()> value, std::function<void(const QString &)> setValue)
{
    auto refresh = [field, value = std::move(value)] {
        const QString text = value();
        if (field->text() == text)
            return; // keeps the cursor and selection while the user types
        const QSignalBlocker blocker(field);
        field->setText(text);
    };
    refresh();
    QObject::connect(
        field, &QLineEdit::textChanged, field, [setValue = std::move(setValue), refresh](const QString &text) {
            setValue(text);
            refresh();
        });
    return refresh;
}

std::function<void()> bindText(
    QPlainTextEdit *editor, std::function<QString()> value, std::function<void(const QString &)> setValue)
{
    auto refresh = [editor, value = std::move(value)] {
        const QString text = value();
        // setPlainText() would reset the cursor and the undo history, so equal text is left alone.
        if (editor->toPlainText() == text)
            return;
        const QSignalBlocker blocker(editor);
        editor->setPlainText(text);
    };
    refresh();
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, setValue = std::move(setValue), refresh] {
        setValue(editor->toPlainText());
        refresh();
    });
    return refresh;
}

std::function<void()> bindSlider(QAbstractSlider *slider, std::function<int()> value, std::function<void(int)> setValue,
    std::function<void()> finished)
{
    auto refresh = [slider, value = std::move(value)] {
        const QSignalBlocker blocker(slider);
        slider->setValue(value());
    };
    refresh();
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
        [slider, setValue = std::move(setValue), refresh, finished](int position) {
            setValue(position);
            refresh();
            // During a drag from 10 to 40 each reported step reaches the setter, but finished
            // waits for sliderReleased; a key press leaves the slider up, so it runs at once.
            if (finished && !slider->isSliderDown())
                finished();
        });
    if (finished)
        QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, finished);
    return refresh;
}

} // namespace plenk::ui
