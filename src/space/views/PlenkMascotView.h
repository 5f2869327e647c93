#pragma once

#include "space/Mascot.h"
#include "space/views/SceneWait.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plenk {

class PixelCompanion;

// The waits and clock the mascot uses; tests hand fakes. Empty members take the real ones.
struct MascotTiming {
    SceneWaitFactory makeWait = {};
    // Seconds before the next blink: uniform over 5 ... 12.
    std::function<double()> blinkDelay = {};
    // Uptime in seconds, for the blink's fade.
    std::function<double()> now = {};
};

// The mascot in a square: the best sprite for the pose it is asked for, a clip played frame by
// frame, a blink now and then on the front-facing neutral sprite (the closed-eyes image seen
// only through the eye regions), and the 12 x 12 pixel face when no sprite exists. Hidden from
// accessibility: its caller names it.
class PlenkMascotView final : public QWidget {
    Q_OBJECT
public:
    using Timing = MascotTiming;

    PlenkMascotView(const MascotSpriteCatalog &catalog, const MascotSprites &sprites, Timing timing = Timing(),
        QWidget *parent = nullptr);
    ~PlenkMascotView() override;

    static constexpr double closeSeconds = 0.055;
    static constexpr double closedUntil = 0.12; // from the start of closing
    static constexpr double openSeconds = 0.095;
    static constexpr double blinkSeconds = 0.27; // closing until the next wait starts

    void setPose(MascotPose pose);
    [[nodiscard]] MascotPose pose() const { return m_pose; }
    // The caller allows animation (the scene animates).
    void setMotionEnabled(bool enabled);
    // The window scene is active (the application is the active one).
    void setSceneActive(bool active);

    [[nodiscard]] bool isAnimated() const;
    [[nodiscard]] const std::vector<MascotFrame> &frames() const { return m_frames; }
    [[nodiscard]] int frameIndex() const { return m_frameIndex; }
    // The asset shown, empty when the pixel face shows.
    [[nodiscard]] QString currentAssetName() const;
    [[nodiscard]] bool isBlinkAllowed() const { return m_blinkAllowed; }
    [[nodiscard]] double blinkOpacity() const;
    [[nodiscard]] bool isShowingFallback() const { return m_frames.empty(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void restartPlayback();
    void restartBlink();
    void onFrameWait();
    void onBlinkWait();
    [[nodiscard]] const QImage &maskedClosedEyes(QSize size);
    [[nodiscard]] const QImage &scaledSprite(const QString &asset, const QImage &image, QSizeF size);

    const MascotSpriteCatalog &m_catalog;
    const MascotSprites &m_sprites;
    Timing m_timing;
    MascotPose m_pose;
    bool m_motionEnabled = false;
    bool m_sceneActive = true;
    bool m_reduceMotion = false;

    std::vector<MascotFrame> m_frames;
    bool m_animated = false;
    bool m_blinkAllowed = false;
    int m_frameIndex = 0;
    std::optional<double> m_blinkStart; // uptime at which the eyes began to close
    std::unique_ptr<SceneWait> m_frameWait;
    std::unique_ptr<SceneWait> m_blinkWait;
    QTimer m_blinkFrames; // repaints while the eyes close and open
    QString m_blinkAsset; // the asset of the running blink key

    PixelCompanion *m_fallback;
    QImage m_maskedClosed;
    QImage m_scaled;
    QString m_scaledAsset;
};

} // namespace plenk
