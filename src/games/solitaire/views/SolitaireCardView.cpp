/*
 * Shows a playing card or the mark of an empty pile at whatever size a widget has. Both paint
 * events hand over to static routines, which take what they need as arguments, so other code can
 * paint the same picture without a widget. fittedRect first finds the card's place in the
 * available space; then the stock is clipped to rounded corners and the border is stroked in
 * unscaled units. The widgets keep a palette colour that their Environment callback renews,
 * followed by a repaint.
 */
#include "games/solitaire/views/SolitaireCardView.h"

#include "games/solitaire/views/SolitaireCardDrawing.h"
#include "ui/Environment.h"
#include "ui/PlenkTheme.h"
#include "ui/views/Accessibility.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace plenk {

namespace {

// Measured in the painter's units and not scaled with the card, so a small card has the same
// corner radius as a large one.
constexpr qreal cornerRadius = 6;
// Width divided by height, matching the 100 × 140 units of the drawing routines.
constexpr qreal cardAspect = 100.0 / 140.0;

QPainterPath roundedPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// Strokes the rounded outline inside its edge with a pen of `width`.
void strokeInside(QPainter &painter, const QRectF &rect, QPen pen)
{
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // within `rect`. A pen of 3 gives an inset of 1.5 and a radius of 4.5, which follows the outer
    // corner.
    const qreal inset = pen.widthF() / 2;
    // Qt's default square cap would lengthen each dash of the placeholder's outline and narrow the
    // gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen wider than 12 would make the radius negative, so it stops at zero.
    const qreal radius = std::max(0.0, cornerRadius - inset);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace

SolitaireCardView::SolitaireCardView(std::optional<PlayingCard> card, bool faceUp, bool isSelected, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_faceUp(faceUp)
    , m_selected(isSelected)
{
    ui::markDecorative(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_green = environment.palette().green;
        update();
    });
}

void SolitaireCardView::setFaceUp(bool faceUp)
{
    // Setting the same value again costs no repaint, so a caller may set the state on each
    // refresh.
    if (faceUp == m_faceUp)
        return;
    m_faceUp = faceUp;
    update();
}

void SolitaireCardView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QRectF SolitaireCardView::fittedRect(const QRectF &bounds)
{
    qreal width = bounds.width();
    qreal height = width / cardAspect;
    // Starts from the full width and falls back to the full height when the card would be too
    // tall. Bounds of 200 × 140 first give a height of 280, so the card becomes 100 × 140 and is
    // centred with 50 free on either side.
    if (height > bounds.height()) {
        height = bounds.height();
        width = height * cardAspect;
    }
    return {bounds.center().x() - width / 2, bounds.center().y() - height / 2, width, height};
}

void SolitaireCardView::paintCard(QPainter &painter, const QRectF &rect, const std::optional<PlayingCard> &card,
    bool faceUp, bool isSelected, const QColor &selectionColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow 2 points down: a one-point blur drawn as two faint rings.
    painter.setPen(Qt::NoPen);
    // The larger ring goes first and the smaller one over it, so the shadow is darker inside and
    // fades at its edge. The card is painted afterwards and hides all but the lower part.
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawPath(roundedPath(rect.translated(0, 2).adjusted(-0.5, -0.5, 0.5, 0.5)));
    painter.setBrush(QColor(0, 0, 0, 21));
    painter.drawPath(roundedPath(rect.translated(0, 2)));

    // This inner save confines the clip and the scale to the card's picture. The border below is
    // stroked after the restore, so its width of 1 or 3 does not grow with the card.
    painter.save();
    // The drawing routines fill the whole square-cornered area, so the clip is what rounds the
    // stock.
    painter.setClipPath(roundedPath(rect));
    painter.fillRect(rect, CardColors::paper());
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 100, rect.height() / 140);
    // Without a card there is no face to draw, so the back is shown even when `faceUp` is set.
    if (faceUp && card)
        drawCardFace(painter, card->suit, card->rank);
    else
        drawCardBack(painter);
    painter.restore();

    if (isSelected)
        strokeInside(painter, rect, QPen(selectionColor, 3));
    else
        strokeInside(painter, rect, QPen(QColor(0, 0, 0, 51), 1));
    painter.restore();
}

void SolitaireCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Two pixels at the bottom are left out of the fit, because the shadow is painted two lower
    // than the card and would be cut off by the widget's edge.
    paintCard(painter, fittedRect(QRectF(rect()).adjusted(0, 0, 0, -2)), m_card, m_faceUp, m_selected, m_green);
}

SolitairePilePlaceholder::SolitairePilePlaceholder(std::optional<CardSuit> suit, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_suit(suit)
    , m_label(label)
{
    ui::markDecorative(this);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_ink = environment.palette().ink;
        update();
    });
}

QString SolitairePilePlaceholder::suitSymbol(CardSuit suit)
{
    switch (suit) {
    case CardSuit::hearts:
        return u"♥"_s;
    case CardSuit::diamonds:
        return u"♦"_s;
    case CardSuit::clubs:
        return u"♣"_s;
    case CardSuit::spades:
        return u"♠"_s;
    }
    return {};
}

void SolitairePilePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPlaceholder(painter, QRectF(rect()), m_suit, m_label, m_ink);
}

void SolitairePilePlaceholder::paintPlaceholder(
    QPainter &painter, const QRectF &bounds, std::optional<CardSuit> suit, const QString &label, const QColor &ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The same fit as a real card, so a mark and a card with equal bounds cover each other
    // exactly.
    const QRectF card = SolitaireCardView::fittedRect(bounds);
    QColor fillColor = ink;
    fillColor.setAlphaF(0.035f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor);
    painter.drawPath(roundedPath(card));
    QColor lineColor = ink;
    lineColor.setAlphaF(0.22f);
    QPen dashed(lineColor, 1);
    dashed.setDashPattern({3, 4});
    strokeInside(painter, card, dashed);

    QColor textColor = ink;
    textColor.setAlphaF(0.65f);
    // Set after strokeInside, which leaves its dashed pen on the painter.
    painter.setPen(textColor);
    const QFont symbolFont = PlenkTheme::makeFont(23, QFont::Normal, PlenkTheme::Design::standard);
    const QFont labelFont = PlenkTheme::makeFont(9, QFont::Medium, PlenkTheme::Design::monospaced);
    const QFontMetricsF symbolMetrics(symbolFont);
    // Measures the label as wrapped within the card, less 4 on each side. The same width and flags
    // are used when it is drawn, so the measured height holds.
    const QRectF labelBounds
        = QFontMetricsF(labelFont).boundingRect(card.adjusted(4, 0, -4, 0), Qt::AlignHCenter | Qt::TextWordWrap, label);
    // Includes a gap of 5 between symbol and label; without a suit both disappear and the label is
    // centred alone.
    const qreal symbolHeight = suit ? symbolMetrics.height() + 5 : 0;
    // Centres symbol and label as one block: a symbol height of 35 and a label of 11 start 23
    // above the middle.
    qreal top = card.center().y() - (symbolHeight + labelBounds.height()) / 2;
    if (suit) {
        painter.setFont(symbolFont);
        painter.drawText(
            QRectF(card.left(), top, card.width(), symbolMetrics.height()), Qt::AlignCenter, suitSymbol(*suit));
        top += symbolHeight;
    }
    painter.setFont(labelFont);
    painter.drawText(QRectF(card.left() + 4, top, card.width() - 8, labelBounds.height()),
        Qt::AlignHCenter | Qt::TextWordWrap, label);
    painter.restore();
}

} // namespace plenk
