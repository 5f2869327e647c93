#pragma once

#include "collections/CapturePacket.h"
#include "collections/PocketDraft.h"
#include "collections/PocketItem.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <memory>

namespace plenk {

class PocketIndexWriting;
class PocketSecurityScope;
class PocketWorker;

// The main-thread front of Pocket and the only owner of its worker. Creating it touches nothing
// on disk; the Pocket folder is first made or read by load(). Every operation runs on the
// worker's own thread, one at a time in the order called, and finishes (its QFuture) after its
// result has been applied here. A failure shows its sentence in errorMessage and leaves the
// items as they were.
class PocketStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PocketStore)
    Q_PROPERTY(QList<plenk::PocketItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(QStringList failureLines READ failureLines NOTIFY failureLinesChanged)
public:
    PocketStore(QString rootPath, std::shared_ptr<PocketSecurityScope> scope,
        std::shared_ptr<PocketIndexWriting> indexWriter, QObject *parent = nullptr);
    // Waits for the operation under way; its result is dropped.
    ~PocketStore() override;

    [[nodiscard]] const QList<PocketItem> &items() const { return m_items; }
    // True from the call of an operation until the result of the last one in flight is applied.
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    // A null text: no message.
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] QString statusMessage() const { return m_statusMessage; }
    [[nodiscard]] bool hasLoaded() const { return m_hasLoaded; }
    // The lines of the files the last addFiles could not add, for display.
    [[nodiscard]] QStringList failureLines() const { return m_failureLines; }
    [[nodiscard]] QString rootPath() const { return m_rootPath; }

    // Observers hear only of a change.
    void setBusy(bool busy);

    QFuture<void> load();
    // Saves a note or link draft as an item (nothing is written when it is already there).
    QFuture<void> saveDraft(const PocketDraft &draft);
    QFuture<void> addFiles(const QStringList &paths);
    QFuture<void> addData(const QByteArray &bytes, PocketKind kind, const QString &title, const QString &extension);
    // Ends with alreadyInPocket(true) when the capture was there before, and writes nothing then.
    QFuture<void> importCapture(const CapturePacket &packet);
    QFuture<void> remove(const QUuid &id);
    QFuture<void> exportItem(const QUuid &id, const QString &destination);
    void clearMessages();

Q_SIGNALS:
    void itemsChanged();
    void isBusyChanged(bool isBusy);
    void errorMessageChanged();
    void statusMessageChanged();
    void hasLoadedChanged();
    void failureLinesChanged();
    // The outcome of a successful importCapture.
    void captureImported(const QUuid &id, bool alreadyInPocket);

private:
    struct Outcome {
        std::optional<PocketFailure> failure;
        QList<PocketItem> items;
        QStringList failureLines;
        int added = 0; // importCapture: 0 when the capture was already there
    };
    template<typename Work, typename Apply> QFuture<void> run(Work work, Apply apply);
    void setItems(const QList<PocketItem> &items);
    void setErrorMessage(const QString &message);
    void setStatusMessage(const QString &message);
    void setHasLoaded(bool loaded);
    void setFailureLines(const QStringList &lines);

    QString m_rootPath;
    std::shared_ptr<PocketWorker> m_worker;
    QThreadPool m_pool;
    int m_inFlight = 0;
    QList<PocketItem> m_items;
    bool m_isBusy = false;
    QString m_errorMessage;
    QString m_statusMessage;
    bool m_hasLoaded = false;
    QStringList m_failureLines;
};

} // namespace plenk

Q_DECLARE_METATYPE(plenk::PocketItem)
