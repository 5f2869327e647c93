/*
 * Draws one named symbol as a square pixmap, tinted when it is painted. Setters and the
 * environment callback only store a value and request a repaint; paintEvent then resolves the
 * colour and fetches the pixmap.
 */
#include "ui/views/SymbolView.h"

#include "ui/Environment.h"
#include "ui/SymbolImages.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk {

SymbolView::SymbolView(const QString &symbol, PaletteRole role, int size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_role(role)
    , m_size(size)
{
    ui::markDecorative(this);
    setFixedSize(size, size);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setRole(PaletteRole role)
{
    m_role = role;
    update();
}

void SymbolView::setColorOverride(const QColor &color)
{
    if (color == m_override)
        return;
    m_override = color;
    update();
}

QColor SymbolView::currentColor() const
{
    // An invalid colour means no override, so passing QColor() to setColorOverride brings the role
    // colour back.
    return m_override.isValid() ? m_override : color(m_palette, m_role);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The largest centred square: 30 by 20 would give side 20, drawn at x 5, y 0.
    const int side = std::min(width(), height());
    const QPixmap pixmap = symbolPixmap(m_symbol, currentColor(), side, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), pixmap);
}

} // namespace plenk
