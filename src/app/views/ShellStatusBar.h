#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace plenk {

class FocusStatusPill;

// The status bar under the module screens: the Focus pill and, beside it, the quick sound
// controls. When one row does not fit, the controls move under the pill, at the trailing edge.
class ShellStatusBar final : public QWidget {
    Q_OBJECT
public:
    ShellStatusBar(FocusStatusPill *pill, QWidget *parent = nullptr);

    // Takes `controls` into the bar (none removes them).
    void setSoundControls(QWidget *controls);
    [[nodiscard]] QWidget *soundControls() const { return m_sound; }
    [[nodiscard]] bool isStacked() const { return m_stacked; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] bool fitsOneRow(int width) const;
    void arrange();

    FocusStatusPill *m_pill;
    QPointer<QWidget> m_sound;
    bool m_stacked = false;
    QColor m_hairline;
};

} // namespace plenk
