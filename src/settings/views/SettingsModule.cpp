/*
 * Builds the settings page as a column of panels, one build method for each, and binds the
 * controls straight to the services passed in. A control reads its value from a service and writes
 * changes back, and the service's change signals update the control, so a setting changed
 * elsewhere shows here too. Ways out of the page go through the callbacks in m_actions, which may
 * be unset. For feedback, the shared draft is given its kind before the window is asked for.
 */
#include "settings/views/SettingsModule.h"

#include "focus/FocusPreferences.h"
#include "focus/notifications/FocusSettingsSync.h"
#include "focus/views/FocusNotificationControls.h"
#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"
#include "sound/views/OverallVolumeSlider.h"
#include "sound/views/SoundInteractionVolume.h"
#include "sound/views/SoundViewTexts.h"
#include "space/LivingSpacePreferences.h"
#include "ui/ReadingPreferences.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/WrappingButtonRow.h"
#include "ui/views/InteractionVolumeControl.h"
#include "ui/views/KitLayout.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SegmentedPicker.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

QLabel *note(const QString &text, QWidget *parent)
{
    return ui::wrappedLabel(text, Role::callout, PaletteRole::mutedInk, parent);
}

// Returns the box unbound: the caller still has to connect it to its service with ui::bindToggle.
QCheckBox *makeSwitch(const QString &text, const QString &identifier, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(identifier);
    ui::bindFont(box, Role::body);
    ui::bindNativePalette(box); // the tick takes the accent
    return box;
}

// The lower-cased title also ends the segment's object name, as in settings.textSize.comfortable,
// so rewording it here renames the widget too. A value other than comfortable reads as Normal.
QString textSizeTitle(PlenkTextSize size)
{
    return size == PlenkTextSize::comfortable ? QStringLiteral("Comfortable") : QStringLiteral("Normal");
}

} // namespace

// The slots made by the build methods hold references to the services, so those have to outlive
// this widget. The calls below set the order on the page, and the closing stretch takes up spare
// height.
SettingsModule::SettingsModule(Services services, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("module.settings"));
    auto *layout = ui::stack(24, this);
    layout->addWidget(new PageHeading(QStringLiteral("SETTINGS"), QStringLiteral("A little more like you."),
        QStringLiteral("Your choices stay on this computer."), this));
    layout->addWidget(buildReading(this));
    layout->addWidget(buildSound(this));
    layout->addWidget(buildFocus(this));
    layout->addWidget(buildLife(this));
    layout->addWidget(buildCorner(this));
    layout->addWidget(buildFeedback(this));
    layout->addStretch(1);
}

// Offers one segment for each entry in allTextSizes. A click writes to ReadingPreferences, whose
// textSizeChanged then re-reads the whole picker, so the segments show the stored size rather than
// the last click.
QWidget *SettingsModule::buildReading(QWidget *parent)
{
    auto *panel = new RetroPanel(QStringLiteral("Reading comfort"), QStringLiteral("textformat.size"), parent);
    panel->setObjectName(QStringLiteral("settings.readingPanel"));
    auto *block = ui::stack(8);
    block->addWidget(ui::wrappedLabel(QStringLiteral("Text size"), Role::body, PaletteRole::ink, panel));

    ReadingPreferences &reading = m_services.reading;
    auto *picker = new SegmentedPicker(panel);
    picker->setObjectName(QStringLiteral("settings.textSize"));
    picker->setAccessibleName(QStringLiteral("Text size"));
    // Shared because showSize is copied into a connection that outlives this call, and its copies
    // need the same finished list.
    auto refreshes = std::make_shared<std::vector<std::function<void()>>>();
    for (const PlenkTextSize size : allTextSizes) {
        QAbstractButton *segment = picker->addSegment(
            textSizeTitle(size), QStringLiteral("settings.textSize.") + textSizeTitle(size).toLower());
        // Going from Normal to Comfortable, the segment switched on stores the size and plays one
        // sound; an off report from the other segment returns early.
        refreshes->push_back(ui::bindToggle(
            segment, [&reading, size] { return reading.textSize() == size; },
            [this, &reading, size](bool on) {
                // The chosen size again does nothing, and plays nothing.
                if (!on || reading.textSize() == size)
                    return;
                reading.setTextSize(size);
                m_services.sound.playInteractionSound(InteractionSound::toggle);
            }));
    }
    // Refreshes the whole picker because a change affects two segments, the old size and the new
    // one. The description gives assistive technology the current choice by name.
    const auto showSize = [picker, refreshes, &reading] {
        for (const auto &refresh : *refreshes)
            refresh();
        picker->setAccessibleDescription(textSizeTitle(reading.textSize()));
    };
    showSize();
    // The picker is the context object, so Qt drops the connection with it and the captured
    // pointer is not used after its deletion.
    connect(&reading, &ReadingPreferences::textSizeChanged, picker, showSize);
    auto *pickerRow = ui::row(0);
    pickerRow->addWidget(picker);
    pickerRow->addStretch(1);
    block->addLayout(pickerRow);
    panel->contentLayout()->addLayout(block);
    panel->addContent(
        note(QStringLiteral("Comfortable makes labels, controls and everyday information a little larger. "
                            "Artwork and decorative details stay the same."),
            panel));
    return panel;
}

// The controls in this panel work on the same SoundService. Mute has its own call there, so the
// switch does not work by setting the volume to zero.
QWidget *SettingsModule::buildSound(QWidget *parent)
{
    SoundService &sound = m_services.sound;
    auto *panel = new RetroPanel(QStringLiteral("How much sound?"), QStringLiteral("speaker.wave.2"), parent);
    panel->setObjectName(QStringLiteral("settings.soundPanel"));

    auto *status = new QWidget(panel);
    status->setObjectName(QStringLiteral("settings.soundStatus"));
    auto *statusRow = ui::row(6, status);
    auto *statusSymbol = new SymbolView(QString(), PaletteRole::mutedInk, 16, status);
    statusSymbol->setObjectName(QStringLiteral("settings.soundStatus.symbol"));
    auto *statusTitle = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, status);
    statusTitle->setObjectName(QStringLiteral("settings.soundStatus.title"));
    statusRow->addWidget(statusSymbol);
    statusRow->addWidget(statusTitle);
    statusRow->addStretch(1);
    // Icon, title and explanation come from one reading of the status, so they cannot disagree.
    // Tooltip and accessible text sit on the containing widget, which describes symbol and title
    // as one item.
    const auto showStatus = [&sound, status, statusSymbol, statusTitle] {
        const AmbientStatus current = sound.ambientStatus();
        statusSymbol->setSymbol(ambientStatusSymbol(current));
        statusTitle->setText(title(current));
        status->setToolTip(explanation(current));
        status->setAccessibleName(title(current));
        status->setAccessibleDescription(explanation(current));
    };
    showStatus();
    connect(&sound, &SoundService::ambientStatusChanged, status, showStatus);
    panel->addContent(status);

    auto *mute = makeSwitch(QStringLiteral("Mute all sounds"), QStringLiteral("settings.mute"), panel);
    // This form of bindToggle also takes the sender and its change signal, so the switch follows a
    // mute made elsewhere and no refresh function has to be stored.
    ui::bindToggle(
        mute, &sound, &SoundService::isMutedChanged, [&sound] { return sound.isMuted(); },
        [&sound](bool on) { sound.setMuted(on); });
    panel->addContent(mute);

    auto *volumeBlock = ui::stack(8);
    auto *volumeRow = ui::row(8);
    volumeRow->addWidget(ui::wrappedLabel(QStringLiteral("Overall volume"), Role::body, PaletteRole::ink, panel), 1);
    auto *percent = new ThemedLabel(QString(), Role::body, PaletteRole::mutedInk, panel);
    percent->setObjectName(QStringLiteral("settings.volume.value"));
    percent->setMonospacedDigits(true);
    ui::markDecorative(percent); // the slider speaks the level
    volumeRow->addWidget(percent);
    volumeBlock->addLayout(volumeRow);
    // Reads the service and not the slider, so the figure is the level in force, whichever control
    // changed it.
    const auto showPercent = [percent, &sound] { percent->setText(wholePercentText(sound.volume())); };
    showPercent();
    connect(&sound, &SoundService::volumeChanged, percent, showPercent);
    auto *slider = new OverallVolumeSlider(sound, panel);
    slider->setObjectName(QStringLiteral("settings.volume"));
    slider->setAccessibleName(QStringLiteral("Overall volume"));
    auto *sliderRow = ui::row(8);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker"), PaletteRole::mutedInk, 16, panel));
    sliderRow->addWidget(slider, 1);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker.wave.2"), PaletteRole::mutedInk, 16, panel));
    volumeBlock->addLayout(sliderRow);
    panel->contentLayout()->addLayout(volumeBlock);

    auto *ambience
        = makeSwitch(QStringLiteral("Play Space ambience"), QStringLiteral("settings.ambientEnabled"), panel);
    ui::bindToggle(
        ambience, &sound, &SoundService::isAmbientEnabledChanged, [&sound] { return sound.isAmbientEnabled(); },
        [&sound](bool on) { sound.setAmbientEnabled(on); });
    panel->addContent(ambience);

    // Passed to the control by reference, so it has to stay alive behind it; the panel as parent
    // ties its lifetime to the control that uses it.
    auto *interaction = new SoundInteractionVolume(sound, panel);
    panel->addContent(new InteractionVolumeControl(*interaction, QStringLiteral("settings.interactionVolume"), panel));
    panel->addContent(note(QStringLiteral("Overall volume controls ambience, interactions and Focus completion. "
                                          "Muting keeps your mix just as you left it."),
        panel));
    return panel;
}

QWidget *SettingsModule::buildFocus(QWidget *parent)
{
    auto *panel = new RetroPanel(QStringLiteral("A little focus"), QStringLiteral("timer"), parent);
    panel->setObjectName(QStringLiteral("settings.focusPanel"));
    FocusPreferences &preferences = m_services.focusPreferences;
    FocusSettingsSync &settings = m_services.focusSettings;
    auto *completion = makeSwitch(
        QStringLiteral("Play a gentle sound when focus finishes"), QStringLiteral("settings.completionSound"), panel);
    // Reading and writing take different routes: the state and its signal come from
    // FocusPreferences, while a click goes to FocusSettingsSync. Writing to the preferences
    // directly would bypass that object.
    ui::bindToggle(
        completion, &preferences, &FocusPreferences::completionSoundEnabledChanged,
        [&preferences] { return preferences.completionSoundEnabled(); },
        [&settings](bool on) { settings.setCompletionSoundEnabled(on); });
    panel->addContent(completion);
    panel->addContent(new FocusNotificationControls(
        m_services.focus, preferences, m_services.focusNotifications, settings, QStringLiteral("settings"), panel));
    panel->addContent(
        note(QStringLiteral("A soft note at the end of your 25 minutes. Global mute and volume still apply."), panel));
    return panel;
}

// Both switches follow LivingSpacePreferences through its signals, so a change made on another
// page shows here. Each setter stores the value before it plays the sound.
QWidget *SettingsModule::buildLife(QWidget *parent)
{
    auto *panel = new RetroPanel(QStringLiteral("A little life"), QStringLiteral("leaf"), parent);
    panel->setObjectName(QStringLiteral("settings.lifePanel"));
    LivingSpacePreferences &living = m_services.livingSpace;
    SoundService &sound = m_services.sound;
    auto *paused = makeSwitch(QStringLiteral("Pause the scene"), QStringLiteral("settings.scenePaused"), panel);
    ui::bindToggle(
        paused, &living, &LivingSpacePreferences::isPausedChanged, [&living] { return living.isPaused(); },
        [&living, &sound](bool on) {
            living.setPaused(on);
            sound.playInteractionSound(InteractionSound::toggle);
        });
    panel->addContent(paused);
    auto *wander = makeSwitch(QStringLiteral("Let Plenk wander"), QStringLiteral("settings.wandering"), panel);
    ui::bindToggle(
        wander, &living, &LivingSpacePreferences::wanderingEnabledChanged,
        [&living] { return living.wanderingEnabled(); },
        [&living, &sound](bool on) {
            living.setWanderingEnabled(on);
            sound.playInteractionSound(InteractionSound::toggle);
        });
    panel->addContent(wander);
    panel->addContent(
        note(QStringLiteral("These controls are also on Home and Spaces. Plenk settles during Focus, and "
                            "your computer’s Reduce Motion setting keeps the whole scene still. Sound has "
                            "its own controls."),
            panel));
    return panel;
}

// These buttons lead elsewhere rather than change a setting. Customizing has its own method
// because this class manages the sheet; the other two just pass the click to a callback.
QWidget *SettingsModule::buildCorner(QWidget *parent)
{
    auto *panel = new RetroPanel(QStringLiteral("Your little corner"), QStringLiteral("desktopcomputer"), parent);
    panel->setObjectName(QStringLiteral("settings.cornerPanel"));
    panel->addContent(note(QStringLiteral("Choose what lives on Home, or settle into a different Space."), panel));
    auto *customize = new RetroButton(QStringLiteral("Customize Home"), false, panel);
    customize->setObjectName(QStringLiteral("settings.customize"));
    auto *spaces = new RetroButton(QStringLiteral("Choose a Space"), false, panel);
    spaces->setObjectName(QStringLiteral("settings.spaces"));
    panel->addContent(new WrappingButtonRow({customize, spaces}, panel));
    auto *welcome = new RetroButton(QStringLiteral("Visit the welcome screen"), false, panel);
    welcome->setObjectName(QStringLiteral("settings.welcome"));
    panel->contentLayout()->addWidget(welcome, 0, Qt::AlignLeft);
    for (RetroButton *button : {customize, spaces, welcome})
        button->setAccessibleName(button->text());

    connect(customize, &QAbstractButton::clicked, this, &SettingsModule::customizeHome);
    connect(spaces, &QAbstractButton::clicked, this, [this] {
        // Without a callback the button stays visible and a click has no effect.
        if (m_actions.chooseSpace)
            m_actions.chooseSpace();
    });
    connect(welcome, &QAbstractButton::clicked, this, [this] {
        if (m_actions.revisitWelcome)
            m_actions.revisitWelcome();
    });
    return panel;
}

QWidget *SettingsModule::buildFeedback(QWidget *parent)
{
    auto *panel
        = new RetroPanel(QStringLiteral("Help shape plenk."), QStringLiteral("bubble.left.and.bubble.right"), parent);
    panel->setObjectName(QStringLiteral("settings.feedbackPanel"));
    // Read once while the page is built, so the note does not follow a later change. With an empty
    // recipient the sentence runs “Send up to 500 characters. You can review…”, leaving out
    // “directly to” along with the name.
    const QString recipient = m_services.feedback.settings().recipient;
    // A build without a recipient does not name one.
    panel->addContent(note(QStringLiteral("A little idea or a rough edge? Send up to 500 characters")
            + (recipient.isEmpty() ? QString() : QStringLiteral(" directly to ") + recipient)
            + QStringLiteral(". You can review your message and version details before sending."),
        panel));
    auto *feedback = new RetroButton(QStringLiteral("Leave feedback"), false, panel);
    feedback->setObjectName(QStringLiteral("settings.feedback"));
    auto *bug = new RetroButton(QStringLiteral("Report a bug"), false, panel);
    bug->setObjectName(QStringLiteral("settings.reportBug"));
    for (RetroButton *button : {feedback, bug})
        button->setAccessibleName(button->text());
    auto *pair = new WrappingButtonRow({feedback, bug}, panel);
    pair->setObjectName(QStringLiteral("settings.feedbackButtons"));
    panel->addContent(pair);
    connect(feedback, &QAbstractButton::clicked, this, [this] { openFeedback(FeedbackKind::feedback); });
    connect(bug, &QAbstractButton::clicked, this, [this] { openFeedback(FeedbackKind::bug); });
    return panel;
}

void SettingsModule::customizeHome()
{
    // While m_customization holds a sheet, a further click returns before the sound, so panelOpen
    // is not played for a sheet that does not open.
    if (m_customization)
        return;
    m_services.sound.playInteractionSound(InteractionSound::panelOpen);
    // A plain titled dialog stands in when no factory is set or the factory returns null, so the
    // steps below have a dialog to work with.
    QDialog *sheet = m_actions.makeCustomization ? m_actions.makeCustomization(this) : nullptr;
    if (!sheet) {
        sheet = new QDialog(this);
        sheet->setObjectName(QStringLiteral("settings.customizeSheet"));
        sheet->setWindowTitle(QStringLiteral("Customize Home"));
    }
    // Set here so that a sheet from the factory is treated like the plain one: it blocks its
    // parent window while open and deletes itself when closed.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet goes (its own button, Escape, the window's close), panelClose plays once.
    connect(sheet, &QDialog::finished, this,
        [this] { m_services.sound.playInteractionSound(InteractionSound::panelClose); });
    m_customization = sheet;
    // open() returns at once instead of waiting for the sheet to close, so the closing sound
    // depends on the connection made above.
    sheet->open();
}

// The kind goes to the shared draft before the window is requested, so the form opens with the
// right segment and prompt, and one that is already open follows through kindChanged. Kind and
// sound take effect even when no window callback is set.
void SettingsModule::openFeedback(FeedbackKind kind)
{
    m_services.feedback.setKind(kind); // the message typed so far stays
    m_services.sound.playInteractionSound(InteractionSound::panelOpen);
    if (m_actions.openFeedbackWindow)
        m_actions.openFeedbackWindow();
}

} // namespace plenk
