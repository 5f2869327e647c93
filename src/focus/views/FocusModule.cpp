/*
 * Builds the Focus page and keeps it in step with the session and the preferences. The constructor
 * creates the widgets once; afterwards the session's signals lead to three refresh methods, for
 * the phase, the clock and the duration caption, which read the session's current state instead of
 * relying on signal arguments. Buttons act on the session directly and do not touch the page, so
 * what the user sees changes only when the session reports back. The refresh methods use widgets
 * made by the build methods, so building has to come first.
 */
#include "focus/views/FocusModule.h"

#include "focus/views/FocusNotificationControls.h"
#include "focus/views/FocusRecoveryPanel.h"
#include "focus/views/FocusScreenTexts.h"
#include "focus/views/FocusViewParts.h"

#include "focus/notifications/FocusSettingsSync.h"
#include "focus/FocusPreferences.h"
#include "ui/Environment.h"
#include "ui/views/KitLayout.h"
#include "ui/views/Binding.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/ScreenSurface.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

using ui::stack;

// The label depends on what pressing the button would mean: paused gives "Resume focus", completed
// "Start again". The running case shares the idle text, which is not seen because showPhase()
// hides the start button then.
QString primaryStartText(FocusSession::Phase phase)
{
    switch (phase) {
    case FocusSession::Phase::paused:
        return QStringLiteral("Resume focus");
    case FocusSession::Phase::completed:
        return QStringLiteral("Start again");
    case FocusSession::Phase::idle:
    case FocusSession::Phase::running:
        break;
    }
    return QStringLiteral("Start focus");
}

} // namespace

// m_shownPhase begins as the session's present phase, so the first showPhase() finds no change and
// the button appears without a fade.
FocusModule::FocusModule(FocusSession &session, FocusPreferences &preferences, FocusNotifications *notifications,
    FocusSettingsSync &settings, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_preferences(preferences)
    , m_notificationService(notifications)
    , m_settings(settings)
    , m_shownPhase(session.phase())
{
    setObjectName(QStringLiteral("focus.module"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);
    page->addWidget(new PageHeading(QStringLiteral("FOCUS"), QStringLiteral("One thing at a time."),
        QStringLiteral("A small pocket of space for something that matters to you."), this));
    m_recovery = new FocusRecoveryPanel(m_session, this);
    page->addWidget(m_recovery);
    page->addWidget(buildRoomPanel());
    page->addStretch(1);

    // Fills the widgets built above, whose texts are still empty or provisional. All three calls
    // need every member widget to exist.
    showPhase();
    showClock();
    showCaption();

    // These signals share one handler because the visible state depends on several of them
    // together. showPhase() works everything out again each time, so the order in which they
    // arrive does not matter.
    for (auto signal :
        {&FocusSession::phaseChanged, &FocusSession::pendingRecoveryChanged, &FocusSession::blockedRecoveryChanged,
            &FocusSession::isPreparingToQuitChanged, &FocusSession::hasUnacknowledgedCompletionChanged}) {
        connect(&m_session, signal, this, &FocusModule::showPhase);
    }
    // The clock has its own handler, so a tick does not recompute buttons and status.
    connect(&m_session, &FocusSession::remainingChanged, this, &FocusModule::showClock);
    connect(&m_session, &FocusSession::durationChanged, this, &FocusModule::showCaption);
}

// The order of the add calls is the order on screen from top to bottom. The acknowledge button and
// the sound toggle go in with AlignLeft, so they keep their natural width instead of stretching
// across the panel.
QWidget *FocusModule::buildRoomPanel()
{
    auto *panel = new RetroPanel(QStringLiteral("Make a little room"), QStringLiteral("timer"), this);
    panel->setObjectName(QStringLiteral("focus.room"));
    panel->contentLayout()->setSpacing(24);

    panel->addContent(buildIntention(panel));
    panel->addContent(buildClock(panel));
    panel->addContent(buildControls(panel));

    m_acknowledge = new RetroButton(QStringLiteral("Acknowledge completion"), false, panel);
    m_acknowledge->setObjectName(QStringLiteral("focus.acknowledge"));
    panel->contentLayout()->addWidget(m_acknowledge, 0, Qt::AlignLeft);
    connect(m_acknowledge, &QPushButton::clicked, this, [this] { m_session.acknowledgeCompletion(); });

    m_completionSound = makeFocusToggle(
        QStringLiteral("Play a gentle sound when focus finishes"), QStringLiteral("focus.completionSound"), panel);
    panel->contentLayout()->addWidget(m_completionSound, 0, Qt::AlignLeft);
    // Reading and writing take different routes: the state shown comes from the preferences, while
    // a change by the user goes through the settings sync. Writing to the preferences directly
    // would bypass it.
    ui::bindToggle(
        m_completionSound, &m_preferences, &FocusPreferences::completionSoundEnabledChanged,
        [this] { return m_preferences.completionSoundEnabled(); },
        [this](bool checked) { m_settings.setCompletionSoundEnabled(checked); });

    m_notifications = new FocusNotificationControls(
        m_session, m_preferences, m_notificationService, m_settings, QStringLiteral("focus"), panel);
    panel->addContent(m_notifications);
    panel->addContent(buildStatusLine(panel));
    return panel;
}

QWidget *FocusModule::buildIntention(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = stack(8);
    block->setLayout(layout);
    layout->addWidget(makeFocusLabel(
        QStringLiteral("What would you like to spend time with?"), Role::cardTitle, PaletteRole::ink, block));

    m_intention = new QLineEdit(block);
    m_intention->setObjectName(QStringLiteral("focus.intention"));
    m_intention->setAccessibleName(QStringLiteral("Focus intention"));
    m_intention->setPlaceholderText(QStringLiteral("A little reading, an idea, a fresh start…"));
    ui::bindFont(m_intention, Role::body);
    ui::bindNativePalette(m_intention); // the placeholder's muted colour
    styleRoundedField(m_intention);
    layout->addWidget(m_intention);
    // Every change, typed or set by an assistive tool, goes straight into the preferences, which
    // store it; an edit elsewhere (the Home card) shows here.
    ui::bindText(
        m_intention, &m_preferences, &FocusPreferences::intentionChanged, [this] { return m_preferences.intention(); },
        [this](const QString &text) { m_preferences.setIntention(text); });
    return block;
}

// Both labels are left empty here; showClock() and showCaption() fill them. They are set to plain
// text, so their content is never interpreted as markup.
QWidget *FocusModule::buildClock(QWidget *parent)
{
    auto *surface = new ScreenSurface(parent);
    surface->setObjectName(QStringLiteral("focus.screen"));
    QVBoxLayout *layout = surface->contentLayout();
    layout->setContentsMargins(16, 40, 16, 40);
    layout->setSpacing(12);

    m_clock = new QLabel(surface);
    m_clock->setObjectName(QStringLiteral("focus.clock"));
    m_clock->setTextFormat(Qt::PlainText);
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setFont(PlenkTheme::clock());
    m_clock->setAccessibleName(QStringLiteral("Time remaining"));
    ui::bindTextColor(m_clock, PaletteRole::phosphor);
    layout->addWidget(m_clock);

    m_caption = new QLabel(surface);
    m_caption->setObjectName(QStringLiteral("focus.caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    // Works on a copy of the theme's font, so the wider letter spacing applies to this caption
    // alone. AbsoluteSpacing adds 1.8 pixels between letters rather than a percentage.
    QFont captionFont = PlenkTheme::eyebrow();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    m_caption->setFont(captionFont);
    bindTranslucentTextColor(m_caption, PaletteRole::phosphor, 0.75);
    layout->addWidget(m_caption);
    return surface;
}

// Start and pause are both created and share one place in the row; showPhase() shows one of them
// at a time. The stretch at the end keeps the buttons together on the left.
QWidget *FocusModule::buildControls(QWidget *parent)
{
    m_controls = new QWidget(parent);
    m_controls->setObjectName(QStringLiteral("focus.controls"));
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // m_shownPhase already holds the session's phase at this point, so a page opened on a paused
    // session begins with "Resume focus".
    m_start = new RetroButton(primaryStartText(m_shownPhase), true, m_controls);
    m_start->setObjectName(QStringLiteral("focus.start"));
    m_pause = new RetroButton(QStringLiteral("Pause focus"), true, m_controls);
    m_pause->setObjectName(QStringLiteral("focus.pause"));
    m_reset = new RetroButton(QStringLiteral("Reset"), false, m_controls);
    m_reset->setObjectName(QStringLiteral("focus.reset"));
    row->addWidget(m_start, 0, Qt::AlignVCenter);
    row->addWidget(m_pause, 0, Qt::AlignVCenter);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // Each action reaches the store's session as it is when the user acts.
    connect(m_start, &QPushButton::clicked, this, [this] { m_session.start(); });
    connect(m_pause, &QPushButton::clicked, this, [this] { m_session.pause(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { m_session.reset(); });
    return m_controls;
}

// Puts the leaf beside two texts, the session's status and what closing the window means for it.
// Only the status is kept as a member, since the explanation updates itself.
QWidget *FocusModule::buildStatusLine(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("focus.statusLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // One pixel more than the card title at normal text size. It is computed once, when the line
    // is built.
    const int symbolSize = PlenkTheme::pixelSize(Role::cardTitle, PlenkTextSize::normal) + 1;
    row->addWidget(new SymbolView(QStringLiteral("leaf"), PaletteRole::green, symbolSize, line), 0, Qt::AlignTop);

    auto *texts = new QWidget(line);
    auto *textsLayout = stack(4);
    texts->setLayout(textsLayout);
    // The empty text matters: showPhase() takes it as the sign that no status has been shown yet
    // and skips the fade.
    m_status = makeFocusLabel(QString(), Role::cardTitle, PaletteRole::ink, texts);
    m_status->setObjectName(QStringLiteral("focus.status"));
    m_status->setAccessibleName(QStringLiteral("Focus status"));
    textsLayout->addWidget(m_status);
    QLabel *explanation = makeFocusLabel(QString(), Role::callout, PaletteRole::mutedInk, texts);
    explanation->setObjectName(QStringLiteral("focus.statusExplanation"));
    // The explanation depends on whether the program keeps running when closed, which is a matter
    // of the environment and not of the session, so it is followed here and not in showPhase().
    ui::Environment::follow(explanation, [explanation](ui::Environment &environment) {
        explanation->setText(focusClosingExplanation(environment.keepsRunningWhenClosed()));
    });
    makeWrapping(explanation);
    textsLayout->addWidget(explanation);
    row->addWidget(texts, 1);
    return line;
}

// Brings buttons, acknowledgement and status into line with the session. It may run several times
// for one change of state; the comparisons with the phase and text already shown keep the fades
// from starting again.
void FocusModule::showPhase()
{
    const FocusSession &session = m_session;
    const FocusSession::Phase phase = session.phase();
    const bool quitting = session.isPreparingToQuit();

    // While a saved-session decision is pending, the recovery panel offers the choices instead.
    m_controls->setVisible(!session.needsRecoveryDecision());
    // Disabling the container disables its buttons as well, so the reset button stays inactive
    // while quitting even when its own setting below is enabled.
    m_controls->setEnabled(!quitting);

    // Pause is offered only while running; each other phase shows the start button with the label
    // that fits it.
    const bool running = phase == FocusSession::Phase::running;
    RetroButton *shown = running ? m_pause : m_start;
    RetroButton *replaced = running ? m_start : m_pause;
    m_start->setText(primaryStartText(phase));
    // Read before anything is hidden, because Qt takes the keyboard focus away from a widget that
    // disappears. Someone who pauses with the keyboard thus lands on "Resume focus" and can press
    // again, instead of losing their place.
    const bool hadFocus = replaced->hasFocus();
    shown->setVisible(true);
    replaced->setVisible(false);
    if (hadFocus)
        shown->setFocus(Qt::OtherFocusReason);
    // An idle session has nothing to reset; running, paused and completed ones can be.
    m_reset->setEnabled(phase != FocusSession::Phase::idle);

    // This button sits outside m_controls, so it needs its own check for quitting and is not
    // hidden along with the controls during a recovery decision.
    m_acknowledge->setVisible(session.hasUnacknowledgedCompletion());
    m_acknowledge->setEnabled(!quitting);

    const QString status = focusStatusText(session);
    // The first text, set while the screen is built, appears without a fade.
    const bool statusChanged = !m_status->text().isEmpty() && m_status->text() != status;
    m_status->setText(status);
    m_status->setAccessibleDescription(session.statusTitle());

    // The phase is remembered so that a later call for another signal, such as an acknowledged
    // completion, does not fade the button again. From running to paused the start button fades
    // in; from paused to completed it is the same button with a new label, and it fades too.
    if (phase != m_shownPhase) {
        m_shownPhase = phase;
        fadeIn(shown);
    }
    if (statusChanged)
        fadeIn(m_status);
}

// The label's own text serves as the record of what was last shown, so an unchanged reading
// touches neither the label nor its accessible description.
void FocusModule::showClock()
{
    const QString text = m_session.clockText();
    if (m_clock->text() == text)
        return; // the ticker wakes once per shown second, but other changes of `remaining` may not move it
    m_clock->setText(text);
    m_clock->setAccessibleDescription(text);
}

// Follows the chosen duration, not the time remaining, so it stays the same while the clock runs
// down.
void FocusModule::showCaption()
{
    m_caption->setText(focusDurationCaption(m_session.duration()));
}

// Runs whenever the page itself is shown by the program, not just the first time, so the migration
// call below may be repeated during one run.
void FocusModule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the window coming back from the taskbar is not the screen appearing
    // No window of this program ever kept an intention of its own, so the text handed over is
    // empty: the call only makes sure the key exists and records that the migration ran.
    m_preferences.migrateLegacyIntention(QString());
}

} // namespace plenk
