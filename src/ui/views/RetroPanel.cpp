/*
 * Builds and paints a card whose visible body is smaller than the widget, because the shadow needs
 * room inside the widget's own bounds. The constructor stacks the header and the caller's content
 * layout inside margins that clear both shadow and padding. An environment callback then stores
 * the palette and two accessibility flags and asks for a repaint. paintEvent works from those
 * stored values and bodyRect, so drawing and layout both depend on shadowMargins.
 */
#include "ui/views/RetroPanel.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plenk {

namespace {
constexpr double cornerRadius = 12;
constexpr int padding = 20;
} // namespace

RetroPanel::RetroPanel(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title))
    , m_symbol(nullptr)
    , m_content(new QVBoxLayout)
{
    // Shadow room and padding add up: left and right 8 + 20 = 28, top 5 + 20 = 25, bottom 11 + 20
    // = 31. Without the shadow part, content would sit off-centre in the painted body.
    const QMargins shadow = shadowMargins();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        shadow.left() + padding, shadow.top() + padding, shadow.right() + padding, shadow.bottom() + padding);
    outer->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->setContentsMargins(0, 0, 0, 0);
    // Taken once from the normal text size, so the symbol keeps its size when the title's bound
    // font grows.
    const int symbolSize = PlenkTheme::pixelSize(PlenkTheme::FunctionalText::label, PlenkTextSize::normal) + 3;
    m_symbol = new SymbolView(symbol, PaletteRole::mutedInk, symbolSize, this);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_title->setParent(this);
    m_title->setObjectName(QStringLiteral("retroPanel.title"));
    m_title->setTextFormat(Qt::PlainText);
    ui::bindFont(m_title, PlenkTheme::FunctionalText::label);
    ui::bindTextColor(m_title, PaletteRole::mutedInk);
    ui::markHeading(m_title);
    header->addWidget(m_title, 1);
    outer->addLayout(header);

    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(16);
    outer->addLayout(m_content);
    // Takes up spare height, so header and content stay at the top when a neighbour makes the
    // panel taller.
    outer->addStretch(1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_increaseContrast = environment.increaseContrast();
        m_reduceTransparency = environment.reduceTransparency();
        update();
    });
}

void RetroPanel::addContent(QWidget *widget)
{
    m_content->addWidget(widget);
}

QString RetroPanel::title() const
{
    return m_title->text();
}

QRectF RetroPanel::bodyRect() const
{
    // A 200 by 100 widget gives a body at (8, 5) of 184 by 84.
    return QRectF(rect()).marginsRemoved(shadowMargins().toMarginsF());
}

void RetroPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF body = bodyRect();
    // A widget no more than 16 wide or 16 high has no body left once the shadow margins are
    // removed.
    if (body.isEmpty())
        return;

    QColor shadow = m_palette.shadowColor;
    shadow.setAlphaF(m_palette.isDark() ? 0.22f : 0.09f);
    drawSoftShadow(painter, body, cornerRadius, shadow, 8, 3);

    painter.setPen(Qt::NoPen);
    if (m_reduceTransparency) {
        painter.setBrush(m_palette.panel);
    } else {
        QLinearGradient gradient(body.topLeft(), body.bottomRight());
        gradient.setColorAt(0, m_palette.paper);
        gradient.setColorAt(1, m_palette.panel);
        painter.setBrush(gradient);
    }
    painter.drawRoundedRect(body, cornerRadius, cornerRadius);

    QColor outline = m_palette.ink;
    // Increased contrast keeps the opaque ink; otherwise the line colour is softened to 80
    // percent.
    if (!m_increaseContrast) {
        outline = m_palette.line;
        outline.setAlphaF(0.8f);
    }
    strokeRoundedRectInside(painter, body, cornerRadius, outline, 1);
}

} // namespace plenk
