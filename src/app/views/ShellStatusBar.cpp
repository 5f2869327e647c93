#include "app/views/ShellStatusBar.h"

#include "app/views/FocusStatusPill.h"
#include "ui/Environment.h"
#include "ui/PlenkTheme.h"

#include <QEvent>
#include <QPainter>

namespace plenk {

namespace {

constexpr int statusHorizontalPadding = 28;
constexpr int statusVerticalPadding = 12;
constexpr int statusSpacing = 8;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QSize preferredSize(const QWidget *widget)
{
    return widget->sizeHint().expandedTo(widget->minimumSize());
}

} // namespace

ShellStatusBar::ShellStatusBar(FocusStatusPill *pill, QWidget *parent)
    : QWidget(parent)
    , m_pill(pill)
{
    setObjectName(QStringLiteral("shell.statusBar"));
    m_pill->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_hairline = withAlpha(environment.palette().line, 0.5);
        updateGeometry();
        update();
    });
}

void ShellStatusBar::setSoundControls(QWidget *controls)
{
    if (m_sound && m_sound != controls)
        m_sound->deleteLater();
    m_sound = controls;
    if (controls) {
        controls->setParent(this);
        controls->show();
    }
    updateGeometry();
    arrange();
}

bool ShellStatusBar::fitsOneRow(int width) const
{
    const int sound = m_sound ? preferredSize(m_sound).width() + statusSpacing : 0;
    return preferredSize(m_pill).width() + sound + 2 * statusHorizontalPadding <= width;
}

int ShellStatusBar::heightForWidth(int width) const
{
    const int pill = preferredSize(m_pill).height();
    const int sound = m_sound ? preferredSize(m_sound).height() : 0;
    const int content = fitsOneRow(width) ? std::max(pill, sound) : pill + (m_sound ? statusSpacing + sound : 0);
    return content + 2 * statusVerticalPadding;
}

QSize ShellStatusBar::sizeHint() const
{
    const int sound = m_sound ? preferredSize(m_sound).width() + statusSpacing : 0;
    const int width = preferredSize(m_pill).width() + sound + 2 * statusHorizontalPadding;
    return {width, heightForWidth(width)};
}

QSize ShellStatusBar::minimumSizeHint() const
{
    return {0, heightForWidth(this->width() > 0 ? this->width() : sizeHint().width())};
}

void ShellStatusBar::arrange()
{
    const QRect area = rect().adjusted(
        statusHorizontalPadding, statusVerticalPadding, -statusHorizontalPadding, -statusVerticalPadding);
    const QSize pill = preferredSize(m_pill);
    const bool stacked = !fitsOneRow(width());
    if (stacked != m_stacked) {
        m_stacked = stacked;
        // The bar's height follows the arrangement.
        setFixedHeight(heightForWidth(width()));
    }
    if (!m_sound) {
        m_pill->setGeometry(area.left(), area.top() + (area.height() - pill.height()) / 2, pill.width(), pill.height());
        return;
    }
    const QSize sound = preferredSize(m_sound);
    if (!stacked) {
        const int rowHeight = area.height();
        m_pill->setGeometry(area.left(), area.top() + (rowHeight - pill.height()) / 2, pill.width(), pill.height());
        m_sound->setGeometry(area.right() + 1 - sound.width(), area.top() + (rowHeight - sound.height()) / 2,
            sound.width(), sound.height());
    } else {
        m_pill->setGeometry(area.left(), area.top(), pill.width(), pill.height());
        const int width = std::min(sound.width(), area.width());
        m_sound->setGeometry(
            area.right() + 1 - width, area.top() + pill.height() + statusSpacing, width, sound.height());
    }
}

void ShellStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setFixedHeight(heightForWidth(width()));
    arrange();
}

bool ShellStatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        setFixedHeight(heightForWidth(width()));
        arrange();
    }
    return QWidget::event(event);
}

void ShellStatusBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(QRect(0, 0, width(), 1), m_hairline);
}

} // namespace plenk
