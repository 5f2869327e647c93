/*
 * Builds the page that starts, stops and follows a keep-awake session. The session holds the
 * state: buttons and picker pass requests to it, its change signals lead back to one refresh
 * method, and that method rewrites every widget that depends on the session. The builders must all
 * run before the first refresh, because they create the widgets it uses. The note about closing
 * the window is the exception, as it follows the environment and not the session. The back action
 * is a callback supplied by the owner.
 */
#include "utilities/views/CoffeeMugModule.h"

#include "utilities/views/CoffeeMugView.h"

#include "utilities/KeepAwakeSession.h"

#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/KitLayout.h"
#include "ui/views/Accessibility.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// The words that depend on the phase alone; the clock, progress and error come from the session
// directly.
struct PhaseTexts {
    QString panelTitle;
    QString status;
    QString detail;
    QString mugDescription;
};

// Idle, completed and stopped share a panel title and mug description and differ in status and
// detail. Only the running phase describes the mug as warm.
PhaseTexts phaseTexts(KeepAwakePhase phase)
{
    const QString coffeeBreak = QStringLiteral("Your little coffee break");
    const QString readyMug = QStringLiteral("A Plenk coffee mug, ready for a refill");
    switch (phase) {
    case KeepAwakePhase::idle:
        return {coffeeBreak, QStringLiteral("Ready for a refill."),
            QStringLiteral("Pick a time, then start when you need it."), readyMug};
    case KeepAwakePhase::running:
        return {QStringLiteral("Coffee is on"), QStringLiteral("Keeping your computer awake."),
            QStringLiteral("It will end on its own. Stop whenever you like."),
            QStringLiteral("A warm Plenk coffee mug")};
    case KeepAwakePhase::completed:
        return {coffeeBreak, QStringLiteral("Coffee finished."),
            QStringLiteral("All done. Your computer can follow its usual sleep settings."), readyMug};
    case KeepAwakePhase::stopped:
        return {coffeeBreak, QStringLiteral("Coffee put down."),
            QStringLiteral("Your computer can follow its usual sleep settings again."), readyMug};
    }
    // Reached only for a value outside the four phases, and then gives empty texts. With no
    // default branch above, compilers can warn when a new phase lacks a case.
    return {};
}

using ui::row;
using ui::stack;

QLabel *label(const QString &text, Role role, PaletteRole colour, QWidget *parent)
{
    return ui::wrappedLabel(text, role, colour, parent);
}

// The trust note's ground: a paper-to-panel gradient in a rounded rectangle with a hairline.
class TrustNote final : public QWidget {
public:
    explicit TrustNote(QWidget *parent)
        : QWidget(parent)
    {
        // The palette is copied into the widget so that painting needs no lookup, and update()
        // schedules a repaint with the new colours.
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
        const QRectF shape = rect();
        // The gradient runs from the top left to the bottom right corner and is rebuilt from the
        // current size at each paint, so it fits after a resize.
        QLinearGradient fill(shape.topLeft(), shape.bottomRight());
        fill.setColorAt(0, m_palette.paper);
        fill.setColorAt(1, m_palette.panel);
        // The fill is drawn without a pen, because the hairline is drawn separately afterwards, on
        // top of the fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, 12, 12);
        strokeRoundedRectInside(painter, shape, 12, m_palette.line, 1);
    }

private:
    PlenkPalette m_palette;
};

} // namespace

// Session and sound are held by reference and must outlive the page.
CoffeeMugModule::CoffeeMugModule(
    KeepAwakeSession &session, SoundService &sound, std::function<void()> goBack, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_sound(sound)
    , m_goBack(std::move(goBack))
{
    setObjectName(QStringLiteral("coffee.content"));
    auto *page = stack(24);
    setLayout(page);

    page->addWidget(makeShelfBackButton(QStringLiteral("coffee.back"), m_goBack, this), 0, Qt::AlignLeft);
    page->addWidget(new PageHeading(QStringLiteral("COFFEE MUG"), QStringLiteral("A little longer, wide awake."),
        QStringLiteral("Give your computer a coffee while it finishes something in the background."), this));
    page->addWidget(buildTrustNote());
    page->addWidget(buildControls());
    page->addWidget(buildTrayNote());
    page->addStretch(1);

    // The first refresh comes before the connections, since signals report only later changes.
    refresh();
    // The parameter is generic because the signals may differ in type. The slot takes no
    // arguments, so whatever a signal carries is dropped and refresh reads the session's current
    // values instead.
    const auto follow = [this](auto signal) { connect(&m_session, signal, this, &CoffeeMugModule::refresh); };
    follow(&KeepAwakeSession::selectedDurationChanged);
    follow(&KeepAwakeSession::phaseChanged);
    follow(&KeepAwakeSession::errorChanged);
    follow(&KeepAwakeSession::remainingIntervalChanged);
    follow(&KeepAwakeSession::activeDurationChanged);
    follow(&KeepAwakeSession::isStartingChanged);
}

// Asks the session to tick each time the page appears. Whatever changes as a result reaches the
// widgets through the signals connected in the constructor.
void CoffeeMugModule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_session.tick();
}

QWidget *CoffeeMugModule::buildTrustNote()
{
    const QString title = QStringLiteral("Keeps your computer awake, for a little while.");
    const QString what = QStringLiteral("Your computer won’t sleep just because it is idle. The display can still "
                                        "turn off, and locking, closing the lid or choosing Sleep still work.");
    const QString ends = QStringLiteral("Ends automatically after your chosen time, or when you stop it or quit "
                                        "Plenk. No computer settings are changed.");

    auto *note = new TrustNote(this);
    note->setObjectName(QStringLiteral("coffee.trust"));
    // One element for assistive tools: the whole note in one reading.
    note->setAccessibleName(title + QLatin1Char(' ') + what + QLatin1Char(' ') + ends);
    auto *layout = row(8);
    layout->setContentsMargins(16, 16, 16, 16);
    note->setLayout(layout);
    auto *symbol = new SymbolView(QStringLiteral("hand.raised"), PaletteRole::green, 18, note);
    // The symbol and the three lines are marked decorative because the note's own accessible name
    // already holds the full text; otherwise it could be read twice.
    ui::markDecorative(symbol);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = stack(8);
    for (const auto &[text, role] :
        {std::pair {title, Role::cardTitle}, std::pair {what, Role::callout}, std::pair {ends, Role::callout}}) {
        QLabel *line = label(text, role, PaletteRole::ink, note);
        ui::markDecorative(line);
        texts->addWidget(line);
    }
    // The text column takes all the remaining width, leaving the symbol at its own size.
    layout->addLayout(texts, 1);
    return note;
}

QWidget *CoffeeMugModule::buildControls()
{
    auto *panel = new RetroPanel(QString(), QStringLiteral("cup.and.saucer"), this);
    panel->setObjectName(QStringLiteral("coffee.controls"));
    // The panel creates its own title label, so it is looked up by object name. The result can be
    // null, which is why refresh tests it. The panel starts with an empty title because the words
    // depend on the phase.
    m_panelTitle = panel->findChild<QLabel *>(QStringLiteral("retroPanel.title"));

    // The mug beside the clock and the phase's words.
    auto *top = row(16);
    m_mug = new CoffeeMugView(false, panel);
    m_mug->setObjectName(QStringLiteral("coffee.mug"));
    m_mug->setFixedSize(170, 170);
    top->addWidget(m_mug, 0, Qt::AlignVCenter);

    auto *column = stack(8);
    m_clock = new QLabel(panel);
    m_clock->setObjectName(QStringLiteral("coffee.clock"));
    m_clock->setTextFormat(Qt::PlainText);
    // Monospaced digits keep the text from shifting sideways as the time counts down. The size is
    // set directly at 48 and, unlike the other labels here, isn't bound to a text role.
    m_clock->setFont(PlenkTheme::makeFont(48, QFont::Light, PlenkTheme::Design::monospaced));
    m_clock->setAccessibleName(QStringLiteral("Coffee time remaining"));
    ui::bindTextColor(m_clock, PaletteRole::ink);
    column->addWidget(m_clock);
    m_status = label(QString(), Role::cardTitle, PaletteRole::ink, panel);
    m_status->setObjectName(QStringLiteral("coffee.status"));
    m_status->setAccessibleName(QStringLiteral("Coffee status"));
    column->addWidget(m_status);
    m_detail = label(QString(), Role::callout, PaletteRole::mutedInk, panel);
    m_detail->setObjectName(QStringLiteral("coffee.detail"));
    column->addWidget(m_detail);
    m_progress = new QProgressBar(panel);
    m_progress->setObjectName(QStringLiteral("coffee.progress"));
    m_progress->setAccessibleName(QStringLiteral("Coffee remaining"));
    // A thousand steps let the bar move in tenths of a percent: a progress of 0.725 becomes 725.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    // Takes the application palette and swaps the highlight for green, which styles commonly use
    // for the filled part of the bar. The swap is repeated whenever the callback runs, as a new
    // palette would bring back the default highlight.
    ui::Environment::follow(m_progress, [this](ui::Environment &environment) {
        QPalette palette = toQPalette(environment.palette());
        palette.setColor(QPalette::Highlight, environment.palette().green);
        m_progress->setPalette(palette);
    });
    column->addWidget(m_progress);
    column->addStretch(1);
    top->addLayout(column, 1);
    panel->contentLayout()->addLayout(top);

    // The duration picker.
    auto *picker = row(8);
    auto *pickerLabel = label(QStringLiteral("Keep awake for"), Role::body, PaletteRole::ink, panel);
    // This short caption stays on one line beside the picker, unlike the other texts made by the
    // same helper.
    pickerLabel->setWordWrap(false);
    picker->addWidget(pickerLabel);
    m_duration = new QComboBox(panel);
    m_duration->setObjectName(QStringLiteral("coffee.duration"));
    m_duration->setAccessibleName(QStringLiteral("Keep awake for"));
    pickerLabel->setBuddy(m_duration);
    // Items are added in the order of the array, so an item's index is also its array index.
    // chooseDuration and refresh both rely on that; sorting or inserting items here would select
    // the wrong duration.
    for (const KeepAwakeDuration duration : allKeepAwakeDurations)
        m_duration->addItem(title(duration), rawValue(duration));
    ui::bindFont(m_duration, Role::body);
    ui::bindNativePalette(m_duration);
    // activated: every choice by mouse, keyboard or assistive tool, also of the same duration.
    connect(m_duration, &QComboBox::activated, this, &CoffeeMugModule::chooseDuration);
    picker->addWidget(m_duration);
    picker->addStretch(1);
    panel->contentLayout()->addLayout(picker);

    // Start and Stop.
    auto *buttons = row(12);
    m_start = new RetroButton(QStringLiteral("Start coffee"), true, panel);
    m_start->setObjectName(QStringLiteral("coffee.start"));
    m_start->setAccessibleDescription(
        QStringLiteral("Keeps your computer from automatically sleeping while idle for the chosen time."));
    // The return value is dropped on purpose: the page learns the outcome from the session's phase
    // and error, which refresh reads.
    connect(m_start, &QAbstractButton::clicked, this, [this] { (void)m_session.start(); });
    buttons->addWidget(m_start);
    m_stop = new RetroButton(QStringLiteral("Stop"), false, panel);
    m_stop->setObjectName(QStringLiteral("coffee.stop"));
    m_stop->setAccessibleName(QStringLiteral("Stop keeping this computer awake"));
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_session.stop(); });
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    panel->contentLayout()->addLayout(buttons);

    // The session's one error sentence.
    m_error = new QWidget(panel);
    m_error->setObjectName(QStringLiteral("coffee.error"));
    auto *errorRow = row(8);
    m_error->setLayout(errorRow);
    auto *errorSymbol = new SymbolView(QStringLiteral("exclamationmark.circle"), PaletteRole::ink, 16, m_error);
    ui::markDecorative(errorSymbol);
    errorRow->addWidget(errorSymbol, 0, Qt::AlignTop);
    m_errorText = label(QString(), Role::callout, PaletteRole::ink, m_error);
    m_errorText->setObjectName(QStringLiteral("coffee.errorText"));
    // The surrounding widget carries the sentence as its accessible name, so the label is hidden
    // from assistive tools to avoid a second reading.
    ui::markDecorative(m_errorText);
    errorRow->addWidget(m_errorText, 1);
    panel->contentLayout()->addWidget(m_error);
    return panel;
}

QWidget *CoffeeMugModule::buildTrayNote()
{
    // Only true while the tray companion keeps Plenk running; without it, closing the window quits.
    m_trayNote = new QWidget(this);
    m_trayNote->setObjectName(QStringLiteral("coffee.trayNote"));
    auto *layout = row(8);
    m_trayNote->setLayout(layout);
    auto *symbol = new SymbolView(QStringLiteral("menubar.rectangle"), PaletteRole::mutedInk, 16, m_trayNote);
    ui::markDecorative(symbol);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(label(QStringLiteral("Close the window and your coffee keeps going. The tray companion keeps "
                                           "Stop within reach."),
                          Role::callout, PaletteRole::mutedInk, m_trayNote),
        1);
    ui::Environment::follow(m_trayNote, [this](ui::Environment &environment) {
        // The callback can run again, so the earlier connection is dropped first; otherwise each
        // run would add another. On the first run the handle is empty and disconnecting it does
        // nothing.
        disconnect(m_trayNoteFollow);
        // The note is the context object, so the connection ends when the note is destroyed.
        m_trayNoteFollow = connect(&environment, &ui::Environment::keepsRunningWhenClosedChanged, m_trayNote,
            [this](bool keepsRunning) { m_trayNote->setHidden(!keepsRunning); });
        // The signal reports only changes, so the current value is applied here as well.
        m_trayNote->setHidden(!environment.keepsRunningWhenClosed());
    });
    return m_trayNote;
}

// Passes a choice to the session only while nothing is running or starting and the index lies
// within the array. An index of -1, meaning no selection, fails that test. The cue plays only for
// an accepted choice.
void CoffeeMugModule::chooseDuration(int index)
{
    if (m_session.phase() != KeepAwakePhase::running && !m_session.isStarting() && index >= 0
        && index < static_cast<int>(allKeepAwakeDurations.size())) {
        m_session.setSelectedDuration(allKeepAwakeDurations[static_cast<std::size_t>(index)]);
        m_sound.playInteractionCue(InteractionSound::buttonPress);
    }
    refresh(); // a refused choice snaps back
}

// Rewrites all session-dependent widgets from the session's current values and keeps nothing
// between calls, so it can run after any signal, in any order. It also runs after a choice in the
// picker.
void CoffeeMugModule::refresh()
{
    const KeepAwakePhase phase = m_session.phase();
    const bool running = phase == KeepAwakePhase::running;
    const bool starting = m_session.isStarting();
    const PhaseTexts texts = phaseTexts(phase);

    if (m_panelTitle)
        m_panelTitle->setText(texts.panelTitle);
    m_mug->setWarm(running);
    m_mug->setAccessibleName(texts.mugDescription);

    const QString remaining = m_session.remainingText();
    m_clock->setText(remaining);
    // The clock, status and progress bar have fixed accessible names, so their changing values are
    // given as descriptions.
    m_clock->setAccessibleDescription(remaining);
    // Starting is a flag beside the phase, not a phase of its own. It replaces the status line,
    // while the detail still follows the phase.
    const QString status = starting ? QStringLiteral("Starting…") : texts.status;
    m_status->setText(status);
    m_status->setAccessibleDescription(status);
    m_detail->setText(texts.detail);

    m_progress->setVisible(running);
    const double progress = m_session.progress();
    // Rounds to the nearest step instead of cutting off, so a product that lands just below a
    // whole number through floating-point error doesn't lose a step.
    m_progress->setValue(static_cast<int>(std::lround(progress * 1000)));
    // Halves round up: 72.5 percent reads 73.
    const QString percent
        = QString::number(static_cast<long>(std::floor(progress * 100 + 0.5))) + QStringLiteral(" percent");
    m_progress->setFormat(percent);
    m_progress->setAccessibleDescription(percent);

    {
        // Setting the index from code would emit the picker's change signals as if something new
        // had been chosen. The blocker silences them until the end of this block.
        const QSignalBlocker blocker(m_duration);
        const auto found
            = std::find(allKeepAwakeDurations.begin(), allKeepAwakeDurations.end(), m_session.selectedDuration());
        // If the duration isn't in the array, the index is one past the last item and the picker
        // shows no selection.
        m_duration->setCurrentIndex(static_cast<int>(found - allKeepAwakeDurations.begin()));
    }
    // While a start is pending, picker, Start and Stop are all disabled. After that, running
    // enables only Stop, and the other phases enable the picker and Start.
    m_duration->setEnabled(!running && !starting);
    m_start->setEnabled(!running && !starting);
    m_stop->setEnabled(running && !starting);

    const std::optional<QString> &error = m_session.error();
    m_error->setVisible(error.has_value());
    // Without an error both texts are emptied, so the hidden row keeps no old sentence.
    m_errorText->setText(error.value_or(QString()));
    m_error->setAccessibleName(error.value_or(QString()));
}

} // namespace plenk
