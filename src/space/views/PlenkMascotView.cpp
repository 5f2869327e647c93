/*
 * Plays the sprite frames of the mascot's pose and fades closed eyes over them for a blink. The
 * setters and the environment change a field and call refresh(), which resolves the pose into
 * frames and restarts playback or blinking only where their inputs have changed. One wait steps
 * the frames and another times the blinks, both started again from their own timeouts. During a
 * blink a short timer asks for repaints, and paintEvent() takes the strength of the overlay from
 * blinkOpacity(). A pose without frames shows the pixel companion child instead.
 */
#include "space/views/PlenkMascotView.h"

#include "space/LivingSpaceClock.h"
#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/PixelCompanion.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace plenk {

namespace {

double uniformBlinkDelay()
{
    // Gives 5 to 12 seconds. bounded() excludes its upper end, and the tiny addition brings 12
    // itself into the range.
    return 5.0 + QRandomGenerator::global()->bounded(7.0 + 1e-9);
}

// The largest rectangle of the image's proportions centred in `frame`: an image of 100 by 50 in a
// 60-point square becomes 60 by 30, starting at (0, 15).
QRectF fitted(QSizeF image, QRectF frame)
{
    const QSizeF size = image.scaled(frame.size(), Qt::KeepAspectRatio);
    return QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// A soft edge for the eye masks: a small box blur of the alpha channel.
QImage blurAlpha(const QImage &mask, int radius)
{
    if (radius < 1)
        return mask;
    QImage out = mask;
    // One pass along the rows and one along the columns make up the box. With a radius of 2 a
    // pixel reads 5 + 5 samples instead of 25.
    auto pass = [radius](const QImage &from, QImage &to, bool horizontal) {
        const int w = from.width();
        const int h = from.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                int count = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    // Samples beyond the edge are left out of the count as well as the sum, so the
                    // border does not fade. The first pixel of a row averages 3 samples at radius
                    // 2.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    sum += qAlpha(from.pixel(sx, sy));
                    ++count;
                }
                const int a = count ? sum / count : 0;
                // Premultiplied white of that alpha, as the format requires colour channels no
                // greater than alpha.
                to.setPixel(x, y, qRgba(a, a, a, a));
            }
    };
    QImage mid(mask.size(), QImage::Format_ARGB32_Premultiplied);
    pass(mask, mid, true);
    pass(mid, out, false);
    return out;
}

} // namespace

PlenkMascotView::PlenkMascotView(
    const MascotSpriteCatalog &catalog, const MascotSprites &sprites, Timing timing, QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_sprites(sprites)
    , m_timing(std::move(timing))
    , m_fallback(new PixelCompanion(mascotFallbackPixels(), this))
{
    if (!m_timing.makeWait)
        m_timing.makeWait = makeBootTimeWait;
    if (!m_timing.blinkDelay)
        m_timing.blinkDelay = uniformBlinkDelay;
    if (!m_timing.now)
        m_timing.now = livingSpaceUptime;
    ui::markDecorative(this);
    ui::markDecorative(m_fallback);
    // Both waits must exist before refresh() can run, since restartPlayback() and restartBlink()
    // stop them first.
    m_frameWait = m_timing.makeWait();
    m_blinkWait = m_timing.makeWait();
    connect(m_frameWait.get(), &SceneWait::timeout, this, &PlenkMascotView::onFrameWait);
    connect(m_blinkWait.get(), &SceneWait::timeout, this, &PlenkMascotView::onBlinkWait);
    m_blinkFrames.setInterval(63);
    m_blinkFrames.setTimerType(Qt::PreciseTimer);
    connect(&m_blinkFrames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        if (environment.reduceMotion() != m_reduceMotion) {
            m_reduceMotion = environment.reduceMotion();
            refresh();
        }
    });
    refresh();
}

PlenkMascotView::~PlenkMascotView() = default;

void PlenkMascotView::setPose(MascotPose pose)
{
    if (pose == m_pose)
        return;
    m_pose = pose;
    refresh();
}

void PlenkMascotView::setMotionEnabled(bool enabled)
{
    if (enabled == m_motionEnabled)
        return;
    m_motionEnabled = enabled;
    refresh();
}

void PlenkMascotView::setSceneActive(bool active)
{
    if (active == m_sceneActive)
        return;
    m_sceneActive = active;
    refresh();
}

// The answer as of now; m_animated holds the one the last refresh() acted on, and comparing the
// two shows a change.
bool PlenkMascotView::isAnimated() const
{
    return m_motionEnabled && !m_reduceMotion && m_sceneActive;
}

QString PlenkMascotView::currentAssetName() const
{
    if (m_frames.empty())
        return {};
    return m_frames.at(static_cast<size_t>(std::min<int>(m_frameIndex, static_cast<int>(m_frames.size()) - 1)))
        .assetName;
}

// Rises from 0 to 1 over closeSeconds, holds 1 until closedUntil, then falls over openSeconds.
// Halfway through closeSeconds it is 0.5.
double PlenkMascotView::blinkOpacity() const
{
    if (!m_blinkStart)
        return 0;
    const double t = m_timing.now() - *m_blinkStart;
    // A clock that steps back or gives no finite time leaves the eyes open.
    if (!std::isfinite(t) || t < 0)
        return 0;
    if (t < closeSeconds)
        return t / closeSeconds;
    if (t < closedUntil)
        return 1;
    // If the wait that ends the blink comes late, the clamp holds the value at 0.
    return std::clamp(1 - (t - closedUntil) / openSeconds, 0.0, 1.0);
}

// Both keys follow the pose, the resolved frames and the animated state: a change of the first
// restarts playback at frame 0, a change of the second restarts or ends the blinking.
void PlenkMascotView::refresh()
{
    std::vector<MascotFrame> frames = resolvedMascotFrames(m_pose, m_catalog, m_sprites);
    const bool animated = isAnimated();
    if (frames != m_frames || animated != m_animated) {
        m_frames = std::move(frames);
        m_animated = animated;
        restartPlayback();
    }
    m_fallback->setVisible(m_frames.empty());
    // Read after restartPlayback(), which may have put the index back to 0, so the blink is judged
    // by the frame that will show.
    const QString asset = currentAssetName();
    const bool allowed = mascotBlinkAllowed(m_animated, m_frames, asset, m_sprites);
    if (asset != m_blinkAsset || allowed != m_blinkAllowed) {
        m_blinkAsset = asset;
        m_blinkAllowed = allowed;
        restartBlink();
    }
    update();
}

// Shows the first frame; a still mascot or a single frame needs no wait and stays there.
void PlenkMascotView::restartPlayback()
{
    m_frameIndex = 0;
    m_frameWait->stop();
    if (m_animated && m_frames.size() >= 2)
        m_frameWait->start(m_frames.front().duration);
}

void PlenkMascotView::onFrameWait()
{
    // Also keeps the remainder below from dividing by zero when there are no frames.
    if (m_frames.size() < 2)
        return;
    m_frameIndex = (m_frameIndex + 1) % static_cast<int>(m_frames.size());
    // Started before refresh(), so that if the frames turn out to have changed, restartPlayback()
    // can still stop this wait and set its own.
    m_frameWait->start(m_frames.at(static_cast<size_t>(m_frameIndex)).duration);
    refresh(); // the asset changed, so the blink key may have too
}

void PlenkMascotView::restartBlink()
{
    m_blinkWait->stop();
    m_blinkFrames.stop();
    m_blinkStart.reset();
    if (m_blinkAllowed)
        m_blinkWait->start(m_timing.blinkDelay());
}

// One wait does two jobs, told apart by m_blinkStart: empty means the pause is over and a blink
// begins, set means the blink is over and a new pause begins.
void PlenkMascotView::onBlinkWait()
{
    if (!m_blinkAllowed)
        return;
    if (!m_blinkStart) {
        // The eyes close, stay closed a moment, open, and the next wait starts 0.15 s later.
        m_blinkStart = m_timing.now();
        m_blinkWait->start(blinkSeconds);
        m_blinkFrames.start();
    } else {
        m_blinkStart.reset();
        m_blinkFrames.stop();
        m_blinkWait->start(m_timing.blinkDelay());
    }
    update();
}

const QImage &PlenkMascotView::maskedClosedEyes(QSize size)
{
    if (m_maskedClosed.size() == size)
        return m_maskedClosed;
    // Emptied first, so a missing sprite or an empty size returns a null image and not one of the
    // former size.
    m_maskedClosed = QImage();
    const auto closed = m_sprites.image(mascotBlinkClosedAsset);
    if (!closed || size.isEmpty())
        return m_maskedClosed;
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = size.width();
        const double h = size.height();
        for (const QRectF &r : mascotEyeRegions) {
            QPainterPath path;
            // The eye regions are fractions of the image, so they scale with it. At a width of 200
            // the corner radius is 2.4 and the blur radius below is 1; at 99 the blur rounds to 0
            // and is skipped.
            const QRectF eye(w * r.x(), h * r.y(), w * r.width(), h * r.height());
            path.addRoundedRect(eye, 0.012 * w, 0.012 * w);
            painter.fillPath(path, Qt::white);
        }
    }
    mask = blurAlpha(mask, static_cast<int>(std::lround(0.005 * size.width())));
    QImage overlay(size, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    painter.drawImage(QRect(QPoint(), size), *closed);
    // Keeps the closed-eye sprite only as far as the mask is opaque, so the face around the eyes
    // comes from the frame beneath.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    // The painter must let go of the overlay before the image is moved into the member.
    painter.end();
    m_maskedClosed = std::move(overlay);
    return m_maskedClosed;
}

void PlenkMascotView::paintEvent(QPaintEvent *)
{
    const QString asset = currentAssetName();
    if (asset.isEmpty())
        return; // the pixel face shows
    const auto image = m_sprites.image(asset);
    if (!image)
        return;
    QPainter painter(this);
    const QRectF target = fitted(image->size(), rect());
    painter.drawImage(target.topLeft(), scaledSprite(asset, *image, target.size()));
    const double opacity = m_blinkAllowed ? blinkOpacity() : 0;
    if (opacity > 0) {
        if (const auto closed = m_sprites.image(mascotBlinkClosedAsset)) {
            // Fitted the same way as the frame, so the eyes line up when both sprites have the
            // same proportions.
            const QRectF overlay = fitted(closed->size(), rect());
            const QImage &masked = maskedClosedEyes(overlay.size().toSize());
            painter.setOpacity(opacity);
            painter.drawImage(overlay.topLeft(), masked);
        }
    }
}

// The sprite scaled once to the view's pixels, so that a frame is a plain copy rather than a
// converted and scaled draw.
const QImage &PlenkMascotView::scaledSprite(const QString &asset, const QImage &image, QSizeF size)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (size * ratio).toSize();
    // Holds a single sprite: another frame, size or pixel density replaces it, and the returned
    // reference then shows the new one.
    if (m_scaledAsset != asset || m_scaled.size() != pixels || m_scaled.devicePixelRatio() != ratio) {
        // The size was already fitted by the caller, so the proportions can be ignored here. Fast
        // scaling takes the nearest pixel and keeps the sprite's edges hard.
        m_scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledAsset = asset;
    }
    return m_scaled;
}

void PlenkMascotView::resizeEvent(QResizeEvent *)
{
    m_fallback->setGeometry(rect());
}

} // namespace plenk
