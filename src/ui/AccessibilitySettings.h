#pragma once

#include <QObject>

namespace plenk {

// The desktop's display accommodations that every themed view follows: Reduce Motion removes
// press offsets and state animations, Increase Contrast draws outlines in ink, Reduce
// Transparency replaces gradients and textures by flat fills. Values are plain settable
// properties so tests (and the gallery) can drive them; AccessibilityPortalWatcher keeps them
// in step with the desktop.
class AccessibilitySettings final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessibilitySettings)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY increaseContrastChanged)
    Q_PROPERTY(
        bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
public:
    explicit AccessibilitySettings(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    [[nodiscard]] bool increaseContrast() const { return m_increaseContrast; }
    [[nodiscard]] bool reduceTransparency() const { return m_reduceTransparency; }

    void setReduceMotion(bool on);
    void setIncreaseContrast(bool on);
    void setReduceTransparency(bool on);

Q_SIGNALS:
    void reduceMotionChanged(bool on);
    void increaseContrastChanged(bool on);
    void reduceTransparencyChanged(bool on);

private:
    bool m_reduceMotion = false;
    bool m_increaseContrast = false;
    bool m_reduceTransparency = false;
};

} // namespace plenk
