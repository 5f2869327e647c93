#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace plenk {

// Buttons side by side (spacing 12) while they fit the width, otherwise one above the other.
class WrappingButtonRow final : public QWidget {
    Q_OBJECT
public:
    WrappingButtonRow(const QList<QWidget *> &buttons, QWidget *parent = nullptr);

    [[nodiscard]] bool isStacked() const;
    // As narrow as the widest button, so a narrow parent can make it stack.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_layout;
    QList<QWidget *> m_buttons;
};

} // namespace plenk
