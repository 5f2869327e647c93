#pragma once

#include <QObject>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// Whether the user has entered through the welcome, kept for good once true.
class WelcomeState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeState)
    Q_PROPERTY(bool hasCompleted READ hasCompleted NOTIFY hasCompletedChanged)
public:
    static constexpr auto completedKey = "plenk.welcome.completed.v1";

    // Reads the flag; only a stored true counts. Writes nothing.
    explicit WelcomeState(platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] bool hasCompleted() const { return m_hasCompleted; }
    // Sets the flag and stores true, once; nothing ever stores false.
    void markCompleted();

Q_SIGNALS:
    void hasCompletedChanged(bool completed);

private:
    platform::UserDefaults &m_defaults;
    bool m_hasCompleted;
};

} // namespace plenk
