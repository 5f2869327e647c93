#pragma once

#include "app/views/PlenkCommands.h"

#include <QWidget>

class QLabel;

namespace plenk {

class AccessibilitySettings;
class PlenkStore;

// The feedback window, "Feedback · plenk.": for now only its frame, in the palette of the
// selected Space, telling which kind of report was asked for.
class FeedbackWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize {560, 650};

    // Follows `accessibility` when given (the desktop's settings, as the main window does).
    explicit FeedbackWindow(
        PlenkStore &store, AccessibilitySettings *accessibility = nullptr, QWidget *parent = nullptr);

    [[nodiscard]] PlenkCommands::FeedbackKind kind() const { return m_kind; }
    // Sets the kind of report, then shows the window or brings it to the front.
    void openFor(PlenkCommands::FeedbackKind kind);

private:
    void showKind();

    PlenkCommands::FeedbackKind m_kind = PlenkCommands::FeedbackKind::feedback;
    QLabel *m_kindLabel;
};

} // namespace plenk
