#pragma once

// The colour a widget's text is actually drawn in. Qt picks the palette colour by roles that
// depend on the parent (a label inside a button draws with ButtonText) and by the style, so only
// the drawing tells whether text shows against its background.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>

namespace plenk::test {

// The most covered pixel of the widget (or of `area` in it), painted on its own without its
// parents' background.
inline QColor drawnTextColour(QWidget *widget, QRect area = {})
{
    const QRect source = area.isNull() ? widget->rect() : area;
    QImage image(source.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(source), QWidget::DrawChildren);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    }
    return best;
}

inline bool nearColour(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace plenk::test
