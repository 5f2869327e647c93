#pragma once

#include "settings/feedback/FeedbackDraft.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace plenk {

class FocusNotifications;
class FocusPreferences;
class FocusSession;
class FocusSettingsSync;
class LivingSpacePreferences;
class ReadingPreferences;
class SoundService;

// The preferences other subsystems own, gathered on one screen; each control reads and writes
// the owning service, so a change here shows wherever else that setting is shown.
class SettingsModule final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ReadingPreferences &reading;
        SoundService &sound;
        FocusSession &focus;
        FocusPreferences &focusPreferences;
        FocusNotifications *focusNotifications; // may be absent
        FocusSettingsSync &focusSettings;
        LivingSpacePreferences &livingSpace;
        FeedbackDraft &feedback;
    };
    struct Actions {
        std::function<void()> chooseSpace; // open the Spaces screen
        std::function<void()> revisitWelcome; // show the welcome sheet again
        std::function<void()> openFeedbackWindow; // open or raise the feedback window
        // Home's card chooser, a sheet over `parent`; none shows an empty sheet.
        std::function<QDialog *(QWidget *parent)> makeCustomization;
    };

    SettingsModule(Services services, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] bool isCustomizing() const { return m_customization != nullptr; }
    // The Home card chooser's sheet while it is shown.
    [[nodiscard]] QDialog *customizationSheet() const { return m_customization; }

private:
    QWidget *buildReading(QWidget *parent);
    QWidget *buildSound(QWidget *parent);
    QWidget *buildFocus(QWidget *parent);
    QWidget *buildLife(QWidget *parent);
    QWidget *buildCorner(QWidget *parent);
    QWidget *buildFeedback(QWidget *parent);
    void customizeHome();
    void openFeedback(FeedbackKind kind);

    Services m_services;
    Actions m_actions;
    QPointer<QDialog> m_customization;
};

} // namespace plenk
