/*
 * Builds the heading once, in the constructor: three labels stacked in a column without margins,
 * with accessors that hand out the same labels afterwards.
 */
#include "ui/views/PageHeading.h"

#include "ui/PlenkTheme.h"
#include "ui/views/Accessibility.h"
#include "ui/views/ThemeBinding.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plenk {

PageHeading::PageHeading(const QString &eyebrow, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_eyebrow(new QLabel(eyebrow.toUpper(), this))
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_eyebrow->setObjectName(QStringLiteral("pageHeading.eyebrow"));
    m_title->setObjectName(QStringLiteral("pageHeading.title"));
    m_subtitle->setObjectName(QStringLiteral("pageHeading.subtitle"));
    for (QLabel *label : {m_eyebrow, m_title, m_subtitle}) {
        // Left on automatic, Qt would look for rich text in each string; as plain text, markup in
        // a caller's title shows as typed.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }

    // This font is set once, with 1.8 pixels added between letters, while the title and subtitle
    // get theirs through bindFont.
    QFont eyebrowFont = PlenkTheme::eyebrow();
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    m_eyebrow->setFont(eyebrowFont);
    ui::bindTextColor(m_eyebrow, PaletteRole::mutedInk);

    ui::bindFont(m_title, PlenkTheme::FunctionalText::title);
    ui::bindTextColor(m_title, PaletteRole::ink);
    ui::markHeading(m_title);

    ui::bindFont(m_subtitle, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(m_subtitle, PaletteRole::mutedInk);
    m_subtitle->setWordWrap(true);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace plenk
