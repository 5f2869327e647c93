/*
 * Builds a compact row of sound controls: a mute button, a status link that draws itself, and a
 * volume slider with its percentage. The constructor shows the service's present state once, and
 * from then on three service signals drive the show methods. Clicks go the other way: the button
 * asks the service to flip its mute, and the link runs the callback given at construction. The
 * button's look therefore changes when the service reports the change, not on the click itself.
 * The service is held by reference and must outlive the row.
 */
#include "sound/views/QuickSoundControls.h"

#include "sound/views/OverallVolumeSlider.h"

#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"

#include "ui/Environment.h"
#include "ui/SymbolImages.h"
#include "ui/views/Accessibility.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace plenk {

namespace {

constexpr int linkSpacing = 4;
constexpr int linkVerticalPadding = 8;

// The label names what a click will do, not the present state; showMuted gives the state
// separately through the symbol and the accessible description.
QString muteLabel(bool muted)
{
    return muted ? QStringLiteral("Unmute all sounds") : QStringLiteral("Mute all sounds");
}

} // namespace

SoundStatusLink::SoundStatusLink(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_ink = environment.palette().ink;
        const QFont font = environment.font(PlenkTheme::FunctionalText::caption);
        // A new font changes sizeHint(), so the layout is told; a palette change alone needs only
        // the repaint below.
        if (this->font() != font) {
            setFont(font);
            updateGeometry();
        }
        update();
    });
}

// Text 60 wide in a font 16 high gives 60 + 4 + 16 = 80 by 16 + 2 * 8 = 32. paintEvent measures
// with the same font and spacing, so the two must change together or the arrow could be cut off.
QSize SoundStatusLink::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbolSide = metrics.height();
    return {metrics.horizontalAdvance(text()) + linkSpacing + symbolSide, metrics.height() + 2 * linkVerticalPadding};
}

void SoundStatusLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    QColor ink = m_ink;
    // The text and arrow both take this ink, so the whole link dims while it is pressed.
    if (isDown())
        ink.setAlphaF(0.6f);
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    const int symbolSide = metrics.height();
    const QPixmap arrow = symbolPixmap(QStringLiteral("arrow.up.right"), ink, symbolSide, devicePixelRatioF());
    // The arrow is centred vertically: at height 32 with a side of 16 it starts at 8.
    painter.drawPixmap(QPointF(textWidth + linkSpacing, (height() - symbolSide) / 2.0), arrow);
    if (hasFocus()) {
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        // The dotted focus line runs under the text but not the arrow. At height 32 it lies at 26,
        // two pixels below the text's band, which ends at 24.
        painter.drawLine(0, height() - linkVerticalPadding + 2, textWidth, height() - linkVerticalPadding + 2);
    }
}

QuickSoundControls::QuickSoundControls(SoundService &sound, std::function<void()> openSounds, QWidget *parent)
    : QWidget(parent)
    , m_sound(sound)
    , m_openSounds(std::move(openSounds))
    , m_mute(new RetroButton(QString(), false, this))
    , m_status(new SoundStatusLink(this))
    , m_volume(new OverallVolumeSlider(sound, this))
    , m_percent(new QLabel(this))
{
    setObjectName(QStringLiteral("shell.sound"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_mute->setObjectName(QStringLiteral("shell.sound.mute"));
    row->addWidget(m_mute, 0, Qt::AlignVCenter);

    m_status->setObjectName(QStringLiteral("shell.sound.status"));
    m_status->setAccessibleName(QStringLiteral("Open Sounds"));
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    // The slider reads and writes the service's volume on its own, so it needs only its name,
    // width and tooltip here.
    m_volume->setObjectName(QStringLiteral("shell.sound.volume"));
    m_volume->setFixedWidth(100);
    m_volume->setToolTip(QStringLiteral("Overall volume for ambience, interaction sounds and Focus completion"));
    row->addWidget(m_volume, 0, Qt::AlignVCenter);

    m_percent->setObjectName(QStringLiteral("shell.sound.volume.value"));
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum width keeps the row steady when the number of digits changes, as from 9 to 10
    // percent.
    m_percent->setMinimumWidth(32);
    ui::markDecorative(m_percent); // the slider already speaks the level
    ui::Environment::follow(m_percent, [this](ui::Environment &environment) {
        // Digits of equal width, so the row does not shift while dragging.
        m_percent->setFont(
            PlenkTheme::makeFont(PlenkTheme::pixelSize(PlenkTheme::FunctionalText::caption, environment.textSize()),
                PlenkTheme::weight(PlenkTheme::FunctionalText::caption), PlenkTheme::Design::monospaced));
    });
    ui::bindTextColor(m_percent, PaletteRole::ink);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);

    // The signals connected below report later changes only, so the current values are shown by
    // hand first.
    showMuted(m_sound.isMuted());
    showStatus();
    showVolume(m_sound.volume());
    connect(&m_sound, &SoundService::isMutedChanged, this, &QuickSoundControls::showMuted);
    connect(&m_sound, &SoundService::ambientStatusChanged, this, &QuickSoundControls::showStatus);
    connect(&m_sound, &SoundService::volumeChanged, this, &QuickSoundControls::showVolume);

    // The service plays the unmute cue itself; the button plays nothing of its own.
    connect(m_mute, &QAbstractButton::clicked, this, [this] { m_sound.setMuted(!m_sound.isMuted()); });
    connect(m_status, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws; the link then
        // simply does nothing.
        if (m_openSounds)
            m_openSounds();
    });
}

void QuickSoundControls::showMuted(bool muted)
{
    m_mute->setSymbol(muted ? QStringLiteral("speaker.slash") : QStringLiteral("speaker.wave.2"));
    m_mute->setAccessibleName(muteLabel(muted));
    m_mute->setAccessibleDescription(muted ? QStringLiteral("Muted") : QStringLiteral("Unmuted"));
    m_mute->setToolTip(muteLabel(muted));
}

// The status is read once, so the title, description and tooltip all describe the same state.
void QuickSoundControls::showStatus()
{
    const AmbientStatus status = m_sound.ambientStatus();
    m_status->setText(title(status));
    m_status->setAccessibleDescription(explanation(status));
    m_status->setToolTip(explanation(status) + QStringLiteral(" Open Sounds to adjust your mix."));
    // The link has a fixed size policy and its width comes from its text, so the layout must ask
    // for sizeHint() again after a new title.
    m_status->updateGeometry();
}

// Only the number is set here; the slider listens to the same signal and moves its own knob.
// During a drag the number keeps following the service while the knob stays with the user.
void QuickSoundControls::showVolume(double volume)
{
    m_percent->setText(wholePercentText(volume));
}

} // namespace plenk
