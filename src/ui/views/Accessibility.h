#pragma once

#include <QString>

class QWidget;
class QSlider;

namespace plenk::ui {

// Decorative drawing (textures, scanlines, pixel art): ignores the mouse and is left out of
// the accessibility tree (assistive tools see it as invisible).
void markDecorative(QWidget *widget);
[[nodiscard]] bool isDecorative(const QWidget *widget);

// What a screen reader says as the slider's value ("Off", "40 percent") instead of the raw number.
void setSpokenValue(QSlider *slider, const QString &spoken);

// Marks a label as a heading for assistive tools.
void markHeading(QWidget *widget);

} // namespace plenk::ui
