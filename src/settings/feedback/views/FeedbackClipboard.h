#pragma once

#include <QString>

#include <memory>

namespace plenk {

// Where "Copy report" puts its text; tests answer it.
class FeedbackClipboard {
public:
    virtual ~FeedbackClipboard() = default;
    // Replaces the clipboard's content with `text`; false when the clipboard did not take it.
    [[nodiscard]] virtual bool copy(const QString &text) = 0;
};

// The desktop's clipboard. It reports no failure of its own, so the text is read back: a
// clipboard that is not served (no display connection, a refusing compositor) reads back
// something else.
[[nodiscard]] std::unique_ptr<FeedbackClipboard> makeSystemFeedbackClipboard();

} // namespace plenk
