#include "app/views/ExitAlertBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace plenk {

namespace {

void fill(QMessageBox &box, const ExitAlert &alert)
{
    box.setObjectName(QStringLiteral("exitAlert"));
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
}

} // namespace

MessageBoxExitAlertPresenter::MessageBoxExitAlertPresenter(QWidget *parent)
    : m_parent(parent)
{
}

void MessageBoxExitAlertPresenter::showBusy(const ExitAlert &alert)
{
    QMessageBox box(m_parent.data());
    fill(box, alert);
    QPushButton *keep = box.addButton(keepOpenTitle, QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("exitAlert.keepOpen"));
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
}

ExitAlertPresenter::UnsavedChoice MessageBoxExitAlertPresenter::showUnsaved(const ExitAlert &alert)
{
    QMessageBox box(m_parent.data());
    fill(box, alert);
    // One role for both, so that they keep this order on every desktop's button layout.
    QPushButton *keep = box.addButton(keepEditingTitle, QMessageBox::ActionRole);
    keep->setObjectName(QStringLiteral("exitAlert.keepEditing"));
    QPushButton *retry = box.addButton(tryAgainTitle, QMessageBox::ActionRole);
    retry->setObjectName(QStringLiteral("exitAlert.tryAgain"));
    // Return and Escape both keep the draft on screen: leaving needs a deliberate choice.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == retry ? UnsavedChoice::tryAgain : UnsavedChoice::keepEditing;
}

} // namespace plenk
