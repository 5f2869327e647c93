/*
 * Paints the backdrop by one of three routes that paintEvent picks: a cached full image, direct
 * drawing, or 64-pixel pieces for small exposures of linen. The full image and the pieces are
 * never kept together, since each route that uses one clears the other. BackdropHost stretches
 * such a backdrop over itself, below its other children.
 */
#include "ui/views/PlenkBackground.h"

#include "ui/Environment.h"
#include "ui/views/Accessibility.h"

#include <QPaintEvent>
#include <QPainter>

namespace plenk {

namespace {

constexpr int pieceSize = 64;

} // namespace

PlenkBackground::PlenkBackground(QWidget *parent)
    : QWidget(parent)
{
    ui::markDecorative(this);
    // Qt then doesn't clear the widget before a paint, so each route has to cover the whole
    // exposed region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_reduceTransparency = environment.reduceTransparency();
        // The pieces are keyed by column and row alone, so old ones would show the previous
        // palette.
        m_pieces.clear();
        update();
    });
}

void PlenkBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_palette.texture != PlenkPalette::Texture::linen && !m_reduceTransparency) {
        m_pieces.clear();
        painter.drawImage(QPointF(0, 0), m_cache.image(m_palette, m_reduceTransparency, size(), devicePixelRatioF()));
        return;
    }
    m_cache.clear();
    qint64 exposed = 0;
    for (const QRect &rect : event->region())
        exposed += qint64(rect.width()) * rect.height();
    // At 800 x 600 the direct route starts at 360000 of the 480000 pixels, three quarters.
    if (m_reduceTransparency || 4 * exposed >= 3 * qint64(width()) * height()) {
        // The painter is clipped to the exposed region.
        paintBackground(painter, m_palette, m_reduceTransparency, QSizeF(size()));
        return;
    }
    paintPieces(painter, event->region());
}

void PlenkBackground::paintPieces(QPainter &painter, const QRegion &region)
{
    const qreal ratio = devicePixelRatioF();
    if (m_piecesSize != size() || m_piecesRatio != ratio) {
        m_pieces.clear();
        m_piecesSize = size();
        m_piecesRatio = ratio;
    }
    for (const QRect &rect : region) {
        for (int row = rect.top() / pieceSize; row <= rect.bottom() / pieceSize; ++row) {
            // right() is the last pixel inside the rectangle, hence the inclusive test: pixels 100
            // to 200 touch columns 1 to 3.
            for (int column = rect.left() / pieceSize; column <= rect.right() / pieceSize; ++column) {
                const QPoint origin(column * pieceSize, row * pieceSize);
                QImage &piece = m_pieces[{column, row}];
                if (piece.isNull()) {
                    piece = QImage(QSize(pieceSize, pieceSize) * ratio, QImage::Format_ARGB32_Premultiplied);
                    piece.setDevicePixelRatio(ratio);
                    piece.fill(Qt::transparent);
                    QPainter piecePainter(&piece);
                    // Each piece is a cut-out of the full-window drawing, shifted so that its own
                    // corner lands at 0, 0. That is why a new window size makes all of them
                    // useless.
                    piecePainter.translate(-origin);
                    paintBackground(piecePainter, m_palette, false, QSizeF(size()));
                }
                painter.drawImage(origin, piece);
            }
        }
    }
}

BackdropHost::BackdropHost(QWidget *parent)
    : QWidget(parent)
    , m_background(new PlenkBackground(this))
{
    m_background->lower();
}

void BackdropHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_background->lower();
}

} // namespace plenk
