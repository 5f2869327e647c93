#pragma once

#include "utilities/UtilityImageOptions.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace plenk {

class RetroButton;
class RetroPanel;
class SoundService;
class UtilityImageController;

// The open and save panels of the Utility drawer; tests answer them. `done` runs once, with the
// chosen file or none when the panel was cancelled.
class UtilityFilePresenter {
public:
    virtual ~UtilityFilePresenter() = default;
    virtual void chooseImage(QWidget *window, std::function<void(std::optional<QUrl>)> done) = 0;
    virtual void chooseDestination(QWidget *window, const QString &suggestedName, UtilityImageFormat format,
        std::function<void(std::optional<QUrl>)> done)
        = 0;
};

// The system file dialogs, window-modal on the screen's window.
[[nodiscard]] std::unique_ptr<UtilityFilePresenter> makeSystemUtilityFilePresenter();

// The Utility drawer: choose one image, see what was read, set the options and save one new
// copy. Every action checks the open-panel flag and the controller's busy state first.
class UtilityDrawerModule final : public QWidget {
    Q_OBJECT
public:
    UtilityDrawerModule(UtilityImageController &controller, SoundService &sound, std::function<void()> goBack,
        std::unique_ptr<UtilityFilePresenter> presenter = {}, QWidget *parent = nullptr);
    ~UtilityDrawerModule() override;

    [[nodiscard]] bool panelIsOpen() const { return m_panelIsOpen; }
    [[nodiscard]] QString longEdgeText() const { return m_longEdgeText; }

    void chooseImage();
    void clearImage();
    void saveCopy();
    void syncLongEdgeText();
    void applyLongEdgeText(const QString &text);
    void finishQualityEditing();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finishChoosing(const std::optional<QUrl> &url);
    void finishSaving(const std::optional<QUrl> &url);
    // Writes one option unless a panel is open or the controller is busy; then plays `cue`.
    void writeOption(const std::function<void(UtilityImageOptions &)> &edit, std::optional<int> cue);
    void setPanelIsOpen(bool open);
    void refresh();
    void play(int cue);

    UtilityImageController &m_controller;
    SoundService &m_sound;
    std::function<void()> m_goBack;
    std::unique_ptr<UtilityFilePresenter> m_presenter;
    bool m_panelIsOpen = false;
    QString m_longEdgeText = QStringLiteral("1600");
    std::optional<QUrl> m_lastSource;

    QWidget *m_chooseRow = nullptr;
    RetroButton *m_choose = nullptr;
    RetroButton *m_clear = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    RetroPanel *m_empty = nullptr;
    RetroPanel *m_source = nullptr;
    QLabel *m_sourceName = nullptr;
    QLabel *m_sourceDimensions = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_sourcePath = nullptr;
    QLabel *m_alpha = nullptr;
    RetroPanel *m_optionsPanel = nullptr;
    QComboBox *m_format = nullptr;
    QComboBox *m_resizeMode = nullptr;
    QWidget *m_custom = nullptr;
    QLineEdit *m_longEdge = nullptr;
    QWidget *m_enlarging = nullptr;
    QCheckBox *m_allowEnlarging = nullptr;
    QLabel *m_enlargingNote = nullptr;
    QWidget *m_quality = nullptr;
    QLabel *m_qualityValue = nullptr;
    QSlider *m_qualitySlider = nullptr;
    QLabel *m_transparencyNote = nullptr;
    RetroPanel *m_output = nullptr;
    QLabel *m_plan = nullptr;
    QWidget *m_validation = nullptr;
    QLabel *m_validationText = nullptr;
    RetroButton *m_save = nullptr;
    RetroPanel *m_success = nullptr;
    QLabel *m_successName = nullptr;
    QLabel *m_successSize = nullptr;
    QLabel *m_successPath = nullptr;
    std::function<void()> m_refreshLongEdge;
    std::function<void()> m_refreshEnlarging;
    std::function<void()> m_refreshQuality;
};

// The long-edge field's number: trimmed, one optional sign, ASCII digits, within 64 bits;
// anything else is 0.
[[nodiscard]] qint64 parseLongEdge(const QString &text);

} // namespace plenk
