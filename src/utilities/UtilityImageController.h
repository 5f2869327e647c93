#pragma once

#include "utilities/UtilityImageOptions.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace plenk {

class UtilityImageWorker;

// The image utility's observable state and its operations, on the main thread. All file and
// image work goes to the worker; this object keeps the selection, the options, the busy flag,
// the message and the last saved copy, and refuses overlapping work while busy.
class UtilityImageController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtilityImageController)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
public:
    explicit UtilityImageController(QObject *parent = nullptr);
    ~UtilityImageController() override;

    [[nodiscard]] const std::optional<UtilityImageInfo> &selected() const { return m_selected; }
    [[nodiscard]] const UtilityImageOptions &options() const { return m_options; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<UtilityImageExport> &lastExport() const { return m_lastExport; }

    // An equal value changes nothing; a different one hides the last result and message.
    void setOptions(const UtilityImageOptions &options);
    // One field edited in place, as the screen's controls do: observers hear of it whether or
    // not the value changed; the result and message go only when it did.
    void editOptions(const std::function<void(UtilityImageOptions &)> &edit);

    // The message that would stop an export now; none without a selection.
    [[nodiscard]] std::optional<QString> validate() const;
    [[nodiscard]] std::optional<QSize> plannedSize() const;
    [[nodiscard]] QString suggestedFileName() const;

    // Each finishes after the state has been updated; while busy they return at once.
    QFuture<void> select(const QUrl &url);
    QFuture<void> exportCopy(const QUrl &destination);
    void reset();
    void clearError();

    [[nodiscard]] static QString errorText(UtilityImageError error);
    // For a failure that is not one of the utility's own.
    [[nodiscard]] static QString fallbackErrorText();

Q_SIGNALS:
    void selectedChanged();
    void optionsChanged();
    void isBusyChanged(bool isBusy);
    void errorChanged();
    void lastExportChanged();

private:
    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);
    void setSelected(const std::optional<UtilityImageInfo> &selected);
    void setLastExport(const std::optional<UtilityImageExport> &lastExport);
    void afterOptionsChanged();

    std::optional<UtilityImageInfo> m_selected;
    UtilityImageOptions m_options;
    bool m_isBusy = false;
    std::optional<QString> m_error;
    std::optional<UtilityImageExport> m_lastExport;
    std::unique_ptr<UtilityImageWorker> m_worker;
};

// The save panel's default name: the source's name without its last extension (control and
// format scalars, "/" and ":" made "-", cut to 160 characters, "image" when empty, or without a
// source), then "-plenk." and the format's extension.
[[nodiscard]] QString utilitySuggestedFileName(const std::optional<QUrl> &source, UtilityImageFormat format);

} // namespace plenk
