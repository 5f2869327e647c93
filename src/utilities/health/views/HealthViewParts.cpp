/*
 * Builds the labels and tiles the health screens share. Labels take their font and colour through
 * theme bindings instead of fixed values. A tile creates its value label and both description
 * labels once, and later calls to display only replace texts and show or hide lines.
 */
#include "utilities/health/views/HealthViewParts.h"

#include "ui/Environment.h"
#include "ui/views/ThemeBinding.h"

#include <QVBoxLayout>

namespace plenk::health {

QLabel *makeLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
    // Characters such as < or & in a text appear literally instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    ui::bindFont(label, role);
    ui::bindTextColor(label, color);
    if (wrap) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// Starts as an ordinary label, then replaces the role's font with a monospaced one of the same
// size and weight. The size is worked out again from the environment's text size each time the
// callback runs.
QLabel *makeDigitsLabel(PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent)
{
    auto *label = makeLabel(QString(), role, color, parent);
    ui::Environment::follow(label, [label, role](ui::Environment &environment) {
        const QFont font = PlenkTheme::makeFont(PlenkTheme::pixelSize(role, environment.textSize()),
            PlenkTheme::weight(role), PlenkTheme::Design::monospaced);
        if (label->font() != font)
            label->setFont(font);
    });
    return label;
}

void setAccessibleValue(QWidget *widget, const QString &value)
{
    widget->setAccessibleDescription(value);
}

ReadingTile::ReadingTile(const QString &title, const QString &symbol, const QString &identifier, QWidget *parent)
    : RetroPanel(title, symbol, parent)
    , m_value(makeDigitsLabel(PlenkTheme::FunctionalText::title, PaletteRole::ink, this))
{
    setObjectName(identifier + QStringLiteral(".tile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_value->setObjectName(identifier);
    addContent(m_value);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // Object names count from 1, so the first line ends in ".description1".
    for (std::size_t i = 0; i < m_descriptions.size(); ++i) {
        m_descriptions[i]
            = makeLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this, true);
        m_descriptions[i]->setObjectName(identifier + QStringLiteral(".description") + QString::number(i + 1));
        lines->addWidget(m_descriptions[i]);
    }
    contentLayout()->addLayout(lines);
}

void ReadingTile::display(const TileText &text)
{
    m_value->setText(text.value);
    m_value->setAccessibleName(text.accessibleName);
    setAccessibleValue(m_value, text.accessibleValue);
    for (std::size_t i = 0; i < m_descriptions.size(); ++i) {
        // With one description the second label is emptied and hidden, so it takes no room in the
        // layout. Entries past the second are ignored.
        const bool present = static_cast<qsizetype>(i) < text.descriptions.size();
        m_descriptions[i]->setText(present ? text.descriptions.at(static_cast<qsizetype>(i)) : QString());
        m_descriptions[i]->setVisible(present);
    }
}

} // namespace plenk::health
