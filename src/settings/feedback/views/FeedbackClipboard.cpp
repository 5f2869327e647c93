/*
 * Puts text on the desktop clipboard through QClipboard and compares what it holds afterwards.
 */
#include "settings/feedback/views/FeedbackClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plenk {

namespace {

class SystemFeedbackClipboard final : public FeedbackClipboard {
public:
    bool copy(const QString &text) override
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        // Without this, the same text left from an earlier copy could match below even if
        // setText() had no effect.
        clipboard->clear();
        clipboard->setText(text);
        return clipboard->text() == text;
    }
};

} // namespace

std::unique_ptr<FeedbackClipboard> makeSystemFeedbackClipboard()
{
    return std::make_unique<SystemFeedbackClipboard>();
}

} // namespace plenk
