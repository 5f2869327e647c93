/*
 * Keeps one row of widgets in step with one track of the service's mix. User input travels from
 * the switch and slider into m_sound; refresh() goes the other way, reading the mix and setting
 * both controls with their signals blocked, so that showing a value doesn't write it back. Nothing
 * here connects to a signal of the service, so a change made elsewhere appears when refresh() is
 * called. The level area is a stack of two pages, and m_fade fades the new page in when the row is
 * visible and motion isn't reduced. The service is held by reference and must outlive the row.
 */
#include "sound/views/AmbientLayerRow.h"

#include "sound/views/SoundViewTexts.h"

#include "sound/AmbientMix.h"
#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"

#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace plenk {

namespace {

// Slider positions are thousandths of the full level, so a level of 0.35 sits at position 350.
constexpr int sliderSteps = 1000;
constexpr int levelWidth = 150;
// These are indexes into m_level and must match the order in which the constructor adds the pages:
// the slider area first, then the "Off" label.
constexpr int sliderPage = 0;
constexpr int offPage = 1;

QFont monospacedDigits(PlenkTheme::FunctionalText role, PlenkTextSize size)
{
    return PlenkTheme::makeFont(
        PlenkTheme::pixelSize(role, size), PlenkTheme::weight(role), PlenkTheme::Design::monospaced);
}

} // namespace

// The slider and percentage start without a parent; adding them to sliderRow gives them to
// sliderArea, which m_level takes over in turn. The closing refresh() needs both pages in the
// stack and the fade set up, so it stays last.
AmbientLayerRow::AmbientLayerRow(SoundService &sound, AmbientTrack track, QWidget *parent)
    : QWidget(parent)
    , m_sound(sound)
    , m_track(track)
    , m_symbol(new SymbolView(ambientTrackSymbol(track), PaletteRole::mutedInk, 20, this))
    , m_switch(new QCheckBox(this))
    , m_label(new QWidget(this))
    , m_level(new QStackedWidget(this))
    , m_slider(new QSlider(Qt::Horizontal))
    , m_percent(new QLabel)
    , m_fade(new QVariantAnimation(this))
{
    const QString name = rawValue(track);
    setObjectName(QStringLiteral("sounds.layerRow.") + name);
    setMinimumHeight(48);
    ui::bindTextColor(this, PaletteRole::ink);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);

    m_symbol->setFixedWidth(24);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_switch->setObjectName(QStringLiteral("sounds.layer.") + name);
    m_switch->setAccessibleName(title(track));
    ui::bindNativePalette(m_switch);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    // The switch's visible label; clicking it flips the switch like a checkbox's own text.
    auto *labelStack = new QVBoxLayout(m_label);
    labelStack->setContentsMargins(0, 0, 0, 0);
    labelStack->setSpacing(4);
    auto *titleLabel = new QLabel(title(track), m_label);
    titleLabel->setTextFormat(Qt::PlainText);
    ui::bindFont(titleLabel, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(titleLabel, PaletteRole::ink);
    labelStack->addWidget(titleLabel);
    auto *description = new QLabel(ambientTrackDescription(track), m_label);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    ui::bindFont(description, PlenkTheme::FunctionalText::caption);
    ui::bindTextColor(description, PaletteRole::mutedInk);
    labelStack->addWidget(description);
    m_label->setObjectName(QStringLiteral("sounds.layerLabel.") + name);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
    // With the labels transparent to the mouse, m_label itself receives the click, and the
    // position that eventFilter tests is in its coordinates.
    for (QLabel *label : {titleLabel, description})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label, 1, Qt::AlignVCenter);

    // The level: a slider and its percentage while the track is in the mix, "Off" otherwise.
    auto *sliderArea = new QWidget;
    auto *sliderRow = new QHBoxLayout(sliderArea);
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->setSpacing(8);
    m_slider->setObjectName(QStringLiteral("sounds.layerVolume.") + name);
    m_slider->setAccessibleName(title(track) + QStringLiteral(" volume"));
    m_slider->setRange(0, sliderSteps);
    // A single step is 10 positions, or 1 percent, and a page step is 100 positions, or 10
    // percent.
    m_slider->setSingleStep(sliderSteps / 100);
    m_slider->setPageStep(sliderSteps / 10);
    ui::bindNativePalette(m_slider);
    sliderRow->addWidget(m_slider, 1);
    m_percent->setObjectName(QStringLiteral("sounds.layerVolume.") + name + QStringLiteral(".value"));
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setMinimumWidth(30);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::markDecorative(m_percent);
    ui::Environment::follow(m_percent, [this](ui::Environment &environment) {
        m_percent->setFont(monospacedDigits(PlenkTheme::FunctionalText::caption, environment.textSize()));
    });
    ui::bindTextColor(m_percent, PaletteRole::mutedInk);
    sliderRow->addWidget(m_percent);
    m_level->addWidget(sliderArea);

    auto *off = new QLabel(QStringLiteral("Off"));
    off->setObjectName(QStringLiteral("sounds.layerOff.") + name);
    off->setTextFormat(Qt::PlainText);
    off->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::markDecorative(off);
    m_level->addWidget(off);
    ui::bindFont(off, PlenkTheme::FunctionalText::status);
    ui::bindTextColor(off, PaletteRole::mutedInk);
    // One width for both pages keeps the title column from changing size when the track enters or
    // leaves the mix.
    m_level->setFixedWidth(levelWidth);
    row->addWidget(m_level, 0, Qt::AlignVCenter);

    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The effect is looked up on each tick because setGraphicsEffect deletes the one it
        // replaces, which would leave a stored pointer dangling.
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_level->graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    // Clearing the effect deletes it, so the area is painted directly again once the fade has run
    // to its end.
    connect(m_fade, &QVariantAnimation::finished, this, [this] { m_level->setGraphicsEffect(nullptr); });

    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_reduceMotion = environment.reduceMotion();
        // Stopping a fade midway doesn't emit finished, so the effect has to be removed here too;
        // otherwise the area would stay partly transparent.
        if (m_reduceMotion && m_fade->state() == QAbstractAnimation::Running) {
            m_fade->stop();
            m_level->setGraphicsEffect(nullptr);
        }
    });

    // The service may refuse a fourth layer (and says why in its mixer notice); either way the
    // row shows what the mix now holds.
    ui::bindToggle(
        m_switch, [this] { return m_sound.currentMix().isEnabled(m_track); },
        [this](bool enabled) {
            m_sound.setLayer(m_track, enabled);
            refresh();
        });
    // Position 350 is written as 0.35. The percentage text isn't set here; it follows at the next
    // refresh().
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Written on every step; the level change itself plays no cue.
        m_sound.setLayerVolume(m_track, static_cast<double>(position) / sliderSteps);
    });

    refresh();
}

// Calling this again with an unchanged mix starts no new fade, because showLevelArea returns when
// the page is already right.
void AmbientLayerRow::refresh()
{
    // One snapshot serves the whole method, so the symbol, switch, hint and level agree with each
    // other.
    const AmbientMix mix = m_sound.currentMix();
    const bool inMix = mix.isEnabled(m_track);
    const double level = mix.level(m_track);

    m_symbol->setRole(inMix ? PaletteRole::green : PaletteRole::mutedInk);
    // When the service refuses a layer, the switch has already checked itself while the mix lacks
    // the track; this sets it back.
    if (m_switch->isChecked() != inMix) {
        const QSignalBlocker blocker(m_switch); // showing the mix is not changing it
        m_switch->setChecked(inMix);
    }
    m_switch->setAccessibleDescription(layerSwitchHint(inMix, static_cast<int>(mix.enabledTracks().size())));

    m_percent->setText(wholePercentText(level));
    // Rounding instead of truncating brings a level written from position 350 back to 350, even if
    // the product lands slightly below it.
    const int position = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * sliderSteps));
    // A knob the user is holding is left where it is; a differing level from the service shows at
    // a refresh() after the release.
    if (m_slider->value() != position && !m_slider->isSliderDown()) {
        const QSignalBlocker blocker(m_slider); // following the service is not a change
        m_slider->setValue(position);
    }
    showLevelArea(inMix);
}

bool AmbientLayerRow::isAnimating() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

bool AmbientLayerRow::eventFilter(QObject *watched, QEvent *event)
{
    // Acting on the release, and only inside the label, lets the user back out by dragging away
    // before letting go.
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_label->rect().contains(mouse->position().toPoint())) {
            // click() behaves like a press on the box itself, so the change takes the same route
            // to the service and back through refresh().
            m_switch->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The page changes at once; the fade only brings the new page in from transparent, with no
// fade-out of the old one.
void AmbientLayerRow::showLevelArea(bool inMix)
{
    const int page = inMix ? sliderPage : offPage;
    // Returning before the effect is touched lets a running fade continue when refresh() is called
    // for a mere level change.
    if (m_level->currentIndex() == page)
        return;
    m_level->setCurrentIndex(page);
    // The row isn't visible yet during construction, so the first refresh() picks its page without
    // a fade.
    if (m_reduceMotion || !isVisible())
        return;
    auto *effect = new QGraphicsOpacityEffect(m_level);
    // Starting transparent keeps the new page from flashing at full strength before the first
    // tick.
    effect->setOpacity(0.0);
    m_level->setGraphicsEffect(effect);
    // start() does nothing on a running animation, so a fade in progress is stopped first to begin
    // again from zero. The stop leaves the new effect in place, since finished isn't emitted
    // midway.
    m_fade->stop();
    m_fade->start();
}

} // namespace plenk
