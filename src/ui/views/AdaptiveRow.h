#pragma once

#include <QWidget>

class QBoxLayout;

namespace plenk {

// Two controls side by side (16 px apart, pushed to the ends) when their natural widths fit,
// else one over the other (8 px apart, to the left). The games' toolbars use it.
class AdaptiveRow final : public QWidget {
    Q_OBJECT
public:
    AdaptiveRow(QWidget *first, QWidget *second, QWidget *parent = nullptr);

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int wideWidth() const;
    void arrange(bool wide);

    QWidget *m_first;
    QWidget *m_second;
    QBoxLayout *m_layout;
    bool m_wide = false;
};

} // namespace plenk
