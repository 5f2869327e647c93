/*
 * Builds the screen for choosing a Space and keeps its cards, living scene and sound panel in step
 * with the selection. A click on a card only calls the selectSpace action; the marks change when
 * the owner answers with setSelectedSpace, which updates the cards and the scene and rebuilds the
 * panel. The status line takes a separate path: signals of the sound service lead to
 * refreshStatus, which asks spaceSoundStatus for the text. The panel must exist before those
 * signals are connected, because refreshStatus writes to a label inside it.
 */
#include "space/views/SpacesModule.h"

#include "sound/SoundService.h"
#include "space/LivingSpacePreferences.h"
#include "space/views/SpaceAccessibility.h"
#include "space/views/SpaceSceneArtwork.h"
#include "ui/Environment.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plenk {

// MARK: - Card

SpaceCard::SpaceCard(SpacePreset space, QWidget *parent)
    : QAbstractButton(parent)
    , m_space(space)
{
    setObjectName(QStringLiteral("space.") + rawValue(space));
    // Set before the name: a name change can create the accessible interface, and only a widget
    // that already has a value gets the one that reports it.
    setAccessibleValue(this, QStringLiteral("Not selected"));
    setAccessibleName(title(space));
    setAccessibleDescription(subtitle(space));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // paintEvent reads this pinned palette back through Environment::of(this).
    ui::Environment::of(parent).derivePinned(this, PlenkPalette::forSpace(space))->attachTo(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(16);
    auto *artwork = new SpaceSceneArtwork(space, this);
    artwork->setFixedHeight(136);
    column->addWidget(artwork);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new ThemedLabel(title(space), PlenkTheme::FunctionalText::cardTitle, PaletteRole::ink, this));
    row->addStretch(1);
    m_check = new SymbolView(QStringLiteral("circle"), PaletteRole::green, 16, this);
    row->addWidget(m_check);
    column->addLayout(row);
    auto *description
        = new ThemedLabel(subtitle(space), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this);
    description->setWrapping();
    description->setMinimumHeight(48);
    description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(description);
    m_footer
        = new ThemedLabel(QStringLiteral("Settle in"), PlenkTheme::FunctionalText::status, PaletteRole::green, this);
    column->addWidget(m_footer);
    // Clicks on the artwork or the labels must reach the card itself, which is the button. The
    // search covers nested children too, but only those that exist by now, so add new children
    // above this loop.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpaceCard::setSelected(bool selected)
{
    m_selected = selected;
    m_check->setSymbol(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_footer->setText(selected ? QStringLiteral("You’re here") : QStringLiteral("Settle in"));
    setAccessibleValue(this, selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    update();
}

void SpaceCard::paintEvent(QPaintEvent *)
{
    const PlenkPalette &palette = ui::Environment::of(this).palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the shadow, which is shifted by 2 to the right and down. In a card 220 wide
    // the face spans 1 to 217 and the shadow 3 to 219, so both stay inside the widget.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -3, -3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.ink);
    painter.drawRoundedRect(area.translated(2, 2), 6, 6); // the hard drop shadow
    painter.setBrush(isDown() ? palette.line : palette.panel);
    painter.setPen(QPen(palette.line, 1));
    painter.drawRoundedRect(area, 6, 6);
    // Selection takes precedence over focus: a selected card has a solid line of 2 whether focused
    // or not, and focus alone gives a dotted line of 1.
    if (m_selected || hasFocus()) {
        painter.setPen(QPen(palette.green, m_selected ? 2 : 1, m_selected ? Qt::SolidLine : Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 6, 6);
    }
}

// MARK: - Screen

QString spaceSoundStatus(const SoundService &sound)
{
    // The order decides the text when several conditions hold: muted with the volume at 0 and
    // ambience off reports only the muting.
    if (sound.isMuted())
        return QStringLiteral("Settled in, with all sounds muted.");
    if (sound.volume() == 0)
        return QStringLiteral("Settled in, with the volume turned down.");
    if (!sound.isAmbientEnabled())
        return QStringLiteral("A quiet Space. Ambience is off.");
    if (sound.isAmbientPlaying())
        return QStringLiteral("Playing softly · ") + sound.mixSummary();
    if (sound.currentMix().enabledTracks().empty())
        return QStringLiteral("A little quiet. Your mix has no layers yet.");
    // An issue is reported only when sound could be heard, ambience is on, the mix has enabled
    // tracks and still nothing plays.
    if (const auto issue = sound.ambientIssue())
        return *issue;
    return QStringLiteral("Your saved mix is ready.");
}

SpacesModule::SpacesModule(SoundService &sound, LivingSpacePreferences &preferences, SpacePreset selected,
    Actions actions, AdaptiveColumns columns, LivingSceneTiming timing, QWidget *parent)
    : QWidget(parent)
    , m_sound(sound)
    , m_selected(selected)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("module.spaces"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    m_column->addWidget(new PageHeading(QStringLiteral("SPACES"), QStringLiteral("A place to settle in."),
        QStringLiteral("A different light. A little atmosphere. Somewhere that feels right."), this));
    m_scene = new LivingSpaceScene(preferences, sound, selected, std::move(timing), this);
    m_column->addWidget(m_scene);

    auto *grid = new QWidget(this);
    auto *cards = new AdaptiveGridLayout(columns, 16, grid);
    cards->setContentsMargins(0, 0, 0, 0);
    for (SpacePreset space : allSpacePresets) {
        auto *card = new SpaceCard(space, grid);
        card->setSelected(space == selected);
        // The card's mark is not touched here, so it stays as it was if the owner does not take up
        // the choice.
        connect(card, &QAbstractButton::clicked, this, [this, space] {
            if (m_actions.selectSpace)
                m_actions.selectSpace(space);
        });
        cards->addWidget(card);
        // The enum value is the index, so the presets must number 0 to 3; at() throws on a larger
        // one. setSelectedSpace dereferences all four entries, so none may stay null.
        m_cards.at(static_cast<size_t>(space)) = card;
    }
    m_column->addWidget(grid);
    // Runs before the stretch is added: heading, scene and grid hold positions 0 to 2, the panel
    // takes 3, and the stretch stays below it.
    rebuildHereNow();
    m_column->addStretch(1);

    // The signals connected from here on cover what spaceSoundStatus reads. A new condition there
    // needs its own signal here, or the line goes stale.
    for (auto signal :
        {&SoundService::isMutedChanged, &SoundService::isAmbientEnabledChanged, &SoundService::isAmbientPlayingChanged})
        connect(&m_sound, signal, this, &SpacesModule::refreshStatus);
    connect(&m_sound, &SoundService::volumeChanged, this, &SpacesModule::refreshStatus);
    connect(&m_sound, &SoundService::mixesChanged, this, &SpacesModule::refreshStatus);
    connect(&m_sound, &SoundService::ambientIssueChanged, this, &SpacesModule::refreshStatus);
    connect(&m_sound, &SoundService::mixSummaryChanged, this, &SpacesModule::refreshStatus);
    connect(&m_sound, &SoundService::selectedSpaceChanged, this, &SpacesModule::refreshStatus);
}

void SpacesModule::setSelectedSpace(SpacePreset space)
{
    if (space == m_selected)
        return;
    m_selected = space;
    for (SpaceCard *card : m_cards)
        card->setSelected(card->space() == space);
    m_scene->setSpace(space);
    rebuildHereNow();
}

// The panel's title row carries the Space's symbol, so a new Space gets a new panel.
void SpacesModule::rebuildHereNow()
{
    // The position is read before the delete, because a destroyed widget leaves its layout.
    // Reusing it puts the new panel where the old one stood, above the stretch.
    const int index = m_hereNow ? m_column->indexOf(m_hereNow) : m_column->count();
    // Deletes at once, along with the label m_status points to, so this must not run from a signal
    // of a widget inside the panel. m_status is set again before refreshStatus uses it.
    delete m_hereNow;
    m_hereNow = new RetroPanel(QStringLiteral("Here, now"), symbolName(m_selected), this);
    auto *content = new QWidget(m_hereNow);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *current
        = new ThemedLabel(title(m_selected), PlenkTheme::FunctionalText::cardTitle, PaletteRole::ink, content);
    current->setObjectName(QStringLiteral("spaces.current"));
    texts->addWidget(current);
    m_status = new ThemedLabel(QString(), PlenkTheme::FunctionalText::body, PaletteRole::mutedInk, content);
    m_status->setObjectName(QStringLiteral("spaces.ambienceStatus"));
    // The empty value marks the label as one with a value before its name is set; refreshStatus
    // fills in the text at the end of the rebuild.
    setAccessibleValue(m_status, QString());
    m_status->setAccessibleName(QStringLiteral("Space sound status"));
    m_status->setWrapping();
    texts->addWidget(m_status);
    top->addLayout(texts, 1);
    auto *openSounds = new RetroButton(QStringLiteral("Open Sounds"), false, content);
    openSounds->setObjectName(QStringLiteral("spaces.adjustSound"));
    connect(openSounds, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openSounds)
            m_actions.openSounds();
    });
    top->addWidget(openSounds, 0, Qt::AlignTop);
    stack->addLayout(top);
    auto *note = new ThemedLabel(QStringLiteral("Each Space brings its own colors, background, atmosphere, and little "
                                                "clicks. Your focus session carries on just as it is."),
        PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, content);
    note->setWrapping();
    stack->addWidget(note);
    m_hereNow->addContent(content);
    m_column->insertWidget(index, m_hereNow);
    refreshStatus();
}

void SpacesModule::refreshStatus()
{
    // Several signals can lead to the same text. setAccessibleValue ignores an unchanged value, so
    // a screen reader is not told the same line twice.
    const QString text = spaceSoundStatus(m_sound);
    m_status->setText(text);
    setAccessibleValue(m_status, text);
}

} // namespace plenk
