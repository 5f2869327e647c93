/*
 * Builds the Sounds page from three panels and keeps it in step with the sound service. The
 * builders create the widgets once and store pointers to those that change; refresh() then fills
 * them from the service. User actions travel the other way: a control calls the service, whose
 * signals bring the page back through refresh(). Hence the builders must run before the first
 * refresh(), and refresh() must not itself write to the service.
 */
#include "sound/views/SoundsModule.h"

#include "ui/views/KitLayout.h"
#include "ui/views/HairlineRule.h"

#include "sound/views/AmbientLayerRow.h"
#include "sound/views/OverallVolumeSlider.h"
#include "sound/views/SoundInteractionVolume.h"
#include "sound/views/SoundViewTexts.h"
#include "ui/views/ThemedLabel.h"

#include "sound/AmbientMix.h"
#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/InteractionVolumeControl.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// The layer list's ground: paper in a rounded rectangle with a hairline inside its edge.
class LayerListFrame final : public QWidget {
public:
    explicit LayerListFrame(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // The palette is cached here because paintEvent() reads only the member; update() then
        // schedules a repaint in the new colours.
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Fill first without a pen, then the hairline on top. In the other order the paper would
        // cover the line, and with a pen the fill would get an outline of its own.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_palette.paper);
        const QRectF shape = rect();
        painter.drawRoundedRect(shape, 6, 6);
        strokeRoundedRectInside(painter, shape, 6, m_palette.line, 1);
    }

private:
    PlenkPalette m_palette;
};

// Makes a themed checkbox that does nothing yet: the caller ties it to the service with
// bindToggle(). The parent owns the box.
QCheckBox *toggle(const QString &text, const QString &identifier, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(identifier);
    ui::bindFont(box, Role::body);
    ui::bindNativePalette(box); // the tick takes the accent colour
    ui::bindTextColor(box, PaletteRole::ink);
    return box;
}

using ui::row;
using ui::stack;

// The first status line that applies under the cue previews, or none.
struct CueStatusLine {
    QString text;
    // Becomes the object name of the one shared status label, so the name tells which message is
    // showing.
    QString identifier;
    PaletteRole color = PaletteRole::mutedInk;
};

// The order of the tests is the priority, since only one line is shown. If sounds are muted and
// the interaction volume is also 0, the user reads the muted line, and the interaction line
// appears only after unmuting.
std::optional<CueStatusLine> cueStatusLine(const SoundService &sound)
{
    // A playback issue comes first and so hides the other reasons while it lasts.
    if (const auto issue = sound.lastPlaybackIssue())
        return CueStatusLine {*issue, QStringLiteral("sounds.playbackIssue"), PaletteRole::ink};
    if (const auto missing = sound.cueStatus())
        return CueStatusLine {*missing, QStringLiteral("sounds.status"), PaletteRole::ink};
    if (sound.isMuted()) {
        return CueStatusLine {QStringLiteral("Sounds are muted. Unmute when you’d like to try them."),
            QStringLiteral("sounds.cuesMuted"), PaletteRole::mutedInk};
    }
    // This must precede the overall volume test: with both at 0, the text about interaction sounds
    // wins.
    if (sound.interactionVolume() <= 0.0) {
        return CueStatusLine {
            QStringLiteral("Interaction sounds are off. Your ambience and Focus completion setting are unchanged."),
            QStringLiteral("sounds.interactionsOff"), PaletteRole::mutedInk};
    }
    if (sound.volume() <= 0.0) {
        return CueStatusLine {QStringLiteral("Raise the volume a little to try a sound."),
            QStringLiteral("sounds.cuesVolumeZero"), PaletteRole::mutedInk};
    }
    return std::nullopt;
}

} // namespace

SoundsModule::SoundsModule(
    SoundService &sound, std::function<void()> changeSpace, AdaptiveColumns cueColumns, QWidget *parent)
    : QWidget(parent)
    , m_sound(sound)
    , m_changeSpace(std::move(changeSpace))
{
    setObjectName(QStringLiteral("sounds.module"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);
    page->addWidget(new PageHeading(QStringLiteral("SOUNDS"), QStringLiteral("A little atmosphere, your way."),
        QStringLiteral("Layer up to three familiar sounds. Leave a little room for quiet."), this));
    page->addWidget(buildAtmospherePanel());
    page->addWidget(buildVolumePanel());
    page->addWidget(buildCuePanel(cueColumns));
    page->addStretch(1);

    // Has to follow the three build calls, because refresh() uses most of the stored pointers
    // without a null check. The labels are created empty and get their first text here.
    refresh();
    // Everything shown is derived from the service; any change re-reads it all (cheap, and no
    // control can drift from the service).
    const auto follow = [this](auto signal) { connect(&m_sound, signal, this, &SoundsModule::refresh); };
    // The lambda takes any service signal, and refresh() has no parameters, so Qt drops whatever
    // arguments a signal carries. A newly displayed service value needs its change signal added to
    // this list, or the page will show it stale.
    follow(&SoundService::selectedSpaceChanged);
    follow(&SoundService::mixesChanged);
    follow(&SoundService::mixSummaryChanged);
    follow(&SoundService::ambientStatusChanged);
    follow(&SoundService::ambientIssueChanged);
    follow(&SoundService::mixerNoticeChanged);
    follow(&SoundService::isMutedChanged);
    follow(&SoundService::isAmbientEnabledChanged);
    follow(&SoundService::volumeChanged);
    follow(&SoundService::interactionVolumeChanged);
    follow(&SoundService::lastPlaybackIssueChanged);
    follow(&SoundService::isOutputAvailableChanged);
}

// Linear search over the rows made by buildAtmospherePanel(). Returns null when no row has the
// track, so callers must check; the row stays owned by the page.
AmbientLayerRow *SoundsModule::layerRow(AmbientTrack track) const
{
    for (AmbientLayerRow *row : m_rows) {
        if (row->track() == track)
            return row;
    }
    return nullptr;
}

// Creates the ambience panel and sets the members that refresh() fills later. The texts that
// depend on the service stay empty until then.
QWidget *SoundsModule::buildAtmospherePanel()
{
    auto *panel = new RetroPanel(QStringLiteral("Your atmosphere"), symbolName(m_sound.selectedSpace()), this);
    panel->setObjectName(QStringLiteral("sounds.atmosphere"));
    // The panel's own symbol follows the Space; it is the only symbol the panel holds so far.
    m_atmosphereSymbol = panel->findChild<SymbolView *>(QString(), Qt::FindDirectChildrenOnly);

    // Space row.
    auto *spaceRow = row(16);
    auto *spaceText = stack(4);
    m_spaceTitle = new ThemedLabel(QString(), Role::cardTitle, PaletteRole::ink, panel);
    m_spaceTitle->setObjectName(QStringLiteral("sounds.spaceTitle"));
    spaceText->addWidget(m_spaceTitle);
    m_summary = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, panel);
    m_summary->setObjectName(QStringLiteral("sounds.ambientTrack"));
    m_summary->setWrapping();
    spaceText->addWidget(m_summary);
    spaceRow->addLayout(spaceText, 1);
    spaceRow->addSpacing(8);
    auto *changeSpace = new RetroButton(QStringLiteral("Change Space"), false, panel);
    changeSpace->setObjectName(QStringLiteral("sounds.changeSpace"));
    connect(changeSpace, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws std::bad_function_call, so a page built without a
        // callback simply ignores the click.
        if (m_changeSpace)
            m_changeSpace();
    });
    spaceRow->addWidget(changeSpace, 0, Qt::AlignTop);
    panel->contentLayout()->addLayout(spaceRow);

    // Ambience row.
    auto *ambienceRow = row(8);
    m_ambientEnabled = toggle(QStringLiteral("Play Space ambience"), QStringLiteral("sounds.ambientEnabled"), panel);
    // User changes go to the service through the second lambda. refresh() also sets this box, but
    // with its signals blocked, so that showing a value is not taken for a click.
    ui::bindToggle(
        m_ambientEnabled, [this] { return m_sound.isAmbientEnabled(); },
        [this](bool on) { m_sound.setAmbientEnabled(on); });
    ambienceRow->addWidget(m_ambientEnabled);
    ambienceRow->addStretch(1);
    m_layerCount = new ThemedLabel(QString(), Role::button, PaletteRole::green, panel);
    m_layerCount->setObjectName(QStringLiteral("sounds.layerCount"));
    // Digits of equal width keep the text from shifting as the count changes.
    m_layerCount->setMonospacedDigits(true);
    m_layerCount->setAccessibleName(QStringLiteral("Selected sound layers"));
    ambienceRow->addWidget(m_layerCount);
    panel->contentLayout()->addLayout(ambienceRow);

    // Layer list.
    auto *list = new LayerListFrame(panel);
    list->setObjectName(QStringLiteral("sounds.layers"));
    auto *layers = new QVBoxLayout(list);
    layers->setContentsMargins(12, 0, 12, 0);
    layers->setSpacing(0);
    for (const AmbientTrack track : allAmbientTracks) {
        auto *layer = new AmbientLayerRow(m_sound, track, list);
        // Plain pointers in display order; the list widget owns the rows. refresh() and layerRow()
        // walk this vector.
        m_rows.push_back(layer);
        layers->addWidget(layer);
        // A line goes between rows and not under the last, so n tracks give n - 1 separators. Each
        // is named after the track above it.
        if (track != allAmbientTracks.back()) {
            auto *separator = new ui::HairlineRule(Qt::Horizontal, list);
            separator->setObjectName(QStringLiteral("sounds.separator.") + rawValue(track));
            layers->addWidget(separator);
        }
    }
    panel->addContent(list);

    // Mixer notice.
    m_notice = new QWidget(panel);
    auto *noticeRow = row(8);
    noticeRow->addWidget(
        new SymbolView(QStringLiteral("info.circle"), PaletteRole::ink, 16, m_notice), 0, Qt::AlignTop);
    m_noticeText = new ThemedLabel(QString(), Role::callout, PaletteRole::ink, m_notice);
    m_noticeText->setObjectName(QStringLiteral("sounds.mixerNotice"));
    m_noticeText->setWrapping();
    noticeRow->addWidget(m_noticeText, 1);
    // Icon and text share this wrapper, so refresh() can show or hide both with one setVisible()
    // call.
    m_notice->setLayout(noticeRow);
    panel->addContent(m_notice);

    // Status and reset.
    auto *resetRow = row(16);
    auto *statusStack = stack(8);
    m_status = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, panel);
    m_status->setObjectName(QStringLiteral("sounds.ambientStatus"));
    m_status->setWrapping();
    statusStack->addWidget(m_status);
    // Separate from the status line above, which stays visible: this label is hidden whenever the
    // service reports no issue.
    m_issue = new ThemedLabel(QString(), Role::callout, PaletteRole::ink, panel);
    m_issue->setObjectName(QStringLiteral("sounds.ambientIssue"));
    m_issue->setWrapping();
    statusStack->addWidget(m_issue);
    statusStack->addWidget(new ThemedLabel(
        QStringLiteral("Your mix is remembered in this Space."), Role::caption, PaletteRole::mutedInk, panel));
    resetRow->addLayout(statusStack, 1);
    auto *reset = new RetroButton(QStringLiteral("Reset mix"), false, panel);
    reset->setObjectName(QStringLiteral("sounds.resetMix"));
    reset->setAccessibleDescription(QStringLiteral("Return this Space to its original single sound."));
    // Only asks the service; rows, count and summary catch up through the signals connected in the
    // constructor.
    connect(reset, &QAbstractButton::clicked, this, [this] { m_sound.resetMix(); });
    resetRow->addWidget(reset, 0, Qt::AlignTop);
    panel->contentLayout()->addLayout(resetRow);
    return panel;
}

// Builds the mute box and the master volume slider. refresh() updates the box and the percentage
// text.
QWidget *SoundsModule::buildVolumePanel()
{
    auto *panel = new RetroPanel(QStringLiteral("The overall volume"), QStringLiteral("slider.horizontal.3"), this);
    panel->setObjectName(QStringLiteral("sounds.overallVolume"));

    m_mute = toggle(QStringLiteral("Mute all sounds"), QStringLiteral("sounds.mute"), panel);
    ui::bindToggle(
        m_mute, [this] { return m_sound.isMuted(); }, [this](bool muted) { m_sound.setMuted(muted); });
    panel->addContent(m_mute);

    auto *volumeStack = stack(8);
    auto *heading = row(8);
    heading->addWidget(new ThemedLabel(QStringLiteral("Overall volume"), Role::body, PaletteRole::ink, panel));
    heading->addStretch(1);
    m_volumePercent = new ThemedLabel(QString(), Role::body, PaletteRole::mutedInk, panel);
    m_volumePercent->setObjectName(QStringLiteral("sounds.volume.value"));
    m_volumePercent->setMonospacedDigits(true);
    ui::markDecorative(m_volumePercent); // the slider speaks the level
    heading->addWidget(m_volumePercent);
    volumeStack->addLayout(heading);

    auto *sliderRow = row(8);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker"), PaletteRole::green, 16, panel));
    // The slider is given the service directly, and refresh() does not touch it.
    m_volume = new OverallVolumeSlider(m_sound, panel);
    m_volume->setObjectName(QStringLiteral("sounds.volume"));
    sliderRow->addWidget(m_volume, 1);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker.wave.2"), PaletteRole::green, 16, panel));
    volumeStack->addLayout(sliderRow);
    panel->contentLayout()->addLayout(volumeStack);

    auto *help = new ThemedLabel(QStringLiteral("The master level for ambience, interaction sounds and Focus "
                                                "completion. Muting keeps your mix just as you left it."),
        Role::callout, PaletteRole::mutedInk, panel);
    help->setWrapping();
    panel->addContent(help);
    return panel;
}

QWidget *SoundsModule::buildCuePanel(AdaptiveColumns cueColumns)
{
    auto *panel = new RetroPanel(QStringLiteral("The sound of small things"), QStringLiteral("waveform"), this);
    panel->setObjectName(QStringLiteral("sounds.cues"));

    // The control takes this model by reference, so the model must outlive the constructor call;
    // making it a child of the page sees to that.
    auto *volume = new SoundInteractionVolume(m_sound, this);
    panel->addContent(new InteractionVolumeControl(*volume, QStringLiteral("sounds.interactionVolume"), panel));

    auto *grid = new QWidget(panel);
    grid->setObjectName(QStringLiteral("sounds.cueGrid"));
    auto *layout = new AdaptiveGridLayout(cueColumns, 8, grid);
    // Each cell comes back without a parent and is adopted by the grid when the layout takes it.
    for (const InteractionSound cue : allInteractionSounds)
        layout->addWidget(buildCuePreview(cue));
    panel->addContent(grid);

    // No object name is set here, because refreshCues() assigns one along with the text.
    m_cueStatus = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, panel);
    m_cueStatus->setWrapping();
    panel->addContent(m_cueStatus);
    return panel;
}

QWidget *SoundsModule::buildCuePreview(InteractionSound cue)
{
    // The retro button is the clickable body; the two-line label sits over it in the same grid
    // cell and lets clicks through, so the cell grows with the wrapped description.
    auto *cell = new QWidget;
    auto *stackLayout = new QGridLayout(cell);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    auto *button = new RetroButton(QString(), false, cell);
    button->setObjectName(QStringLiteral("sounds.cue.") + rawValue(cue));
    button->setAccessibleName(QStringLiteral("Preview ") + cueTitle(cue));
    button->setAccessibleDescription(cueDescription(cue));
    // With its own size hint ignored, the button does not influence the cell's size. The label
    // decides it and the button fills whatever results.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The cue is captured by value, so every button keeps its own after the building loop has
    // moved on.
    connect(button, &QAbstractButton::clicked, this, [this, cue] { m_sound.playInteractionSound(cue); });
    stackLayout->addWidget(button, 0, 0);

    // Created after the button, and therefore stacked above it: Qt places later siblings on top.
    auto *label = new QWidget(cell);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::markDecorative(label); // the button carries the accessible name and hint
    auto *labelRow = new QHBoxLayout(label);
    // Inside the button's body, clear of its 2-pixel shadow.
    labelRow->setContentsMargins(12, 10, 12, 12);
    labelRow->setSpacing(12);
    auto *symbol = new SymbolView(cueSymbol(cue), PaletteRole::green, 20, label);
    // The slot is wider than the 20-pixel symbol and equal in every cell, so the titles start at
    // the same distance from the edge.
    symbol->setFixedWidth(24);
    labelRow->addWidget(symbol, 0, Qt::AlignTop);
    auto *text = stack(4);
    auto *title = new ThemedLabel(cueTitle(cue), Role::body, PaletteRole::ink, label);
    text->addWidget(title);
    auto *description = new ThemedLabel(cueDescription(cue), Role::caption, PaletteRole::mutedInk, label);
    description->setWrapping();
    text->addWidget(description);
    // Takes up spare height, keeping the text at the top when a cell is taller than its words.
    text->addStretch(1);
    labelRow->addLayout(text, 1);
    // 10 and 12 are the top and bottom margins set above, so at least 36 of the 58 pixels are left
    // for the content. Change them together.
    label->setMinimumHeight(36 + 10 + 12);
    stackLayout->addWidget(label, 0, 0);

    // Kept for refreshCues(), which must recolour title and symbol itself: they are children of
    // the label, not of the button, so disabling the button does not reach them.
    m_previews[cue] = CuePreview {button, title, symbol};
    return cell;
}

// Rereads everything shown, whichever signal called it. It may run several times for one user
// action, so it has to stay free of side effects on the service.
void SoundsModule::refresh()
{
    const SpacePreset space = m_sound.selectedSpace();
    // The pointer comes from a child search in the panel and is null if that found nothing.
    if (m_atmosphereSymbol)
        m_atmosphereSymbol->setSymbol(symbolName(space));
    m_spaceTitle->setText(title(space));
    m_summary->setText(m_sound.mixSummary());
    {
        const QSignalBlocker blocker(m_ambientEnabled); // showing the service is not changing it
        m_ambientEnabled->setChecked(m_sound.isAmbientEnabled());
    }

    const auto layerCount = static_cast<int>(m_sound.currentMix().enabledTracks().size());
    // With two enabled layers and a maximum of three this shows "2 / 3 layers", while assistive
    // tools get "2 of 3".
    m_layerCount->setText(QStringLiteral("%1 / %2 layers").arg(layerCount).arg(AmbientMix::maximumLayers));
    m_layerCount->setAccessibleDescription(QStringLiteral("%1 of %2").arg(layerCount).arg(AmbientMix::maximumLayers));
    for (AmbientLayerRow *layer : m_rows)
        layer->refresh();

    const auto notice = m_sound.mixerNotice();
    // An absent notice also clears the text, so the hidden label keeps no outdated message.
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());

    const AmbientStatus status = m_sound.ambientStatus();
    m_status->setText(explanation(status));
    // The visible line is the longer explanation; the short status title goes to assistive tools.
    m_status->setAccessibleDescription(title(status));
    const auto issue = m_sound.ambientIssue();
    m_issue->setText(issue.value_or(QString()));
    m_issue->setVisible(issue.has_value());

    {
        const QSignalBlocker blocker(m_mute);
        m_mute->setChecked(m_sound.isMuted());
    }
    m_volumePercent->setText(wholePercentText(m_sound.volume()));

    refreshCues();
}

// Sets the preview buttons and the line beneath them from the same service state. Called at the
// end of refresh(), after the panels exist.
void SoundsModule::refreshCues()
{
    // Both conditions are needed: the service must allow interaction sounds and must report no cue
    // status. lastPlaybackIssue() is not asked here, although it heads the list in
    // cueStatusLine().
    const bool playable = m_sound.canPlayInteractionSound() && !m_sound.cueStatus().has_value();
    for (auto &[cue, preview] : m_previews) {
        preview.button->setEnabled(playable);
        preview.title->setColorRole(playable ? PaletteRole::ink : PaletteRole::mutedInk);
        preview.symbol->setRole(playable ? PaletteRole::green : PaletteRole::mutedInk);
    }

    const auto line = cueStatusLine(m_sound);
    m_cueStatus->setVisible(line.has_value());
    if (line) {
        // Name, text and colour change together, so a lookup by object name finds the label only
        // under the name of its current message.
        m_cueStatus->setObjectName(line->identifier);
        m_cueStatus->setText(line->text);
        m_cueStatus->setColorRole(line->color);
    } else {
        // Back to a neutral name and no text, so that the hidden label cannot be found under the
        // last message's name.
        m_cueStatus->setObjectName(QStringLiteral("sounds.cueStatus"));
        m_cueStatus->clear();
    }
}

} // namespace plenk
