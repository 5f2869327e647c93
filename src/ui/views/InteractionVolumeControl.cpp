/*
 * Connects a slider to the interaction volume in both directions. A slider move becomes a fraction
 * and goes to the model; the model's change signal comes back to showVolume(), which updates the
 * readout, the spoken value and, when needed, the slider. The model is held by reference and used
 * by the slider's handlers, so it must outlive this control.
 */
#include "ui/views/InteractionVolumeControl.h"

#include "ui/Environment.h"
#include "ui/InteractionVolumeModel.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace plenk {

InteractionVolumeControl::InteractionVolumeControl(
    InteractionVolumeModel &sound, const QString &identifier, QWidget *parent)
    : QWidget(parent)
    , m_sound(sound)
    , m_readout(new QLabel(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    setObjectName(identifier + QStringLiteral(".control"));
    ui::bindFont(this, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(this, PaletteRole::ink);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Interaction sounds"), this);
    header->addWidget(title);
    header->addSpacing(8);
    header->addStretch(1);
    m_readout->setObjectName(identifier + QStringLiteral(".value"));
    m_readout->setTextFormat(Qt::PlainText);
    ui::Environment::follow(m_readout, [this](ui::Environment &environment) {
        // Monospaced digits so the readout does not jitter while dragging.
        m_readout->setFont(
            PlenkTheme::makeFont(PlenkTheme::pixelSize(PlenkTheme::FunctionalText::body, environment.textSize()),
                QFont::Normal, PlenkTheme::Design::monospaced));
    });
    ui::bindTextColor(m_readout, PaletteRole::mutedInk);
    header->addWidget(m_readout);
    layout->addLayout(header);

    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker.slash"), PaletteRole::mutedInk, 16, this));
    ui::setSpokenValue(m_slider, percentSpoken(m_sound.interactionVolume())); // before anything asks for it
    m_slider->setObjectName(identifier);
    // The range has to be set before showVolume() places the slider, since Qt's default maximum of
    // 99 would cut the position short.
    m_slider->setRange(0, sliderSteps);
    // One arrow key moves 1000 / 100 = 10 steps, or 1 percent; a page step moves 100, or 10
    // percent.
    m_slider->setSingleStep(sliderSteps / 100);
    m_slider->setPageStep(sliderSteps / 10);
    m_slider->setAccessibleName(QStringLiteral("Interaction sounds"));
    ui::bindNativePalette(m_slider); // the filled groove takes the accent (highlight) colour
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(new SymbolView(QStringLiteral("keyboard"), PaletteRole::mutedInk, 16, this));
    layout->addLayout(sliderRow);

    auto *help = new QLabel(QStringLiteral("Clicks, panels and game feedback. Focus completion has its own setting. "
                                           "Overall volume and mute apply to both."),
        this);
    help->setObjectName(identifier + QStringLiteral(".help"));
    help->setWordWrap(true);
    ui::bindFont(help, PlenkTheme::FunctionalText::caption);
    ui::bindTextColor(help, PaletteRole::mutedInk);
    layout->addWidget(help);

    // Fills the readout and slider once by hand, as the connection below brings only later
    // changes.
    showVolume(m_sound.interactionVolume());
    connect(&m_sound, &InteractionVolumeModel::interactionVolumeChanged, this, &InteractionVolumeControl::showVolume);
    // The cast keeps the fraction: 370 becomes 0.37, where integer division would give 0 for every
    // position below 1000.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int value) { m_sound.setInteractionVolume(static_cast<double>(value) / sliderSteps); });
    // The end of a drag previews the new volume once; the start of a drag does nothing.
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_sound.playInteractionPreview(); });
}

void InteractionVolumeControl::showVolume(double volume)
{
    m_readout->setText(percentText(volume));
    ui::setSpokenValue(m_slider, percentSpoken(volume));
    // Clamping keeps the position within the range, so 1.2 gives 1000; the texts above get the
    // volume unclamped.
    const int position = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * sliderSteps));
    // During a drag the handle stays under the pointer while the texts still follow the model.
    // Outside a drag, a volume of 0.3744 puts the slider at 374; with signals on, that move would
    // write 0.374 back to the model.
    if (m_slider->value() != position && !m_slider->isSliderDown()) {
        const QSignalBlocker blocker(m_slider); // following the service is not a change
        m_slider->setValue(position);
    }
}

} // namespace plenk
