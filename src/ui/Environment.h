#pragma once

#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

namespace plenk {

class AccessibilitySettings;
class ReadingPreferences;

namespace ui {

// The values a window hands down to every view inside it: the palette of the selected Space,
// the reading size, the layout flags and the accessibility settings. One per window root,
// with derived environments for subtrees that override a value (the module column).
//
// A view finds its environment with Environment::of(view): the nearest ancestor that an
// environment was attached to, or the process default (Morning Café, normal size, everything
// off) when there is none.
class Environment final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Environment)
    Q_PROPERTY(plenk::PlenkPalette palette READ palette WRITE setPalette NOTIFY paletteChanged)
    Q_PROPERTY(plenk::PlenkTextSize textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)
    Q_PROPERTY(bool compactLayout READ isCompactLayout WRITE setCompactLayout NOTIFY compactLayoutChanged)
    Q_PROPERTY(
        bool navigationCovered READ isNavigationCovered WRITE setNavigationCovered NOTIFY navigationCoveredChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY increaseContrastChanged)
    Q_PROPERTY(
        bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool keepsRunningWhenClosed READ keepsRunningWhenClosed WRITE setKeepsRunningWhenClosed NOTIFY
            keepsRunningWhenClosedChanged)
public:
    explicit Environment(QObject *parent = nullptr);

    // The environment attached nearest above `object` (walking QObject parents, which for
    // widgets are the parent widgets), or the default one.
    [[nodiscard]] static Environment &of(const QObject *object);
    // The environment seen where nothing was attached.
    [[nodiscard]] static Environment &defaultEnvironment();
    // Makes this the environment of `root` and everything below it (until another attachment).
    void attachTo(QObject *root);

    // Calls `apply` with the environment of `object` now, again whenever that environment's
    // appearance changes, and whenever `object` (or one of its ancestors) is moved under
    // another environment. Moves are seen for widgets (Qt tells nobody when a plain QObject
    // changes parent). Stops when `object` is destroyed.
    static void follow(QObject *object, std::function<void(Environment &)> apply);

    // A child environment that follows this one's palette, text size, layout and accessibility
    // values and keeps its own navigationCovered and moduleScrollViewport. Owned by `parent`.
    [[nodiscard]] Environment *derive(QObject *parent);
    // Like derive(), but the child keeps `palette` whatever this one's palette becomes (a Space
    // card drawn in its own Space's colours). The child's palette still changes through
    // setPalette().
    [[nodiscard]] Environment *derivePinned(QObject *parent, const PlenkPalette &palette);

    // Convenience wiring for the window root.
    void followReading(ReadingPreferences &reading);
    void followAccessibility(AccessibilitySettings &settings);

    [[nodiscard]] const PlenkPalette &palette() const { return m_palette; }
    [[nodiscard]] PlenkTextSize textSize() const { return m_textSize; }
    [[nodiscard]] bool isCompactLayout() const { return m_compactLayout; }
    [[nodiscard]] bool isNavigationCovered() const { return m_navigationCovered; }
    // The module scroll area's frame in window coordinates, for views inside it; none elsewhere.
    [[nodiscard]] std::optional<QRect> moduleScrollViewport() const { return m_moduleScrollViewport; }
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    [[nodiscard]] bool increaseContrast() const { return m_increaseContrast; }
    [[nodiscard]] bool reduceTransparency() const { return m_reduceTransparency; }
    // Whether closing the window leaves Plenk running (a tray icon keeps it), so that the texts
    // about closing the window can say what really happens. The main window sets it.
    [[nodiscard]] bool keepsRunningWhenClosed() const { return m_keepsRunningWhenClosed; }

    // The role font at this environment's text size.
    [[nodiscard]] QFont font(PlenkTheme::FunctionalText role) const { return PlenkTheme::font(role, m_textSize); }

    void setPalette(const PlenkPalette &palette);
    void setTextSize(PlenkTextSize size);
    void setCompactLayout(bool compact);
    void setNavigationCovered(bool covered);
    void setModuleScrollViewport(std::optional<QRect> viewport);
    void setReduceMotion(bool on);
    void setIncreaseContrast(bool on);
    void setReduceTransparency(bool on);
    void setKeepsRunningWhenClosed(bool keepsRunning);

Q_SIGNALS:
    void paletteChanged();
    void textSizeChanged(plenk::PlenkTextSize size);
    void compactLayoutChanged(bool compact);
    void navigationCoveredChanged(bool covered);
    void moduleScrollViewportChanged();
    void reduceMotionChanged(bool on);
    void increaseContrastChanged(bool on);
    void reduceTransparencyChanged(bool on);
    void keepsRunningWhenClosedChanged(bool keepsRunning);
    // Any value that changes the look of a view (palette, text size or accessibility).
    void appearanceChanged();

private:
    PlenkPalette m_palette = PlenkPalette::morningCafe();
    PlenkTextSize m_textSize = PlenkTextSize::normal;
    bool m_compactLayout = false;
    bool m_navigationCovered = false;
    std::optional<QRect> m_moduleScrollViewport;
    bool m_reduceMotion = false;
    bool m_increaseContrast = false;
    bool m_reduceTransparency = false;
    bool m_keepsRunningWhenClosed = false;
};

} // namespace ui

} // namespace plenk
