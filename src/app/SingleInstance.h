#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

namespace plenk {

// Keeps Plenk to one process per user session: a lock file in the runtime folder plus a name on
// the session bus. A second launch asks the first to show its main window and then leaves.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
    Q_CLASSINFO("D-Bus Interface", "org.plenk.Plenk")
public:
    static constexpr auto serviceName = "org.plenk.Plenk";
    static constexpr auto objectPath = "/org/plenk/Plenk";

    explicit SingleInstance(const QString &runtimeDir, QObject *parent = nullptr);
    // Under another bus name (tests, which share one session bus).
    SingleInstance(const QString &runtimeDir, QString busName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance. When false, the first instance has been asked
    // to show itself and this process should exit. Only a live Plenk of this user holding the
    // lock, or owning the bus name while no lock can be had, keeps this one from running; a
    // lock that cannot be created is reported on standard error.
    [[nodiscard]] bool claim();

    [[nodiscard]] QString lockFilePath() const;
    [[nodiscard]] bool holdsLock() const { return m_lock && m_lock->isLocked(); }
    // Why no lock could be had, or empty.
    [[nodiscard]] QString lockProblem() const { return m_lockProblem; }

    // Called when another launch asks to be shown.
    void setActivationHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }

public Q_SLOTS:
    // D-Bus: org.plenk.Plenk.Activate
    Q_SCRIPTABLE void Activate();

private:
    enum class LockOutcome { taken, heldByAnother, unavailable };
    LockOutcome takeLock();
    void activateOther(QDBusConnection &bus) const;

    QString m_runtimeDir;
    QString m_busName;
    QString m_lockProblem;
    std::unique_ptr<QLockFile> m_lock;
    std::function<void()> m_onActivate;
    bool m_registered = false;
};

} // namespace plenk
