#pragma once

#include "ui/KitDrawing.h"
#include "ui/views/MeasuredText.h"

#include <QPushButton>

#include <functional>

class QTimer;
class QVariantAnimation;

namespace plenk {

// The kit's button: primary (filled with the accent) or secondary, a hard 2-pixel drop shadow,
// a 1-pixel press offset, a hover fill, and a dashed outline with muted colours when disabled.
// Follows the environment's palette, text size, contrast and Reduce Motion.
class RetroButton final : public QPushButton {
    Q_OBJECT
public:
    explicit RetroButton(const QString &text, bool primary = false, QWidget *parent = nullptr);

    [[nodiscard]] bool isPrimary() const { return m_primary; }
    void setPrimary(bool primary);
    // A symbol drawn before the text in the label colour (empty for none).
    void setSymbol(const QString &symbol);
    [[nodiscard]] QString symbol() const { return m_symbol; }
    // A small turning spinner in place of the symbol, for work in progress (still with Reduce
    // Motion). It turns only while the button is visible.
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    // The look of the current state (after animations settle).
    [[nodiscard]] RetroButtonLook currentLook() const;
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    [[nodiscard]] RetroButtonState state(bool hovered, bool pressed) const;
    void setHovered(bool hovered);
    void animateTo(QVariantAnimation *animation, double target, int milliseconds);
    void updateSpinner();

    bool m_primary;
    QString m_symbol;
    ui::MeasuredText m_measuredText;
    bool m_hovered = false;
    bool m_busy = false;
    int m_spinnerStep = 0;
    QTimer *m_spinner = nullptr;
    PlenkPalette m_palette;
    bool m_increaseContrast = false;
    bool m_reduceMotion = false;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_pressAnimation;
    double m_hoverProgress = 0;
    double m_pressProgress = 0;
};

// The "App shelf" button at the top of a shelf tool's screen; `goBack` may be empty.
RetroButton *makeShelfBackButton(const QString &objectName, std::function<void()> goBack, QWidget *parent);

} // namespace plenk
