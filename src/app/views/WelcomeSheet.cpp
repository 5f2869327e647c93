#include "app/views/WelcomeSheet.h"

#include "app/PlenkStore.h"
#include "ui/Environment.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace plenk {

WelcomeSheet::WelcomeSheet(PlenkStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("welcome"));
    setWindowTitle(QStringLiteral("Welcome"));
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setAutoFillBackground(true);
    ui::bindNativePalette(this);
    ui::bindFont(this, PlenkTheme::FunctionalText::body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 36, 36, 28);
    layout->setSpacing(16);

    auto *heading = new QLabel(QStringLiteral("welcome to plenk."), this);
    heading->setObjectName(QStringLiteral("welcome.heading"));
    heading->setFont(PlenkTheme::makeFont(34, QFont::Black, PlenkTheme::Design::rounded));
    ui::bindTextColor(heading, PaletteRole::ink);

    auto *note = new QLabel(QStringLiteral("A little room for your day. Come in and look around."), this);
    note->setWordWrap(true);
    ui::bindFont(note, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(note, PaletteRole::mutedInk);

    auto *enter = new RetroButton(QStringLiteral("Enter Plenk"), true, this);
    enter->setObjectName(QStringLiteral("welcome.enter"));
    enter->setDefault(true);
    enter->setFocus(); // Return, Enter and Space take the one way in
    connect(enter, &QAbstractButton::clicked, this, [this] { m_store.completeWelcome(m_store.currentWelcomeDraft()); });

    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addWidget(enter, 0, Qt::AlignRight);
    setMinimumWidth(440);
}

bool WelcomeSheet::canDismiss() const
{
    return m_store.welcome().hasCompleted();
}

void WelcomeSheet::reject()
{
    if (!canDismiss())
        return;
    // Dismissing the sheet is how the window tells the store it is gone.
    m_store.setShowingWelcome(false);
    QDialog::reject();
}

void WelcomeSheet::closeEvent(QCloseEvent *event)
{
    if (!canDismiss()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace plenk
