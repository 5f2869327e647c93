#pragma once

#include "ui/PlenkModule.h"
#include "ui/PlenkPalette.h"
#include "ui/views/MeasuredText.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace plenk {

// One module row of the sidebar: symbol, title and, when it is the highlighted module, a dot.
// It draws its own keyboard focus (a 2-pixel accent border) instead of the style's ring.
class SidebarRow final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(PlenkModule module, QWidget *parent = nullptr);

    [[nodiscard]] PlenkModule module() const { return m_module; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Return on the focused row, with no modifier held; the sidebar decides whether it counts.
    void returnPressed(QKeyEvent *event);
    void gainedFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void animate(QVariantAnimation *animation, double target, int milliseconds);

    PlenkModule m_module;
    bool m_selected = false;
    bool m_hovered = false;
    PlenkPalette m_palette;
    ui::MeasuredText m_measuredText;
    bool m_reduceMotion = false;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_pressAnimation;
    double m_hoverProgress = 0; // 0: resting, 1: hovered
    double m_pressProgress = 0; // 0: resting, 1: pressed
};

} // namespace plenk
