#pragma once

#include "settings/feedback/FeedbackDraft.h"
#include "settings/feedback/FeedbackVersions.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace plenk {

class FeedbackClipboard;
class RetroButton;
class ThemedLabel;

// The feedback window's form: edits the draft in place, sends it, offers a plain-text copy
// instead, says who receives the message and what leaves the computer, and shows one status line.
// The draft outlives the form, so a send goes on when the window closes.
class FeedbackView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumPageSize {460, 540};

    // No clipboard: the desktop's.
    FeedbackView(FeedbackDraft &draft, FeedbackVersions versions, std::unique_ptr<FeedbackClipboard> clipboard = {},
        QWidget *parent = nullptr);
    ~FeedbackView() override;

    // What the status line shows, in its order of preference; none hides it.
    [[nodiscard]] std::optional<QString> statusLine() const;
    // The clear confirmation while it is shown.
    [[nodiscard]] QMessageBox *clearConfirmation() const { return m_confirmation; }

    void send();
    void copyReport();
    void askToClear();

Q_SIGNALS:
    // "Done" or Escape: the window goes away; the draft stays.
    void doneRequested();

private:
    void setCopyStatus(std::optional<QString> status);
    void refresh();
    void refreshMessage();

    FeedbackDraft &m_draft;
    FeedbackVersions m_versions;
    std::unique_ptr<FeedbackClipboard> m_clipboard;
    std::optional<QString> m_copyStatus;
    QPointer<QMessageBox> m_confirmation;

    QWidget *m_kindPicker;
    std::vector<std::function<void()>> m_kindRefreshes;
    QLabel *m_prompt;
    QPlainTextEdit *m_editor;
    ThemedLabel *m_count;
    QLabel *m_limit;
    QCheckBox *m_includeVersions;
    std::function<void()> m_includeVersionsRefresh;
    QLabel *m_versionLines;
    RetroButton *m_send;
    RetroButton *m_copy;
    QLabel *m_status;
    RetroButton *m_clear;
    RetroButton *m_done;
};

} // namespace plenk
