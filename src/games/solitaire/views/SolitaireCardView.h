#pragma once

#include "games/solitaire/KlondikeGame.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace plenk {

// One playing card at whatever size it is given, kept at 100 : 140 and centred: the face or the
// back on card stock, rounded corners, a thin border (or the Space's green when selected) and a
// soft shadow. Decorative: the screen labels the buttons that hold it.
class SolitaireCardView final : public QWidget {
    Q_OBJECT
public:
    explicit SolitaireCardView(
        std::optional<PlayingCard> card, bool faceUp, bool isSelected = false, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<PlayingCard> &card() const { return m_card; }
    [[nodiscard]] bool isFaceUp() const { return m_faceUp; }
    void setFaceUp(bool faceUp);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The card's rectangle inside `bounds`: the largest 100 : 140 rectangle, centred.
    [[nodiscard]] static QRectF fittedRect(const QRectF &bounds);
    // Paints the card into `rect` (rounded, bordered, shadowed). Also used for drag previews.
    static void paintCard(QPainter &painter, const QRectF &rect, const std::optional<PlayingCard> &card, bool faceUp,
        bool isSelected, const QColor &selectionColor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<PlayingCard> m_card;
    bool m_faceUp;
    bool m_selected;
    QColor m_green;
};

// Marks an empty stock, waste, foundation or column: a dashed outline, an optional suit symbol
// and a short label. Decorative.
class SolitairePilePlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit SolitairePilePlaceholder(std::optional<CardSuit> suit, const QString &label, QWidget *parent = nullptr);

    // "♥", "♦", "♣" or "♠".
    [[nodiscard]] static QString suitSymbol(CardSuit suit);
    [[nodiscard]] const QString &label() const { return m_label; }
    // Paints the mark into `bounds` (fitted to 100 : 140 and centred) in shades of `ink`.
    static void paintPlaceholder(
        QPainter &painter, const QRectF &bounds, std::optional<CardSuit> suit, const QString &label, const QColor &ink);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<CardSuit> m_suit;
    QString m_label;
    QColor m_ink;
};

} // namespace plenk
