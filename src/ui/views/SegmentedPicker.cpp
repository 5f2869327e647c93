/*
 * Lays out checkable buttons in a padded row and paints the shared rounded ground behind them.
 * Each segment follows the environment itself for palette and font, while the picker follows it
 * only for the colours of the ground. Checked, disabled and focused states are read at paint time,
 * so a segment stores nothing but its palette.
 */
#include "ui/views/SegmentedPicker.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace plenk {

namespace {

// One segment, on the accent when chosen; muted while disabled.
class Segment final : public QAbstractButton {
public:
    Segment(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            setFont(environment.font(PlenkTheme::FunctionalText::body));
            // The size hint is measured from the font, so the layout has to ask again after a font
            // change.
            updateGeometry();
            update();
        });
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Text 40 wide and 17 high gives 68 by 29: 14 on either side, 6 above and below.
        return {14 + metrics.horizontalAdvance(text()) + 14, 6 + metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A checked segment keeps this label colour even when disabled and only its fill fades to
        // 45 percent. A disabled unchecked one has no fill, so its label is muted instead.
        QColor label = isChecked() ? m_palette.primaryLabel : m_palette.ink;
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 5, 5);
            QColor fill = m_palette.green;
            if (!isEnabled())
                fill.setAlphaF(0.45F);
            painter.fillPath(shape, fill);
        } else if (!isEnabled()) {
            label = m_palette.mutedInk;
        }
        // The ring is inset by one pixel and switches to the label colour on a checked segment,
        // since green on the green fill would not show.
        if (hasFocus()) {
            strokeRoundedRectInside(
                painter, rect().adjusted(1, 1, -1, -1), 4, isChecked() ? m_palette.primaryLabel : m_palette.green, 1.5);
        }
        painter.setPen(label);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    PlenkPalette m_palette;
};

} // namespace

SegmentedPicker::SegmentedPicker(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // Never wider than its segments need, and of fixed height, so spare room goes to its
    // neighbours.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

// The picker owns the returned button. No button group is set up, so checking one segment does not
// uncheck the others; the caller's model has to do that.
QAbstractButton *SegmentedPicker::addSegment(const QString &text, const QString &objectName)
{
    auto *segment = new Segment(text, this);
    segment->setObjectName(objectName);
    m_layout->addWidget(segment);
    return segment;
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, m_palette.panel);
    strokeRoundedRectInside(painter, rect(), 6, m_palette.line, 1);
}

} // namespace plenk
