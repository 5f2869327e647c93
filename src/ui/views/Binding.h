#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QAbstractSlider;
class QLineEdit;
class QPlainTextEdit;

namespace plenk::ui {

// Two-way bindings between a control and a model value that work for every input: a click, the
// keyboard and an assistive tool (AT-SPI Toggle, text and value setting) all reach the setter,
// because they follow toggled(), textChanged() and valueChanged() rather than clicked() or
// textEdited(). A refresh from the model runs under a signal blocker, so it never writes back;
// after each user change the control is refreshed from the model, so a value the model refuses
// snaps back.
//
// Each function returns the refresh; the overloads taking a model and its change signal connect it.

std::function<void()> bindToggle(
    QAbstractButton *button, std::function<bool()> value, std::function<void(bool)> setValue);
std::function<void()> bindText(
    QLineEdit *field, std::function<QString()> value, std::function<void(const QString &)> setValue);
std::function<void()> bindText(
    QPlainTextEdit *editor, std::function<QString()> value, std::function<void(const QString &)> setValue);
// finished, when given, runs once when a drag ends and after each change made without dragging
// (keyboard, wheel, an assistive tool), which is where a slider plays its one cue.
std::function<void()> bindSlider(QAbstractSlider *slider, std::function<int()> value, std::function<void(int)> setValue,
    std::function<void()> finished = {});

template<typename Control, typename Model, typename Signal, typename Getter, typename Setter>
void bindToggle(Control *button, const Model *model, Signal changed, Getter value, Setter setValue)
{
    QObject::connect(
        model, changed, button, [refresh = bindToggle(button, std::move(value), std::move(setValue))] { refresh(); });
}

template<typename Control, typename Model, typename Signal, typename Getter, typename Setter>
void bindText(Control *field, const Model *model, Signal changed, Getter value, Setter setValue)
{
    QObject::connect(
        model, changed, field, [refresh = bindText(field, std::move(value), std::move(setValue))] { refresh(); });
}

template<typename Model, typename Signal, typename Getter, typename Setter>
void bindSlider(QAbstractSlider *slider, const Model *model, Signal changed, Getter value, Setter setValue,
    std::function<void()> finished = {})
{
    QObject::connect(model, changed, slider,
        [refresh = bindSlider(slider, std::move(value), std::move(setValue), std::move(finished))] { refresh(); });
}

} // namespace plenk::ui
