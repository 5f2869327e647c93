/*
 * Shows a Space's backdrop, atmosphere and walking mascot, and lets one policy decide whether they
 * move. Changes of visibility, activation, pause, wandering, Focus and greeting lead to
 * applyPolicy(), which runs or stops the two clocks and the frame timer and then calls
 * placeMascot(). While the timer runs, onTick() calls placeMascot() as well. It works out place,
 * pose and atmosphere from the clocks, records the atmosphere in a QPicture and hands it to the
 * layer to paint. Nothing is added up from frame to frame, so a late or lost tick does not shift
 * the walk.
 */
#include "space/views/LivingSpaceScene.h"

#include "space/LivingSpacePreferences.h"
#include "space/SpaceIllustration.h"
#include "space/views/SpaceAccessibility.h"
#include "space/views/SpaceSceneArtwork.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QVBoxLayout>

#include <cmath>

namespace plenk {

// The atmosphere, the mascot's shadow and the picture's frame line, over the backdrop. A frame
// repaints one rectangle around the moving parts, where they were and where they are now
// (the mascot too, whose move would otherwise add rectangles of its own). A whole picture, or a
// region of several rectangles, is drawn in many spans, which the raster engine hands to other
// threads, sixteen times a second.
class LivingSpaceScene::Layer final : public QWidget {
public:
    explicit Layer(QWidget *parent)
        : QWidget(parent)
    {
        ui::markDecorative(this);
    }

    // Keeps what the next paintEvent() draws and asks for a repaint: the full widget when `whole`
    // is set, otherwise the old and new bounds joined, so that the spot just left is redrawn too.
    void setFrame(QPicture atmosphere, QPointF shadowCentre, double shadowWidth, QRect mascot, bool whole)
    {
        // Taken before the members change, because m_movingBounds is overwritten below.
        const QRect before = m_movingBounds;
        m_atmosphere = std::move(atmosphere);
        m_shadowCentre = shadowCentre;
        m_shadowWidth = shadowWidth;
        // Matches the image made by shadowImage(), which is 9 high and has a point to spare on
        // each side. A shadow 68 wide centred at (300, 200) gives a left edge of 265, a width of
        // 70 and a span from 195.5 to 204.5.
        const QRectF shadow(shadowCentre.x() - shadowWidth / 2 - 1, shadowCentre.y() - 4.5, shadowWidth + 2, 9);
        // The two extra points leave room for soft edges and for the shadow image, whose width is
        // rounded up and may exceed the rectangle above.
        m_movingBounds = (m_atmosphere.boundingRect() | shadow.toAlignedRect()).adjusted(-2, -2, 2, 2) | mascot;
        if (whole)
            update();
        else
            update(before | m_movingBounds);
    }

    // Set by placeMascot() before setFrame(). Here it only darkens the shadow, since the
    // atmosphere was recorded with the same flag.
    bool reduceTransparency = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawPicture(0, 0, m_atmosphere);
        const QImage &shadow = shadowImage();
        const QSizeF shadowSize = shadow.deviceIndependentSize();
        // The image is drawn by its logical size, so the centre holds at any pixel density.
        painter.drawImage(m_shadowCentre - QPointF(shadowSize.width() / 2, shadowSize.height() / 2), shadow);
        // The line and its rounded corners lie within three pixels of the edge.
        if (rect().adjusted(3, 3, -3, -3).contains(event->rect()))
            return;
        QColor line = ui::Environment::of(this).palette().line;
        line.setAlphaF(0.6f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the path, so half a point of inset puts the left line between 0
        // and 1, inside the widget. The radius of 6 is the one layoutPicture() uses for the mask.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    // The soft shadow is drawn once for its width and then copied: an antialiased ellipse
    // every frame is many short spans, which the raster engine hands to other threads.
    const QImage &shadowImage()
    {
        const qreal ratio = devicePixelRatioF();
        const QColor colour(0, 0, 0, reduceTransparency ? 56 : 41); // 0.22 or 0.16
        // Half the width is rounded up to a whole point and a point is added on each side, so the
        // centre falls on a whole point. A width of 61.2 gives 30.6, then 31, then 31 * 2 + 2 =
        // 64.
        const QSizeF size(std::ceil(m_shadowWidth / 2) * 2 + 2, 9);
        if (m_shadow.deviceIndependentSize() != size || m_shadow.devicePixelRatio() != ratio
            || m_shadowColour != colour) {
            // The buffer is in device pixels: 64 by 9 points at a ratio of 2 is 128 by 18 pixels.
            m_shadow = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            // Must come before the painter is opened, so that the ellipse below can be given in
            // points.
            m_shadow.setDevicePixelRatio(ratio);
            m_shadow.fill(Qt::transparent);
            m_shadowColour = colour;
            QPainter painter(&m_shadow);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(size.width() / 2, size.height() / 2), m_shadowWidth / 2, 3.5);
        }
        return m_shadow;
    }

    QPicture m_atmosphere;
    QPointF m_shadowCentre;
    double m_shadowWidth = 0;
    // The area covered by the last setFrame(), which the next one has to repaint along with its
    // own.
    QRect m_movingBounds;
    QImage m_shadow;
    QColor m_shadowColour;
};

// A plain button over the mascot's whole square; the mascot view inside draws it.
class LivingSpaceScene::MascotButton final : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Draws nothing but a focus ring, and that only with the keyboard focus. The mascot view is a
    // child, so it paints on top of the ring.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        QColor ring = ui::Environment::of(this).palette().green;
        painter.setPen(QPen(ring, 2, Qt::DotLine));
        // Keeps the 2-point pen inside the button. In a 100-point square the rectangle runs from 1
        // to 98, so the pen covers 0 to 99.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
};

// Fills in the missing timing members first, because the widgets and the wait below are made from
// them. The environment is followed only after these exist, since followEnvironment() uses the
// picture, the mascot and the greeting wait.
LivingSpaceScene::LivingSpaceScene(LivingSpacePreferences &preferences, SoundService &sound, SpacePreset space,
    LivingSceneTiming timing, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_sound(sound)
    , m_timing(std::move(timing))
    , m_space(space)
    , m_sceneActive(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    if (!m_timing.now)
        m_timing.now = livingSpaceUptime;
    if (!m_timing.makeWait)
        m_timing.makeWait = makeBootTimeWait;
    if (!m_timing.sprites)
        m_timing.sprites = &MascotSprites::shared();
    if (!m_timing.illustrations)
        m_timing.illustrations = &SpaceIllustrations::shared();
    // Unless the mascot is given a clock of its own it shares the scene's, so one fake clock
    // drives both.
    if (!m_timing.mascot.now)
        m_timing.mascot.now = m_timing.now;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_picture = new QWidget(this);
    m_picture->setObjectName(QStringLiteral("living.scene"));
    // Reports the picture's own resizes to eventFilter(), which lays out its contents again.
    m_picture->installEventFilter(this);
    // A starting height, computed for a width of 900; layoutPicture() replaces it from the real
    // width.
    m_picture->setFixedHeight(static_cast<int>(std::lround(livingSpaceSceneHeight(900, false))));
    // Artwork, layer and button are siblings, and later siblings lie on top, so this order puts
    // the mascot over its shadow and the shadow over the backdrop.
    m_artwork = new SpaceSceneArtwork(space, m_picture);
    m_layer = new Layer(m_picture);
    m_mascotButton = new MascotButton(m_picture);
    m_mascotButton->setObjectName(QStringLiteral("living.mascot"));
    setAccessibleValue(m_mascotButton, QStringLiteral("Your little companion")); // before anything asks
    m_mascotButton->setAccessibleName(QStringLiteral("Say hello to Plenk"));
    m_mascotButton->setFocusPolicy(Qt::StrongFocus);
    m_mascotButton->setCursor(Qt::PointingHandCursor);
    m_mascot = new PlenkMascotView(MascotSpriteCatalog::shared(), *m_timing.sprites, m_timing.mascot, m_mascotButton);
    connect(m_mascotButton, &QAbstractButton::clicked, this, &LivingSpaceScene::greet);
    column->addWidget(m_picture);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_pause = new RetroButton(QStringLiteral("Pause scene"), false, this);
    m_pause->setObjectName(QStringLiteral("living.pause"));
    setAccessibleValue(m_pause, QStringLiteral("Playing"));
    connect(m_pause, &QAbstractButton::clicked, this, &LivingSpaceScene::togglePause);
    m_wander = new QCheckBox(QStringLiteral("Let Plenk wander"), this);
    m_wander->setObjectName(QStringLiteral("living.wander"));
    m_wander->setAccessibleName(QStringLiteral("Let Plenk wander"));
    ui::bindFont(m_wander, PlenkTheme::FunctionalText::callout);
    // The Space's colours rather than the desktop's, which may be dark text on a dark Space.
    ui::bindNativePalette(m_wander);
    ui::bindTextColor(m_wander, PaletteRole::ink);
    ui::bindToggle(
        m_wander, &m_preferences, &LivingSpacePreferences::wanderingEnabledChanged,
        [this] { return m_preferences.wanderingEnabled(); }, [this](bool on) { setWandering(on); });
    m_greet = new RetroButton(QStringLiteral("Say hello"), false, this);
    m_greet->setObjectName(QStringLiteral("living.greet"));
    m_greet->setAccessibleName(QStringLiteral("Say hello"));
    connect(m_greet, &QAbstractButton::clicked, this, &LivingSpaceScene::greet);
    controls->addWidget(m_pause);
    controls->addWidget(m_wander);
    controls->addStretch(1);
    controls->addWidget(m_greet);
    column->addLayout(controls);

    m_status = new ThemedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this);
    m_status->setObjectName(QStringLiteral("living.status"));
    setAccessibleValue(m_status, QString());
    m_status->setAccessibleName(QStringLiteral("Living Space status"));
    m_status->setWrapping();
    column->addWidget(m_status);

    m_greetingWait = m_timing.makeWait();
    // A greeting that runs out by itself leaves m_greetingSequence as it is; the count moves in
    // greet() and endGreeting().
    connect(m_greetingWait.get(), &SceneWait::timeout, this, [this] {
        m_isGreeting = false;
        applyPolicy();
    });
    m_tick.setInterval(frameMilliseconds);
    // Qt's default coarse timer may be off by 5 percent, about 3 ms of these 63.
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &LivingSpaceScene::onTick);

    // togglePause() and setWandering() only change the preferences. These two connections carry
    // the change to the clocks, the timer and the texts, wherever it was made.
    connect(&m_preferences, &LivingSpacePreferences::isPausedChanged, this, &LivingSpaceScene::applyPolicy);
    connect(&m_preferences, &LivingSpacePreferences::wanderingEnabledChanged, this, &LivingSpaceScene::applyPolicy);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { setScenePhaseActive(state == Qt::ApplicationActive); });
    ui::Environment::follow(this, [this](ui::Environment &environment) { followEnvironment(environment); });
    refreshTexts();
}

LivingSpaceScene::~LivingSpaceScene()
{
    // The stored callbacks use members of this object. QObject would drop them only in its own
    // destructor, after those members are gone.
    for (const auto &connection : m_environmentConnections)
        disconnect(connection);
}

void LivingSpaceScene::followEnvironment(ui::Environment &environment)
{
    // Subscriptions are renewed only when the environment object itself is another one; the motion
    // and transparency settings below are read on each call.
    if (m_environment != &environment) {
        // Otherwise a signal of the former environment would still run the callback.
        for (const auto &connection : m_environmentConnections)
            disconnect(connection);
        m_environmentConnections.clear();
        m_environment = &environment;
        auto changed = [this] {
            m_compact = m_environment->isCompactLayout();
            m_viewport = m_environment->moduleScrollViewport();
            layoutPicture();
            updateVisibility();
        };
        m_environmentConnections.push_back(
            connect(&environment, &ui::Environment::compactLayoutChanged, this, changed));
        m_environmentConnections.push_back(
            connect(&environment, &ui::Environment::moduleScrollViewportChanged, this, changed));
        m_compact = environment.isCompactLayout();
        m_viewport = environment.moduleScrollViewport();
        watchAncestors();
    }
    m_reduceMotion = environment.reduceMotion();
    m_reduceTransparency = environment.reduceTransparency();
    layoutPicture();
    updateVisibility();
    // updateVisibility() applies the policy only when visibility flips, so a change of the motion
    // setting alone needs this call.
    applyPolicy();
}

// The scene's place in the window moves when any ancestor moves (a scroll area scrolls its
// content widget), so every ancestor is watched.
void LivingSpaceScene::watchAncestors()
{
    // Removes the filter from the former chain first, so that widgets which are no longer
    // ancestors stop reporting. An ancestor deleted meanwhile has left a null QPointer and is
    // skipped.
    for (const auto &widget : m_watched) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.emplace_back(widget);
    }
}

// Only observes: it returns false on each path, so the watched widgets still handle their events.
bool LivingSpaceScene::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture) {
        if (event->type() == QEvent::Resize) {
            // May change the picture's height and so cause another Resize. That one finds the same
            // width and the height already right, and the chain ends.
            layoutPicture();
            updateVisibility();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        updateVisibility();
        break;
    case QEvent::ParentChange:
        // Everything above the widget that changed parents may be different now, so the whole
        // chain is collected again.
        watchAncestors();
        updateVisibility();
        break;
    default:
        break;
    }
    return false;
}

void LivingSpaceScene::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchAncestors();
    updateVisibility();
    applyPolicy();
}

// Disappearing ends a greeting and stops both clocks, keeping their time for the return.
void LivingSpaceScene::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Cleared here along with the greeting, so that the one applyPolicy() below sees both changes
    // together.
    m_isVisible = false;
    endGreeting();
    applyPolicy();
}

// policy() asks the window whether it is active instead of storing the answer, so an activation
// change needs nothing but a new applyPolicy(). If event() reports the same change, the second
// call sets the same states and does not restart a running timer.
void LivingSpaceScene::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        applyPolicy();
}

bool LivingSpaceScene::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        applyPolicy();
    return handled;
}

void LivingSpaceScene::updateVisibility()
{
    bool visible = false;
    if (isVisible()) {
        // The frame is in the window's coordinates, so m_viewport has to be in them too for the
        // comparison to mean anything.
        const QRectF frame(m_picture->mapTo(window(), QPoint(0, 0)), QSizeF(m_picture->size()));
        visible = meetsVisibilityThreshold(frame, m_viewport ? std::optional<QRectF>(*m_viewport) : std::nullopt);
    }
    // Scrolling brings many moves; those that leave the answer unchanged stop here, without new
    // texts or a full repaint.
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    applyPolicy();
}

// Built from the current fields, preferences and window at each call. The scene counts as active
// only with the application active, its window active and no welcome showing.
LivingSpacePolicy LivingSpaceScene::policy() const
{
    return {
        .visible = m_isVisible,
        .isActive = m_sceneActive && window()->isActiveWindow() && !m_showingWelcome,
        .reduceMotion = m_reduceMotion,
        .isPaused = m_preferences.isPaused(),
        .wanderEnabled = m_preferences.wanderingEnabled(),
        .isFocusing = m_focus == LivingSpaceFocus::running,
        .isGreeting = m_isGreeting,
    };
}

// Brings clocks, timer, mascot, texts and picture into line with the current policy. Code that
// changes an input of policy() must see to it that this runs afterwards.
void LivingSpaceScene::applyPolicy()
{
    const LivingSpacePolicy now = policy();
    // Read once, so that both clocks start or stop at the same instant.
    const double uptime = m_timing.now();
    m_ambientClock.setRunning(now.isAnimating(), uptime);
    m_wanderingClock.setRunning(now.isWandering(), uptime);
    if (now.isAnimating()) {
        // Starting a running QTimer begins its interval again, so frequent policy changes would
        // hold back the next frame without this check.
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        m_tick.stop();
    }
    m_mascot->setSceneActive(m_sceneActive);
    m_mascot->setMotionEnabled(now.isAnimating());
    refreshTexts();
    // Needed on stopping as well: no tick follows then, and this call draws the frame that stays.
    placeMascot();
}

void LivingSpaceScene::setSpace(SpacePreset space)
{
    if (space == m_space)
        return;
    m_space = space;
    m_artwork->setSpace(space);
    // Ended before policy() is read, so that the new clocks start by a state without the greeting.
    endGreeting();
    // A new Space starts its walk at the first stop and its atmosphere from the beginning.
    const LivingSpacePolicy now = policy();
    const double uptime = m_timing.now();
    m_ambientClock = {};
    m_wanderingClock = {};
    if (now.isAnimating())
        m_ambientClock.setRunning(true, uptime);
    if (now.isWandering())
        m_wanderingClock.setRunning(true, uptime);
    applyPolicy();
}

void LivingSpaceScene::setShowingWelcome(bool showing)
{
    if (showing == m_showingWelcome)
        return;
    m_showingWelcome = showing;
    applyPolicy();
}

void LivingSpaceScene::setFocusPhase(LivingSpaceFocus focus)
{
    if (focus == m_focus)
        return;
    m_focus = focus;
    applyPolicy();
}

// Becoming inactive drops a running greeting, and becoming active again does not bring it back.
void LivingSpaceScene::setScenePhaseActive(bool active)
{
    m_sceneActive = active;
    if (!active)
        endGreeting();
    applyPolicy();
}

// Leaves the policy alone; its callers apply it afterwards. The sequence number goes up even when
// no greeting was running.
void LivingSpaceScene::endGreeting()
{
    m_isGreeting = false;
    ++m_greetingSequence;
    m_greetingWait->stop();
}

// A hello during a greeting asks the wait for the full 2.4 s again. The flag is set before
// applyPolicy(), which passes it on to the policy, the accessible text and the mascot's sample.
void LivingSpaceScene::greet()
{
    m_sound.playInteractionSound(InteractionSound::buttonPress);
    m_isGreeting = true;
    ++m_greetingSequence;
    m_greetingWait->start(greetingSeconds);
    applyPolicy();
}

void LivingSpaceScene::togglePause()
{
    m_preferences.setPaused(!m_preferences.isPaused());
    m_sound.playInteractionSound(InteractionSound::toggle);
}

void LivingSpaceScene::setWandering(bool enabled)
{
    m_preferences.setWanderingEnabled(enabled);
    m_sound.playInteractionSound(InteractionSound::toggle);
}

// Reads the clock itself, so two calls during a walk can give different places.
LivingSpaceSample LivingSpaceScene::sample() const
{
    return livingSpaceSample(m_space, m_wanderingClock.elapsed(m_timing.now()), policy(), m_focus);
}

void LivingSpaceScene::layoutPicture()
{
    const int height = static_cast<int>(std::lround(livingSpaceSceneHeight(m_picture->width(), m_compact)));
    // Sets the height only when it differs, which keeps the resize handling in eventFilter() from
    // going round again.
    if (m_picture->height() != height)
        m_picture->setFixedHeight(height);
    // Read after the height is set, so that the children and the mask get the new size.
    const QRect area = m_picture->rect();
    m_artwork->setGeometry(area);
    m_layer->setGeometry(area);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(area), 6, 6);
    // Clips the backdrop and the layer to the rounded corners. A mask is made of whole pixels, so
    // the layer's antialiased line runs along the same curve.
    m_picture->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    placeMascot();
}

// Every frame is computed afresh from the clocks: the mascot's place, pose and shadow.
void LivingSpaceScene::placeMascot(Repaint repaint)
{
    const QSizeF size(m_picture->size());
    if (size.isEmpty())
        return;
    // One reading serves both the walk and the atmosphere, so a frame shows a single instant.
    const double uptime = m_timing.now();
    const LivingSpaceSample s = livingSpaceSample(m_space, m_wanderingClock.elapsed(uptime), policy(), m_focus);
    const double m = livingSpaceMascotSize(size.width());
    const double floor = livingSpaceFloorLine(m_space, size, m_timing.illustrations->layout(m_space, size));
    const double x = s.position.x() * size.width();
    // Puts the feet near the floor line. With m = 100, floor = 300 and a bob of 4 the centre is
    // 300 - 43 - 4 = 253 and the square ends at 303; without the bob it ends at 307.
    const QPointF centre(x, floor - 0.43 * m - s.bobOffset);
    const QRect mascot = QRectF(centre.x() - m / 2, centre.y() - m / 2, m, m).toRect();
    m_mascotButton->setGeometry(mascot);
    // The view is a child of the button, so it takes the button's local rectangle and not
    // `mascot`.
    m_mascot->setGeometry(m_mascotButton->rect());
    m_mascot->setPose(s.pose);
    QPicture atmosphere;
    {
        // The inner block ends the painter, which completes the recording before the picture is
        // moved to the layer.
        QPainter painter(&atmosphere);
        drawSpaceAtmosphere(painter, m_space, size, m_ambientClock.elapsed(uptime), m_reduceTransparency,
            m_timing.illustrations->layout(m_space, size));
    }
    m_layer->reduceTransparency = m_reduceTransparency;
    // The shadow leaves out the bob, so it stays on the ground while the mascot rises. With m =
    // 100 it is 68 wide, and its centre lies 2 above the floor line.
    m_layer->setFrame(std::move(atmosphere), QPointF(x, floor - 2), 0.68 * m, mascot, repaint == Repaint::whole);
}

void LivingSpaceScene::onTick()
{
    ++m_tickCount;
    placeMascot(Repaint::movingParts);
}

// Called by the constructor and by applyPolicy(), but not by onTick(), so frames leave the labels
// and accessible values untouched.
void LivingSpaceScene::refreshTexts()
{
    m_picture->setAccessibleName(title(m_space) + QStringLiteral(" living scene"));
    setAccessibleValue(
        m_mascotButton, m_isGreeting ? QStringLiteral("Happy to see you") : QStringLiteral("Your little companion"));
    const bool paused = m_preferences.isPaused();
    m_pause->setText(paused ? QStringLiteral("Resume scene") : QStringLiteral("Pause scene"));
    m_pause->setAccessibleName(m_pause->text());
    m_pause->setSymbol(paused ? QStringLiteral("play") : QStringLiteral("pause"));
    setAccessibleValue(m_pause, paused ? QStringLiteral("Paused") : QStringLiteral("Playing"));
    const LivingSpaceStatus status = livingSpaceStatus(
        m_reduceMotion, paused, m_focus == LivingSpaceFocus::running, m_preferences.wanderingEnabled());
    m_status->setText(status.text);
    setAccessibleValue(m_status, status.badge);
}

} // namespace plenk

#include "LivingSpaceScene.moc"
