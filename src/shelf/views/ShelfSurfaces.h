#pragma once

#include "ui/PlenkPalette.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace plenk {

// The ground of the shelf's tiles and cards: a paper (top leading) to panel (bottom trailing)
// gradient in a rounded rectangle of radius 12, outlined inside by a 1-pixel line.
void paintShelfCardGround(QPainter &painter, const QRectF &shape, const PlenkPalette &palette);
// The soft shadow of the shelf's cards: shadowColor at 0.09, or 0.22 in a dark palette.
[[nodiscard]] QColor shelfCardShadowColor(const PlenkPalette &palette);
// The hard edge under the small plates (cartridge, icon plate): shadowColor at 0.18, or 0.36 dark.
[[nodiscard]] QColor shelfPlateShadowColor(const PlenkPalette &palette);

// Paints the soft shadow (blur 8, 3 pixels down) of the cards placed inside it. A widget cannot
// paint outside itself, so the shadow is drawn by the container, where it may spill into the
// spacing around a card. Follows the cards as they move, resize, show and hide.
class ShelfShadowHost : public QWidget {
    Q_OBJECT
public:
    explicit ShelfShadowHost(QWidget *parent = nullptr);

    // `card` must be a descendant; its drawn body is ShelfTileButton::bodyRect() for a tile
    // button and its whole rectangle otherwise.
    void castShadow(QWidget *card);
    // Stops painting every card's shadow here (another host takes them over).
    void releaseShadows();
    // The shadow rectangles' bodies in this widget's coordinates, for the cards shown.
    [[nodiscard]] QList<QRectF> shadowedBodies() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> m_cards;
    PlenkPalette m_palette;
};

// A catalogue tile of the App shelf as one button: the card ground, the caller's content inside
// 16 pixels of padding, and the tile style. Hovering or keyboard focus shows a 2-pixel green ring
// inside the edge (faded in over 0.16 s); hovering lifts the card by 1 pixel, pressing sinks it by
// 1 pixel and dims it to 0.85 (over 0.1 s). With Reduce Motion the card never moves and nothing
// animates. A disabled tile shows no ring and never dims or moves. The content is one element
// with the button for assistive tools: give the button its name and description.
class ShelfTileButton final : public QAbstractButton {
    Q_OBJECT
public:
    ShelfTileButton(QWidget *content, QWidget *parent = nullptr);

    // The drawn card in this widget's coordinates: the widget less 1 pixel above and below,
    // moved by the current offset.
    [[nodiscard]] QRectF bodyRect() const;
    // -1 lifted (hovered), +1 sunk (pressed), 0 otherwise.
    [[nodiscard]] int verticalOffset() const;
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    // Whether the ring is (or is fading towards) shown.
    [[nodiscard]] bool showsRing() const;
    // The opacity the tile settles at: 0.85 while pressed, else 1.
    [[nodiscard]] double targetOpacity() const;
    // The opacity of the moment.
    [[nodiscard]] double opacity() const;
    [[nodiscard]] double ringProgress() const { return m_ringProgress; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void setHovered(bool hovered);
    void applyState();
    void animate(QVariantAnimation *animation, double target, int milliseconds);
    void setRingProgress(double progress);
    void setOpacityValue(double opacity);

    QWidget *m_content;
    PlenkPalette m_palette;
    bool m_reduceMotion = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    int m_offset = 0;
    QVariantAnimation *m_ringAnimation;
    QVariantAnimation *m_pressAnimation;
    double m_ringProgress = 0;
    QGraphicsOpacityEffect *m_opacity = nullptr;
};

} // namespace plenk
