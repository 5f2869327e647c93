#pragma once

#include <QLayout>
#include <QList>

#include <array>

namespace plenk {

// Columns that adapt to the width: as many columns of at least `minimumWidth` as fit (at most
// `maximumCount` when it is above 0), sharing the width equally.
struct AdaptiveColumns {
    int minimumWidth = 220;
    int spacing = 8;
    int maximumCount = 0;

    // The kit's cards: one column, two from 2 * minimumWidth + spacing = 700 pixels on (for an
    // even spacing).
    [[nodiscard]] static constexpr AdaptiveColumns cards(int spacing) { return {(700 - spacing) / 2, spacing, 2}; }
};

// The kit's one grid: items fill rows left to right and stretch to their column's width; a row
// is as tall as its tallest item at that width, and every item of the row gets that height. The
// layout's contents margins are kept around the grid.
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
    void invalidate() override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    AdaptiveColumns m_columns;
    int m_rowSpacing;
    // The last few heights asked for, by width, until the layout is invalidated: while a window
    // is built and shown, its layouts ask for the same widths many times, and each answer
    // measures every card's text.
    struct KnownHeight {
        int width = -1;
        int height = 0;
    };
    mutable std::array<KnownHeight, 4> m_heights;
    mutable size_t m_nextHeight = 0;
};

} // namespace plenk
