/*
 * Shows the focus session's status as a small coloured dot beside a caption. The constructor fills
 * the caption once and then registers refresh() as the callback for later changes, so the label
 * holds no state that has to be kept in step by hand. The dot takes its colour from the
 * environment and is independent of the session.
 */
#include "app/views/FocusStatusPill.h"

#include "app/FocusStatus.h"
#include "focus/FocusSession.h"
#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace plenk {

namespace {

class AccentDot final : public QWidget {
public:
    explicit AccentDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(5, 5);
        ui::markDecorative(this);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_color = environment.palette().green;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw a thin outline around the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

} // namespace

FocusStatusPill::FocusStatusPill(FocusSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new AccentDot(this), 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);

    m_text->setObjectName(QStringLiteral("shell.focusStatus"));
    // Status text is shown literally, even if it contains characters that look like markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAccessibleName(QStringLiteral("Focus status"));
    ui::bindFont(m_text, PlenkTheme::FunctionalText::caption);
    ui::bindTextColor(m_text, PaletteRole::mutedInk);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Filled in before observing, so the label has its text without waiting for a first change.
    refresh();
    observeFocusStatus(m_session, this, [this] { refresh(); });
}

void FocusStatusPill::refresh()
{
    // One reading feeds both the text and the description, so they describe the same moment.
    const FocusStatusReading reading = readFocusStatus(m_session);
    m_text->setText(reading.text());
    m_text->setAccessibleDescription(reading.statusTitle);
}

} // namespace plenk
