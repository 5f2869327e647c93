#pragma once

#include "shelf/PersonalShelfApp.h"
#include "shelf/PersonalShelfProvider.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>

namespace plenk {

namespace platform {
class UserDefaults;
}

class PersonalShelfWorker;

// The user's own applications on the App shelf: the saved list, each entry's last known state
// and icon, and the operations of the shelf's screens. Lives on the main thread; all file work
// runs on its worker. While an add, locate, launch or refresh runs (`isBusy`), the others return
// at once and remove and move are ignored, so an entry found before a wait is still the same
// entry after it.
class PersonalAppShelf final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalAppShelf)
    Q_PROPERTY(QList<PersonalShelfApp> apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString lastActionMessage READ lastActionMessage NOTIFY lastActionMessageChanged)

public:
    static inline const QString savedListKey = QStringLiteral("plenk.shelf.personal-apps.v1");

    // Loads the saved list; checks nothing on disk (every entry starts unchecked). `launcher`
    // and `provider` default to the system's.
    explicit PersonalAppShelf(platform::UserDefaults &defaults, std::unique_ptr<PersonalShelfLaunching> launcher = {},
        std::unique_ptr<PersonalShelfProvider> provider = {}, QObject *parent = nullptr);
    ~PersonalAppShelf() override;

    [[nodiscard]] const QList<PersonalShelfApp> &apps() const { return m_apps; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // The last failure sentence(s), one per line; empty when there is none.
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    // The last success sentence; empty when there is none.
    [[nodiscard]] QString lastActionMessage() const { return m_lastActionMessage; }
    // Unchecked when nothing is recorded.
    [[nodiscard]] PersonalShelfAppStatus status(const QUuid &id) const;
    // A null image when there is none.
    [[nodiscard]] QImage icon(const QUuid &id) const;

    // Checks every entry, one after another, recording statuses and icons.
    QCoro::Task<> refresh();
    // Adds the chosen entries in order; reports through the two messages.
    QCoro::Task<> add(QStringList paths);
    // Locates an entry again at `path`; true when it was reconnected.
    QCoro::Task<bool> reconnect(QUuid id, QString path);
    QCoro::Task<> launch(QUuid id);
    // Takes the entry off the shelf; the application stays where it is.
    void remove(const QUuid &id);
    // Moves the entry by `offset` places (negative: towards the front), clamped to the ends.
    void move(const QUuid &id, int offset);
    // Writes the saved list; false when it could not be stored.
    bool save();

Q_SIGNALS:
    void appsChanged();
    void isBusyChanged();
    void errorMessageChanged();
    void lastActionMessageChanged();
    void statusesChanged();
    void iconsChanged();

private:
    void load();
    void startWork();
    void finishWork();
    void setBusy(bool busy);
    void setErrorMessage(const QString &text);
    void setLastActionMessage(const QString &text);
    void setStatus(const QUuid &id, const PersonalShelfAppStatus &status);
    void setIcon(const QUuid &id, const QByteArray &data);
    void forget(const QUuid &id);
    [[nodiscard]] qsizetype indexOf(const QUuid &id) const;

    platform::UserDefaults &m_defaults;
    std::shared_ptr<PersonalShelfWorker> m_worker;
    QList<PersonalShelfApp> m_apps;
    bool m_busy = false;
    QString m_errorMessage;
    QString m_lastActionMessage;
    QHash<QUuid, PersonalShelfAppStatus> m_statuses;
    QHash<QUuid, QImage> m_icons;
};

} // namespace plenk
