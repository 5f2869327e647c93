/*
 * Reports trouble with the settings file in a strip that can be dismissed. The text is worked out
 * once, when the banner is built, so later changes in the defaults do not reach it. An empty text
 * means there is nothing to report, and the banner then hides itself.
 */
#include "app/views/SettingsBanner.h"

#include "platform/UserDefaults.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>

namespace plenk {

QString settingsBannerText(const platform::UserDefaults &defaults)
{
    QStringList sentences;
    if (!defaults.movedAsidePath().isEmpty()) {
        sentences.append(QStringLiteral("The settings file was damaged, so Plenk moved it aside to %1 and started "
                                        "with fresh settings.")
                             .arg(defaults.movedAsidePath()));
    }
    // A requested path with no open path means that opening failed; with no requested path there
    // is nothing to report. This test is independent of the one above, so both sentences can
    // appear, joined by a space.
    if (!defaults.requestedPath().isEmpty() && defaults.path().isEmpty()) {
        sentences.append(
            QStringLiteral("Plenk could not open its settings file at %1. Changes in this run will not be kept.")
                .arg(defaults.requestedPath()));
    }
    return sentences.join(u' ');
}

SettingsBanner::SettingsBanner(const platform::UserDefaults &defaults, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("settingsBanner"));
    setAccessibleName(QStringLiteral("Settings file"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    ui::bindNativePalette(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(12);
    auto *text = new QLabel(settingsBannerText(defaults), this);
    text->setObjectName(QStringLiteral("settingsBanner.text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse); // the path can be copied
    ui::bindFont(text, PlenkTheme::FunctionalText::callout);
    ui::bindTextColor(text, PaletteRole::ink);
    auto *dismiss = new RetroButton(QStringLiteral("Dismiss"), false, this);
    dismiss->setObjectName(QStringLiteral("settingsBanner.dismiss"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss the settings notice"));
    connect(dismiss, &QAbstractButton::clicked, this, &QWidget::hide);
    row->addWidget(text, 1);
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
    // An explicit hide is remembered by Qt, so showing the parent window later does not bring the
    // empty banner up.
    if (text->text().isEmpty())
        hide();
}

} // namespace plenk
