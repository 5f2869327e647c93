#pragma once

#include <QLayout>
#include <QList>

namespace plenk {

// Cards in one column, or two columns when the layout is at least 700 pixels wide. Items fill
// rows left to right; each row is as tall as its tallest card, and both cards of a row get
// that height.
class PlenkCardLayout final : public QLayout {
    Q_OBJECT
public:
    static constexpr int twoColumnWidth = 700;

    explicit PlenkCardLayout(int spacing, QWidget *parent = nullptr);
    ~PlenkCardLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    [[nodiscard]] static int columnsForWidth(int width) { return width >= twoColumnWidth ? 2 : 1; }

private:
    int layoutItems(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace plenk
