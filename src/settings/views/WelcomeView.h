#pragma once

#include "sound/WelcomeDraft.h"

#include <QAbstractButton>
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QSlider;

namespace plenk {

class PageHeading;
class PaletteFade;
class RetroButton;
class SoundService;
class SpaceSceneArtwork;
class SymbolView;
class ThemedLabel;

namespace ui {
class Environment;
}

// One Space in the welcome's choice: its symbol, title and a tick when it is the draft's Space.
class WelcomeSpaceButton final : public QAbstractButton {
    Q_OBJECT
public:
    WelcomeSpaceButton(SpacePreset space, QWidget *parent);

    [[nodiscard]] SpacePreset space() const { return m_space; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SpacePreset m_space;
    bool m_selected = false;
    SymbolView *m_check;
};

// The welcome sheet: a Space in step 1, the sound in step 2, then "Enter Plenk". Everything the
// user changes stays in the sheet's draft until onComplete receives it; the sheet plays no cue and
// changes nothing real but the six-second preview, which it ends whenever the draft, the step or
// the application's state changes and when the sheet goes away. It is drawn in the draft's Space.
class WelcomeView final : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize sheetSize {680, 600};

    WelcomeView(const WelcomeDraft &draft, SoundService &sound, bool canDismiss,
        std::function<void(const WelcomeDraft &)> onComplete, std::function<void()> onCancel,
        QWidget *parent = nullptr);
    ~WelcomeView() override;

    [[nodiscard]] const WelcomeDraft &draft() const { return m_draft; }
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] bool didFinish() const { return m_didFinish; }
    [[nodiscard]] bool canDismiss() const { return m_canDismiss; }
    // The environment the sheet is drawn in: the draft's Space.
    [[nodiscard]] ui::Environment &environment() const { return *m_environment; }
    [[nodiscard]] QString statusText() const;

    // The cancel routine (Escape, "Cancel" and the window's close button): only when dismissible,
    // and once.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildArtworkCard(QWidget *parent);
    QWidget *buildSpaces(QWidget *parent);
    QWidget *buildAtmosphere(QWidget *parent);
    void setDraft(const WelcomeDraft &draft);
    void setStep(int step);
    void stopPreview();
    void pressPreview();
    void enter();
    void refresh();
    void refreshPreview();
    [[nodiscard]] bool canPreview() const;

    SoundService &m_sound;
    bool m_canDismiss;
    std::function<void(const WelcomeDraft &)> m_onComplete;
    std::function<void()> m_onCancel;
    WelcomeDraft m_draft;
    int m_step = 1;
    bool m_didFinish = false;

    ui::Environment *m_environment;
    PaletteFade *m_fade;
    PageHeading *m_heading = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_card = nullptr;
    SpaceSceneArtwork *m_artwork = nullptr;
    QLabel *m_cardTitle = nullptr;
    QLabel *m_cardDescription = nullptr;
    QWidget *m_spaces = nullptr;
    QList<WelcomeSpaceButton *> m_spaceButtons;
    QWidget *m_atmosphere = nullptr;
    QSlider *m_volume = nullptr;
    ThemedLabel *m_percent = nullptr;
    QCheckBox *m_mute = nullptr;
    QCheckBox *m_ambience = nullptr;
    RetroButton *m_preview = nullptr;
    ThemedLabel *m_status = nullptr;
    RetroButton *m_back = nullptr;
    RetroButton *m_cancel = nullptr;
    RetroButton *m_continue = nullptr;
    RetroButton *m_enter = nullptr;
    std::vector<std::function<void()>> m_refreshes;
};

} // namespace plenk
