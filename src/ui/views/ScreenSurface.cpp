/*
 * Paints a rounded, screen-coloured ground and keeps a separate child widget stacked over the
 * content for the scanlines and outline. The split is needed because a parent paints before its
 * children, so the surface itself could not draw over them. The overlay keeps no copy of the
 * theme: it reads the palette and transparency flag that the surface's environment callback
 * stores. resizeEvent and childEvent keep the overlay at full size and on top.
 */
#include "ui/views/ScreenSurface.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"
#include "ui/views/ThemeBinding.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plenk {

namespace {
constexpr double cornerRadius = 14;
constexpr double outlineWidth = 3;
} // namespace

// Drawn above the content: the scanlines and the frame's outline. Decorative.
class ScreenSurface::Overlay final : public QWidget {
public:
    explicit Overlay(ScreenSurface *surface)
        : QWidget(surface)
        , m_surface(surface)
    {
        ui::markDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF bounds = rect();
        // The clip keeps scanlines out of the rounded corners. It is restored before the outline
        // is stroked, so it does not affect the frame.
        if (!m_surface->m_reduceTransparency) {
            QPainterPath clip;
            clip.addRoundedRect(bounds, cornerRadius, cornerRadius);
            painter.save();
            painter.setClipPath(clip);
            drawScanlines(painter, bounds.width(), bounds.height());
            painter.restore();
        }
        const PlenkPalette &palette = m_surface->m_palette;
        QColor outline = palette.isDark() ? palette.line : palette.ink;
        outline.setAlphaF(palette.isDark() ? 0.62f : 0.55f);
        strokeRoundedRectInside(painter, bounds, cornerRadius, outline, outlineWidth);
    }

private:
    // Also this widget's parent, which owns the overlay.
    ScreenSurface *m_surface;
};

ScreenSurface::ScreenSurface(QWidget *parent)
    : QWidget(parent)
    , m_content(new QVBoxLayout(this))
    , m_overlay(nullptr)
{
    m_content->setContentsMargins(16, 14, 16, 14);
    // Created with the surface as parent but not added to the content layout, so content margins
    // do not shrink it.
    m_overlay = new Overlay(this);
    ui::bindTextColor(this, PaletteRole::phosphor);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_reduceTransparency = environment.reduceTransparency();
        update();
        m_overlay->update();
    });
}

bool ScreenSurface::showsScanlines() const
{
    // The same condition the overlay tests before drawing its lines.
    return !m_reduceTransparency;
}

void ScreenSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the overlay, so its geometry has to follow the surface here.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void ScreenSurface::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Content added after construction would stack above the scanlines; keep them on top.
    if (event->type() == QEvent::ChildPolished && m_overlay && event->child() != m_overlay)
        m_overlay->raise();
}

void ScreenSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // With reduced transparency the ground is one flat colour and the gradient below is skipped.
    if (m_reduceTransparency) {
        painter.fillPath(shape, m_palette.screen);
        return;
    }
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_palette.screen);
    gradient.setColorAt(1, m_palette.screenBottom);
    painter.fillPath(shape, gradient);
}

} // namespace plenk
