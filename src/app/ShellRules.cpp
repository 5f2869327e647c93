/*
 * Stateless lookups from a module or the Focus state to a row, a digit or a text; nothing is
 * cached, so a caller asks again after each change.
 */
#include "app/ShellRules.h"

#include <algorithm>

namespace plenk {

PlenkModule highlightedModule(PlenkModule selection)
{
    switch (selection) {
    case PlenkModule::solitaire:
    case PlenkModule::minesweeper:
    case PlenkModule::utilities:
    case PlenkModule::coffee:
        return PlenkModule::shelf;
    case PlenkModule::today:
        return PlenkModule::home;
    // A module without a case lights its own row, so a new one opened from the shelf needs a case
    // above.
    default:
        return selection;
    }
}

PlenkModule screenModule(PlenkModule module)
{
    return isHidden(module) ? PlenkModule::home : module;
}

std::optional<int> goMenuShortcutDigit(PlenkModule module)
{
    const auto found = std::ranges::find(allPlenkModules, module);
    // Counts from zero: the first module gives 0 and so digit 1, the ninth gives 8 and so digit 9.
    // A module absent from the list gives the list's size.
    const auto position = static_cast<int>(std::distance(allPlenkModules.begin(), found));
    if (position <= 8)
        return position + 1;
    if (position == 9)
        return 0;
    return std::nullopt;
}

QString sidebarToggleTitle(bool navigationVisible)
{
    return navigationVisible ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar");
}

QString focusStatusText(bool needsRecoveryDecision, FocusSession::Phase phase, const QString &clockText)
{
    if (needsRecoveryDecision)
        return QStringLiteral("Focus · review saved session");
    switch (phase) {
    case FocusSession::Phase::idle:
        return QStringLiteral("A nicer place to be");
    case FocusSession::Phase::running:
        return QStringLiteral("Focus · ") + clockText;
    case FocusSession::Phase::paused:
        return QStringLiteral("Paused · ") + clockText;
    case FocusSession::Phase::completed:
        return QStringLiteral("Focus complete");
    }
    // Reached only by a value outside the four phases; the text is then empty.
    return {};
}

} // namespace plenk
