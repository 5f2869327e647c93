#include "ui/views/ThemedLabel.h"

#include "ui/Environment.h"

namespace plenk {

ThemedLabel::ThemedLabel(const QString &text, PlenkTheme::FunctionalText font, PaletteRole color, QWidget *parent)
    : QLabel(text, parent)
    , m_font(font)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    // The colour set below is the one drawn, whatever the parent: inside a button Qt would
    // otherwise draw with ButtonText, inside a scroll area with Text.
    setForegroundRole(QPalette::WindowText);
    ui::Environment::follow(this, [this](ui::Environment &) { apply(); });
}

void ThemedLabel::setColorRole(PaletteRole role)
{
    if (role == m_color)
        return;
    m_color = role;
    apply();
}

void ThemedLabel::setMonospacedDigits(bool on)
{
    if (on == m_monospaced)
        return;
    m_monospaced = on;
    apply();
}

void ThemedLabel::setWrapping()
{
    setWordWrap(true);
    // Top-aligned, so a row that is taller than the text never floats it to the middle.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ThemedLabel::apply()
{
    const ui::Environment &environment = ui::Environment::of(this);
    QFont font = environment.font(m_font);
    if (m_monospaced) {
        font = PlenkTheme::makeFont(PlenkTheme::pixelSize(m_font, environment.textSize()), PlenkTheme::weight(m_font),
            PlenkTheme::Design::monospaced);
    }
    if (this->font() != font)
        setFont(font);
    const QColor colour = color(environment.palette(), m_color);
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    setPalette(palette);
}

} // namespace plenk
