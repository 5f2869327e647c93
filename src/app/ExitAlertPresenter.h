#pragma once

#include <QString>

#include <optional>

namespace plenk {

// What the exit confirmation tells the user when leaving has to wait.
struct ExitAlert {
    QString messageText;
    QString informativeText;

    friend bool operator==(const ExitAlert &, const ExitAlert &) = default;
};

// A Pocket or saved-desks operation is still running. `action` ends the sentence after "before"
// ("closing this window", "quitting Plenk").
[[nodiscard]] ExitAlert exitBusyAlert(const QString &action);
// A draft could not be written: the drafts' own reason, or a general one when they give none.
[[nodiscard]] ExitAlert exitUnsavedAlert(const std::optional<QString> &draftsError, const QString &action);

// Shows the exit confirmation's alerts, modally, on the main thread. The store decides what to
// show; the window shell decides how.
class ExitAlertPresenter {
public:
    enum class UnsavedChoice { keepEditing, tryAgain };

    static inline const QString keepOpenTitle = QStringLiteral("Keep Plenk open");
    static inline const QString keepEditingTitle = QStringLiteral("Keep editing");
    static inline const QString tryAgainTitle = QStringLiteral("Try saving again");

    ExitAlertPresenter() = default;
    ExitAlertPresenter(const ExitAlertPresenter &) = delete;
    ExitAlertPresenter &operator=(const ExitAlertPresenter &) = delete;
    virtual ~ExitAlertPresenter() = default;

    // The one button "Keep Plenk open"; returns once dismissed, whichever way.
    virtual void showBusy(const ExitAlert &alert) = 0;
    // "Keep editing" (the default, also Return and Escape), then "Try saving again".
    [[nodiscard]] virtual UnsavedChoice showUnsaved(const ExitAlert &alert) = 0;
};

} // namespace plenk
