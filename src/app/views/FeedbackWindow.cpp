/*
 * Puts a FeedbackView into a top-level window that has its own Environment for palette, reading
 * and accessibility settings. The constructor takes the current values from the store, then a
 * connection keeps the palette in step with the selected Space. The view sits inside a backdrop
 * that fills the window, and its done signal closes the window.
 */
#include "app/views/FeedbackWindow.h"

#include "app/PlenkStore.h"
#include "settings/feedback/views/FeedbackClipboard.h"
#include "settings/feedback/views/FeedbackView.h"
#include "ui/Environment.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/ThemeBinding.h"

#include <QVBoxLayout>

namespace plenk {

FeedbackWindow::FeedbackWindow(PlenkStore &store, AccessibilitySettings *accessibility,
    const FeedbackVersions *versions, std::unique_ptr<FeedbackClipboard> clipboard, QWidget *parent)
    : QWidget(parent, Qt::Window)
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
    // The environment is the context object, so the connection ends with it and the captured
    // pointer is not used after that.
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
    layout->setContentsMargins(0, 0, 0, 0);
    // A null `versions` falls back to the current ones; the clipboard's ownership moves on into
    // the view.
    m_view = new FeedbackView(
        store.feedback(), versions ? *versions : FeedbackVersions::current(), std::move(clipboard), host);
    layout->addWidget(m_view);
    connect(m_view, &FeedbackView::doneRequested, this, &QWidget::close);
}

void FeedbackWindow::present()
{
    show();
    raise();
    activateWindow();
}

} // namespace plenk
