/*
 * Decides whether navigation must wait, because of the welcome, a modal widget, or a sheet,
 * meaning a window-modal window with a parent.
 */
#include "app/views/ShellGuards.h"

#include "app/PlenkStore.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace plenk {

namespace {

bool isSheet(const QWidget *window)
{
    return window->isWindow() && window->windowModality() == Qt::WindowModal && window->parentWidget();
}

bool carriesSheet(const QWidget *window)
{
    const auto dialogs = window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    return std::ranges::any_of(dialogs, [](const QDialog *dialog) { return dialog->isVisible() && isSheet(dialog); });
}

} // namespace

bool navigationIsBlocked(const PlenkStore &store)
{
    if (store.isShowingWelcome())
        return true;
    if (QApplication::activeModalWidget())
        return true;
    const QWidget *key = QApplication::activeWindow();
    if (!key)
        return false;
    // The active window may be the one under the sheet or the sheet itself, so both are tested.
    return carriesSheet(key) || isSheet(key);
}

} // namespace plenk
