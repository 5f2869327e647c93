#pragma once

#include "space/SpacePreset.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGui/qrgb.h>

#include <initializer_list>

class QPainter;

namespace plenk {

class SpaceIllustrations;

// The drawing operations of the drawn backdrops. Geometry is in unit coordinates of a canvas of
// `canvas` points: a unit point (x, y) lies at (x W, y H).

// The dots of an ordered-dither fill over `rect` (points): one per cell whose Bayer value is
// below `level` (0 draws none, 16 every cell), each at most 1.5 points square and inside `rect`.
[[nodiscard]] QList<QRectF> ditherDots(const QRectF &rect, int level, double cell);
// Those dots, filled as one path.
void fillDitheredRect(QPainter &painter, QSizeF canvas, QRgb color, int level, double cell, const QRectF &unitRect);
void fillPolygon(QPainter &painter, QSizeF canvas, std::initializer_list<QPointF> unitPoints, QRgb color);
// Square caps, miter joins with limit 10.
void strokePolyline(
    QPainter &painter, QSizeF canvas, std::initializer_list<QPointF> unitPoints, QRgb color, double lineWidth);

// The procedural picture of a Space, covering the whole canvas; nothing on an empty canvas.
void drawSpaceScene(QPainter &painter, SpacePreset space, QSizeF canvas);

// The backdrop of a Space: its illustration (with the CRT overlay) when it exists in
// `illustrations`, the procedural picture otherwise.
void drawSpaceSceneDrawing(
    QPainter &painter, SpacePreset space, QSizeF canvas, const SpaceIllustrations &illustrations);

} // namespace plenk
