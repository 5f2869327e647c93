#pragma once

#include <QList>
#include <QWidget>

namespace plenk {

// Buttons in a row (vertically centred, 12 apart) while the row fits the width it is given,
// otherwise in a leading-aligned column (12 apart). Hidden buttons take no room.
class WrappingButtonRow final : public QWidget {
    Q_OBJECT
public:
    explicit WrappingButtonRow(const QList<QWidget *> &buttons = {}, QWidget *parent = nullptr);

    void addButton(QWidget *button);
    [[nodiscard]] bool isStacked() const;

    [[nodiscard]] QSize sizeHint() const override;
    // As narrow as the widest button, so a narrow parent can make it stack.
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
