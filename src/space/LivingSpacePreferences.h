#pragma once

#include <QObject>
#include <QString>

namespace plenk {

namespace platform {
class UserDefaults;
}

// The two scene settings the user can change: pause the living scene, let the mascot wander.
// Read once from the user defaults; every real change is written back at once.
class LivingSpacePreferences final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LivingSpacePreferences)
    Q_PROPERTY(bool isPaused READ isPaused WRITE setPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool wanderingEnabled READ wanderingEnabled WRITE setWanderingEnabled NOTIFY wanderingEnabledChanged)
public:
    static inline const QString pausedKey = QStringLiteral("plenk.living-space.paused.v1");
    static inline const QString wanderingKey = QStringLiteral("plenk.living-space.wandering.v1");

    // Only a stored boolean counts; anything else gives the default. Writes nothing.
    explicit LivingSpacePreferences(platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~LivingSpacePreferences() override;

    [[nodiscard]] bool isPaused() const { return m_paused; }
    [[nodiscard]] bool wanderingEnabled() const { return m_wanderingEnabled; }

    void setPaused(bool paused);
    void setWanderingEnabled(bool enabled);

Q_SIGNALS:
    void isPausedChanged(bool paused);
    void wanderingEnabledChanged(bool enabled);

private:
    platform::UserDefaults &m_defaults;
    bool m_paused = false;
    bool m_wanderingEnabled = true;
};

} // namespace plenk
