#pragma once

#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace plenk {

// Small pieces shared by the Focus screen's views.

// A plain-text label in a role font and a palette colour that follow the environment.
QLabel *makeFocusLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent);
// Wraps onto as many lines as it needs and keeps its full wrapped height.
void makeWrapping(QLabel *label);
// A text colour from a palette role at an opacity, re-applied when the palette changes.
void bindTranslucentTextColor(QWidget *widget, PaletteRole role, double opacity);
// A checkbox in the callout role in the Space's colours (muted when disabled).
QCheckBox *makeFocusToggle(const QString &text, const QString &identifier, QWidget *parent);

// A text field with a rounded outline in the Space's colours (ink with Increase Contrast).
void styleRoundedField(QLineEdit *field);

// The screen's state transitions: fades `widget` in over 0.2 seconds, easing in and out.
// Nothing animates with Reduce Motion on. The effect is removed when the fade ends, so the
// widget paints directly again.
void fadeIn(QWidget *widget);

// Buttons in a row (vertically centred, 12 apart) while the row fits the width it is given,
// otherwise in a leading-aligned column (12 apart).
class FittingButtonRow final : public QWidget {
    Q_OBJECT
public:
    explicit FittingButtonRow(QWidget *parent = nullptr);

    void addButton(QWidget *button);
    [[nodiscard]] bool isRow() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] int rowWidth() const;
    [[nodiscard]] QList<QWidget *> visibleButtons() const;
    void arrange(int width);

    QList<QWidget *> m_buttons;
};

} // namespace plenk
