/*
 * Builds the texts shown when leaving has to wait, by joining the caller's action phrase to fixed
 * sentences; displaying them is left to a presenter.
 */
#include "app/ExitAlertPresenter.h"

namespace plenk {

ExitAlert exitBusyAlert(const QString &action)
{
    return {
        QStringLiteral("Plenk is finishing your current action."),
        QStringLiteral("Please wait for it to finish before ") + action + QStringLiteral(". Your editor stays open."),
    };
}

ExitAlert exitUnsavedAlert(const std::optional<QString> &draftsError, const QString &action)
{
    // An empty reason would leave the second sentence hanging on its own.
    const QString reason = draftsError && !draftsError->isEmpty()
        ? *draftsError
        : QStringLiteral("The local draft could not be written.");
    // With no reason and "quitting Plenk", the second text is "The local draft could not be
    // written. Keep editing or deliberately discard the draft before quitting Plenk."
    return {
        QStringLiteral("Your latest draft has not been saved."),
        reason + QStringLiteral(" Keep editing or deliberately discard the draft before ") + action
            + QStringLiteral("."),
    };
}

} // namespace plenk
