#pragma once

#include "files/InboxModel.h"
#include "files/InboxWorker.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The inbox's state on the main thread: the connected Downloads and Screenshots folders and what
// an inbox screen would show. It owns the disk worker and the opener. It is made by the deferred
// services and only reads the stored sources: nothing is resolved or listed when it is made.
class InboxController final : public QObject {
    Q_OBJECT
public:
    // Without a worker, one over `accessProvider` (the system one when none); without an opener,
    // the system one.
    explicit InboxController(platform::UserDefaults &defaults, std::shared_ptr<InboxWorker> worker = {},
        std::shared_ptr<InboxItemOpening> opener = {}, std::shared_ptr<FileAccessProvider> accessProvider = {},
        QObject *parent = nullptr);
    ~InboxController() override;

    static QString savedAccessUnreadableSentence();

    [[nodiscard]] const QList<InboxSource> &sources() const { return m_sources; }
    [[nodiscard]] const QList<InboxItem> &items() const { return m_items; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Observers hear of a change only: setting the text already held is silent.
    void setErrorMessage(const std::optional<QString> &message);
    [[nodiscard]] const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    [[nodiscard]] const std::optional<FilePreview> &preview() const { return m_preview; }
    [[nodiscard]] const std::optional<QString> &previewItemID() const { return m_previewItemID; }
    [[nodiscard]] const QSet<QUuid> &truncatedSources() const { return m_truncatedSources; }
    [[nodiscard]] const QHash<QUuid, int> &skippedCounts() const { return m_skippedCounts; }
    [[nodiscard]] const QHash<QUuid, QString> &sourceErrors() const { return m_sourceErrors; }

    [[nodiscard]] InboxWorker &worker() const { return *m_worker; }
    [[nodiscard]] InboxItemOpening &opener() const { return *m_opener; }

Q_SIGNALS:
    void errorMessageChanged();

private:
    QList<InboxSource> m_sources;
    QList<InboxItem> m_items;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    std::optional<FilePreview> m_preview;
    std::optional<QString> m_previewItemID;
    QSet<QUuid> m_truncatedSources;
    QHash<QUuid, int> m_skippedCounts;
    QHash<QUuid, QString> m_sourceErrors;
    platform::UserDefaults &m_defaults;
    std::shared_ptr<InboxWorker> m_worker;
    std::shared_ptr<InboxItemOpening> m_opener;
};

} // namespace plenk
