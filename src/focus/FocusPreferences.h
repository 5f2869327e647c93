#pragma once

#include <QObject>
#include <QString>

namespace plenk {

namespace platform {
class UserDefaults;
}

// The user's Focus choices, read once from the user defaults and written back on every change.
class FocusPreferences final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusPreferences)
    Q_PROPERTY(QString intention READ intention WRITE setIntention NOTIFY intentionChanged)
    Q_PROPERTY(bool completionSoundEnabled READ completionSoundEnabled WRITE setCompletionSoundEnabled NOTIFY
            completionSoundEnabledChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY
            notificationsEnabledChanged)
public:
    static inline const QString intentionKey = QStringLiteral("plenk.focus.intention");
    static inline const QString completionSoundEnabledKey = QStringLiteral("plenk.focus.completionSoundEnabled");
    static inline const QString notificationsEnabledKey = QStringLiteral("plenk.focus.notificationsEnabled");
    static inline const QString intentionMigratedKey = QStringLiteral("plenk.focus.intentionMigrated");

    // Reads the three values; a missing or wrongly typed value gives its default. Writes nothing.
    explicit FocusPreferences(platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] QString intention() const { return m_intention; }
    [[nodiscard]] bool completionSoundEnabled() const { return m_completionSoundEnabled; }
    [[nodiscard]] bool notificationsEnabled() const { return m_notificationsEnabled; }

    void setIntention(const QString &intention);
    void setCompletionSoundEnabled(bool enabled);
    void setNotificationsEnabled(bool enabled);

    // Copies the intention an earlier Focus screen kept in its own storage, once per defaults
    // domain; an intention already stored under the key (even an empty one) wins.
    void migrateLegacyIntention(const QString &legacyIntention);

Q_SIGNALS:
    void intentionChanged(const QString &intention);
    void completionSoundEnabledChanged(bool enabled);
    void notificationsEnabledChanged(bool enabled);

private:
    platform::UserDefaults &m_defaults;
    QString m_intention;
    bool m_completionSoundEnabled = true;
    bool m_notificationsEnabled = false;
};

} // namespace plenk
