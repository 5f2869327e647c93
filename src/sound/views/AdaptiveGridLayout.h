#pragma once

#include <QLayout>
#include <QList>

namespace plenk {

// Columns that adapt to the width: as many columns of at least `minimumColumnWidth` as fit,
// sharing the width equally. The Sounds screen lays out its cue previews with it.
struct AdaptiveColumns {
    int minimumWidth = 220;
    int spacing = 8;
};

// Items fill rows left to right and stretch to their column's width; a row is as tall as its
// tallest item at that width.
class AdaptiveGridLayout final : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridLayout(AdaptiveColumns columns, int rowSpacing, QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    [[nodiscard]] int columnsForWidth(int width) const;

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

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    AdaptiveColumns m_columns;
    int m_rowSpacing;
};

} // namespace plenk
