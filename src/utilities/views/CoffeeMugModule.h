#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;

namespace plenk {

class CoffeeMugView;
class KeepAwakeSession;
class RetroButton;
class SoundService;

// The coffee mug screen: pick a duration, start and stop the coffee mug and watch the time that
// remains. It keeps no state of its own: everything is read from the session and followed as it
// changes, and every control calls one of the session's operations. `goBack` returns to the App
// shelf (its navigation plays its own cue).
class CoffeeMugModule final : public QWidget {
    Q_OBJECT
public:
    CoffeeMugModule(
        KeepAwakeSession &session, SoundService &sound, std::function<void()> goBack, QWidget *parent = nullptr);

protected:
    // Brings the clock up to date each time the screen is shown.
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTrustNote();
    QWidget *buildControls();
    QWidget *buildTrayNote();
    void chooseDuration(int index);
    void refresh();

    KeepAwakeSession &m_session;
    SoundService &m_sound;
    std::function<void()> m_goBack;

    QLabel *m_panelTitle = nullptr;
    CoffeeMugView *m_mug = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_detail = nullptr;
    QProgressBar *m_progress = nullptr;
    QComboBox *m_duration = nullptr;
    RetroButton *m_start = nullptr;
    RetroButton *m_stop = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_trayNote = nullptr;
    QMetaObject::Connection m_trayNoteFollow;
};

} // namespace plenk
