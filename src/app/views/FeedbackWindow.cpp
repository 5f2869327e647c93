#include "app/views/FeedbackWindow.h"

#include "app/PlenkStore.h"
#include "ui/Environment.h"
#include "ui/views/PageHeading.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/ThemeBinding.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plenk {

FeedbackWindow::FeedbackWindow(PlenkStore &store, AccessibilitySettings *accessibility, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_kindLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("feedback"));
    setWindowTitle(QStringLiteral("Feedback · plenk."));
    resize(defaultSize);

    // The palette of the selected Space; the store itself stays out of this window.
    auto *environment = new ui::Environment(this);
    environment->setPalette(PlenkPalette::forSpace(store.selectedSpace()));
    environment->followReading(store.reading());
    if (accessibility)
        environment->followAccessibility(*accessibility);
    connect(&store, &PlenkStore::selectedSpaceChanged, environment,
        [environment](SpacePreset space) { environment->setPalette(PlenkPalette::forSpace(space)); });
    environment->attachTo(this);
    ui::bindNativePalette(this);
    ui::bindFont(this, PlenkTheme::FunctionalText::body);

    auto *host = new BackdropHost(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(host);

    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);
    layout->addWidget(new PageHeading(QStringLiteral("Feedback"), QStringLiteral("Tell us how it's going"),
        QStringLiteral("A note, an idea or a bug: every message is read."), host));
    m_kindLabel->setParent(host);
    m_kindLabel->setObjectName(QStringLiteral("feedback.kind"));
    ui::bindFont(m_kindLabel, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(m_kindLabel, PaletteRole::mutedInk);
    layout->addWidget(m_kindLabel);
    layout->addStretch(1);
    showKind();
}

void FeedbackWindow::openFor(PlenkCommands::FeedbackKind kind)
{
    m_kind = kind;
    showKind();
    show();
    raise();
    activateWindow();
}

void FeedbackWindow::showKind()
{
    m_kindLabel->setText(
        m_kind == PlenkCommands::FeedbackKind::bug ? QStringLiteral("Report a bug") : QStringLiteral("Leave feedback"));
}

} // namespace plenk
