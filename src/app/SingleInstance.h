#pragma once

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
    ~SingleInstance() override;

    // True when this process is the one instance. When false, the first instance has been asked
    // to show itself and this process should exit.
    [[nodiscard]] bool claim();

    // Called when another launch asks to be shown.
    void setActivationHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }

public Q_SLOTS:
    // D-Bus: org.plenk.Plenk.Activate
    Q_SCRIPTABLE void Activate();

private:
    std::unique_ptr<QLockFile> m_lock;
    std::function<void()> m_onActivate;
    bool m_registered = false;
};

} // namespace plenk
