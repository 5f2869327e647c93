/*
 * Builds zero-margin layouts and word-wrapped labels, so the spacing between items is the caller's
 * choice and no outer margin is added.
 */
#include "ui/views/KitLayout.h"

#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace plenk::ui {

// With an owner, the layout is installed on that widget; with null it has no parent and the caller
// must add it to another layout.
QVBoxLayout *stack(int spacing, QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(int spacing, QWidget *owner)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel *wrappedLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    bindFont(label, role);
    bindTextColor(label, colour);
    return label;
}

} // namespace plenk::ui
