#pragma once

#include "settings/feedback/views/FeedbackClipboard.h"

#include <QSize>
#include <QWidget>

#include <memory>

namespace plenk {

class AccessibilitySettings;
class FeedbackView;
class PlenkStore;
struct FeedbackVersions;

// The feedback window, "Feedback · plenk.": the feedback form over the store's draft, in the
// palette of the selected Space. The versions are read once, when the window is built.
class FeedbackWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize {560, 650};

    // Follows `accessibility` when given (the desktop's settings, as the main window does).
    // No versions: the running app's and system's. No clipboard: the desktop's.
    explicit FeedbackWindow(PlenkStore &store, AccessibilitySettings *accessibility = nullptr,
        const FeedbackVersions *versions = nullptr, std::unique_ptr<FeedbackClipboard> clipboard = {},
        QWidget *parent = nullptr);

    [[nodiscard]] FeedbackView *view() const { return m_view; }
    // Shows the window, or brings it to the front, and activates it.
    void present();

private:
    FeedbackView *m_view;
};

} // namespace plenk
