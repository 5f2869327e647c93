#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace plenk {

class OverallVolumeSlider;
class RetroButton;
class SoundService;

// The ambience status in the top bar: the status title and an arrow, drawn plainly in the
// caption font, the whole rectangle clickable.
class SoundStatusLink final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SoundStatusLink(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_ink;
};

// The top bar's sound row: mute, the ambience status as a way into Sounds, the overall volume
// and its percentage. It keeps no state; `openSounds` is how the window shows the Sounds module
// (the shell's navigation, which plays its own cue).
class QuickSoundControls final : public QWidget {
    Q_OBJECT
public:
    QuickSoundControls(SoundService &sound, std::function<void()> openSounds, QWidget *parent = nullptr);

private:
    void showMuted(bool muted);
    void showStatus();
    void showVolume(double volume);

    SoundService &m_sound;
    std::function<void()> m_openSounds;
    RetroButton *m_mute;
    SoundStatusLink *m_status;
    OverallVolumeSlider *m_volume;
    QLabel *m_percent;
};

} // namespace plenk
