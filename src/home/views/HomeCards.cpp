/*
 * Builds the Home cards for focus, sounds, the quick note, the app shelf and today. The cards hold
 * references to services they do not own, so those must outlive them. Apart from the note, whose
 * editor is bound straight to the layout, a card connects the service's signals to a method that
 * reads the current values again and rewrites its labels, and calls that method once while being
 * constructed. Buttons act on a service or call the navigate callback; the display then follows
 * through the signals. The shelf goes further and recreates its row buttons.
 */
#include "home/views/HomeCards.h"

#include "focus/FocusPreferences.h"
#include "home/DashboardLayout.h"
#include "home/HomeTodayTexts.h"
#include "home/views/RoundedFrame.h"
#include "home/views/TodayVisibilityRefresh.h"
#include "shelf/PersonalAppShelf.h"
#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"
#include "today/TodayController.h"
#include "space/views/SpaceAccessibility.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/KitLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace plenk {

namespace {

using Phase = FocusSession::Phase;

// A text button that leads to another screen; the arrow is left out of its spoken name.
RetroButton *shortcutButton(
    const QString &destination, const QString &identifier, std::function<void()> action, QWidget *parent)
{
    auto *button = new RetroButton(QStringLiteral("Open ") + destination + QStringLiteral("  ↗"), false, parent);
    button->setObjectName(identifier);
    button->setAccessibleName(QStringLiteral("Open ") + destination);
    // The button is also the receiver, so the connection and the stored action end with it.
    // Whatever the action captured must live at least as long as the button.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

// Used for the running clock and for the fixed "25" of the invitation, so both share one look. The
// style hint asks for a monospaced substitute if the clock font is unavailable, which keeps digits
// from shifting as they change.
QLabel *monospacedNumber(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = PlenkTheme::compactClock();
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    ui::bindTextColor(label, PaletteRole::ink);
    return label;
}

// A row button: what it leads to on the left, a symbol on the right. The button's own label
// stays empty; its children draw the content and let the clicks through.
RetroButton *rowButton(QWidget *leading, const QString &text, const QString &trailingSymbol, QWidget *parent)
{
    auto *button = new RetroButton(QString(), false, parent);
    auto *line = ui::row(8, button);
    line->setContentsMargins(12, 6, 14, 8);
    auto *name = new QLabel(text, button);
    name->setTextFormat(Qt::PlainText);
    ui::bindFont(name, PlenkTheme::FunctionalText::button);
    ui::bindTextColor(name, PaletteRole::ink);
    auto *trailing = new SymbolView(trailingSymbol, PaletteRole::mutedInk, 14, button);
    trailing->setObjectName(QStringLiteral("trailing"));
    // leading may be null, in which case the row starts with its text; the check is repeated below
    // before it is added to the line. The children are marked decorative because the button itself
    // carries the accessible name.
    for (QWidget *child : {leading, static_cast<QWidget *>(name), static_cast<QWidget *>(trailing)}) {
        if (!child)
            continue;
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::markDecorative(child);
    }
    if (leading)
        line->addWidget(leading);
    line->addWidget(name);
    line->addStretch(1);
    line->addWidget(trailing);
    // The button's own label is empty and cannot ask for enough room. A 22 pixel icon plus the
    // margins of 6 above and 8 below needs 36, which 38 covers.
    button->setMinimumHeight(38);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(text);
    return button;
}

// Shared by rebuild(), which picks the symbol and the spoken name, and openApp(), which picks the
// action. One test for both keeps a row that says "Reconnect" from launching the app.
bool needsReconnection(const PersonalShelfAppStatus &status)
{
    return status.kind() == PersonalShelfAppStatus::Kind::missing
        || status.kind() == PersonalShelfAppStatus::Kind::needsAccess;
}

} // namespace

// Idle leaves the switch and takes the text at the end, which also serves a value without a case.
// With no default label, a compiler can still point out a new phase. The other phase switches here
// are built the same way.
QString HomeFocusTexts::headingTitle(Phase phase)
{
    switch (phase) {
    case Phase::idle:
        break;
    case Phase::running:
        return QStringLiteral("A little room to focus.");
    case Phase::paused:
        return QStringLiteral("Take your time.");
    case Phase::completed:
        return QStringLiteral("A little time, well spent.");
    }
    return QStringLiteral("A little room to think.");
}

QString HomeFocusTexts::statusLine(Phase phase, bool decisionPending)
{
    // A saved session that awaits a decision outranks the phase: even an idle session then reads
    // as waiting. actionTitle() and actionLabel() test the same flag first, so the status and the
    // button wording agree.
    if (decisionPending)
        return QStringLiteral("Your saved session is waiting.");
    switch (phase) {
    case Phase::idle:
        break;
    case Phase::running:
        return QStringLiteral("Focus in progress.");
    case Phase::paused:
        return QStringLiteral("Paused. Take your time.");
    case Phase::completed:
        return QStringLiteral("Session complete.");
    }
    return QStringLiteral("Ready when you are.");
}

QString HomeFocusTexts::actionTitle(Phase phase, bool decisionPending)
{
    if (decisionPending)
        return QStringLiteral("Review");
    switch (phase) {
    case Phase::idle:
        break;
    case Phase::running:
        return QStringLiteral("Pause");
    case Phase::paused:
        return QStringLiteral("Resume");
    case Phase::completed:
        return QStringLiteral("Start again");
    }
    return QStringLiteral("Start");
}

QString HomeFocusTexts::actionLabel(Phase phase, bool decisionPending)
{
    if (decisionPending)
        return QStringLiteral("Review saved Focus session");
    // Completed needs its own wording, because appending to actionTitle() would give "Start again
    // focus".
    if (phase == Phase::completed)
        return QStringLiteral("Start focus again");
    // The pending case has returned above, hence the fixed false. Paused gives "Resume" and so
    // "Resume focus"; idle gives "Start focus".
    return actionTitle(phase, false) + QStringLiteral(" focus");
}

// Focus card

HomeFocusCard::HomeFocusCard(
    FocusSession &session, FocusPreferences &preferences, HomeNavigate navigate, QWidget *parent)
    : RetroPanel(QStringLiteral("One thing at a time"), QStringLiteral("hourglass"), parent)
    , m_session(session)
    , m_preferences(preferences)
    , m_invitation(new QWidget(this))
    , m_clock(monospacedNumber(QString(), this))
    , m_status(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk, this))
    , m_intention(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::body, PaletteRole::ink, this))
    , m_noIntention(ui::wrappedLabel(QStringLiteral("Add an intention in Focus."), PlenkTheme::FunctionalText::callout,
          PaletteRole::mutedInk, this))
    , m_progress(new QProgressBar(this))
{
    auto *invitation = ui::row(8, m_invitation);
    invitation->addWidget(monospacedNumber(QStringLiteral("25"), m_invitation), 0, Qt::AlignBaseline);
    auto *minutes = new QLabel(QStringLiteral("minutes, just for you."), m_invitation);
    ui::bindFont(minutes, PlenkTheme::FunctionalText::caption);
    ui::bindTextColor(minutes, PaletteRole::mutedInk);
    invitation->addWidget(minutes, 0, Qt::AlignBaseline);
    invitation->addStretch(1);

    m_clock->setObjectName(QStringLiteral("home.focus.clock"));
    m_clock->setAccessibleName(QStringLiteral("Time remaining"));
    m_status->setObjectName(QStringLiteral("home.focus.status"));
    m_status->setAccessibleName(QStringLiteral("Focus status"));
    m_intention->setObjectName(QStringLiteral("home.focus.intention"));
    m_noIntention->setObjectName(QStringLiteral("home.focus.noIntention"));
    m_progress->setObjectName(QStringLiteral("home.focus.progress"));
    m_progress->setAccessibleName(QStringLiteral("Focus progress"));
    // A progress bar takes whole numbers, so the fraction is shown in thousandths; refresh()
    // multiplies by the same 1000, and the two must change together.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    ui::bindNativePalette(m_progress);
    // Only the Highlight role is replaced, on a copy of the bar's current palette. The lambda
    // captures the bar's pointer and not the card, since the bar is also the object it is tied to.
    ui::Environment::follow(m_progress, [bar = m_progress](ui::Environment &environment) {
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Highlight, environment.palette().green);
        bar->setPalette(colours);
    });

    auto *top = ui::stack(4);
    top->addWidget(m_invitation);
    top->addWidget(m_clock);
    top->addWidget(m_status);
    contentLayout()->addLayout(top);
    addContent(m_intention);
    addContent(m_noIntention);
    addContent(m_progress);
    contentLayout()->addWidget(
        shortcutButton(
            QStringLiteral("Focus"), QStringLiteral("home.focus"), [navigate] { navigate(PlenkModule::focus); }, this),
        0, Qt::AlignLeft);

    // The list works because these signals share one pointer-to-member type. A signal with
    // different parameters would not fit in it and needs its own connect().
    for (auto signal : {&FocusSession::phaseChanged, &FocusSession::remainingChanged, &FocusSession::durationChanged,
             &FocusSession::pendingRecoveryChanged, &FocusSession::blockedRecoveryChanged})
        connect(&m_session, signal, this, &HomeFocusCard::refresh);
    // The intention lives in the preferences and not in the session, so it needs a separate
    // connection to the same refresh().
    connect(&m_preferences, &FocusPreferences::intentionChanged, this, &HomeFocusCard::refresh);
    refresh();
}

// Gives the elapsed share, from 0 to 1. With 900 of 1500 remaining, 1 - 0.6 is 0.4. A duration of
// zero or less gives 0 and avoids the division.
double HomeFocusCard::progress(double remaining, double duration)
{
    const double value = duration > 0 ? 1.0 - remaining / duration : 0.0;
    // Written as a negation so that NaN, for which any comparison is false, ends up as 0 too. A
    // remaining time above the duration gives a negative value and also becomes 0.
    if (!(value > 0))
        return 0;
    // A negative remaining time would push the value above 1.
    return std::min(value, 1.0);
}

// Reads the whole state afresh whichever signal arrived, so the order of the signals does not
// matter. The invitation and the clock are opposites: exactly one of them is meant to be shown for
// a given phase.
void HomeFocusCard::refresh()
{
    const Phase phase = m_session.phase();
    const bool idle = phase == Phase::idle;
    const bool pending = m_session.needsRecoveryDecision();
    m_invitation->setVisible(idle);
    m_clock->setVisible(!idle);
    m_clock->setText(m_session.clockText());
    setAccessibleValue(m_clock, m_session.clockText());
    m_status->setText(HomeFocusTexts::statusLine(phase, pending));
    // The spoken value is the session's own status title, while the visible line comes from
    // HomeFocusTexts. A change to one wording does not reach the other.
    setAccessibleValue(m_status, m_session.statusTitle());

    const QString intention = m_preferences.intention();
    // An intention of nothing but spaces counts as none and brings up the hint instead. The text
    // itself is shown untrimmed.
    const bool hasIntention = !intention.trimmed().isEmpty();
    m_intention->setText(intention);
    m_intention->setVisible(hasIntention);
    m_noIntention->setVisible(!hasIntention);

    // A pending decision hides the bar even outside idle, as the saved session has not been taken
    // up yet.
    m_progress->setVisible(!idle && !pending);
    // progress() stays within 0 and 1, so the result lies in the bar's range and fits an int: 0.4
    // becomes 400.
    m_progress->setValue(int(std::lround(progress(m_session.remaining(), m_session.duration()) * 1000)));
}

// Sounds card

HomeSoundsCard::HomeSoundsCard(SoundService &sound, HomeNavigate navigate, QWidget *parent)
    : RetroPanel(QStringLiteral("A softer soundtrack"), QStringLiteral("waveform"), parent)
    , m_sound(sound)
    , m_mix(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::cardTitle, PaletteRole::ink, this))
    , m_explanation(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this))
{
    m_mix->setObjectName(QStringLiteral("home.sounds.mix"));
    m_explanation->setObjectName(QStringLiteral("home.sounds.explanation"));
    addContent(m_mix);
    addContent(m_explanation);
    contentLayout()->addWidget(shortcutButton(
                                   QStringLiteral("Sounds"), QStringLiteral("home.sounds"),
                                   [navigate] { navigate(PlenkModule::sounds); }, this),
        0, Qt::AlignLeft);
    // The mix and the ambient status are announced separately, and either can change without the
    // other. refresh() rewrites both labels in both cases.
    connect(&m_sound, &SoundService::mixSummaryChanged, this, &HomeSoundsCard::refresh);
    connect(&m_sound, &SoundService::ambientStatusChanged, this, &HomeSoundsCard::refresh);
    refresh();
}

void HomeSoundsCard::refresh()
{
    m_mix->setText(m_sound.mixSummary());
    m_explanation->setText(explanation(m_sound.ambientStatus()));
}

// Quick note card

QuickNoteCard::QuickNoteCard(DashboardLayout &layout, QWidget *parent)
    : RetroPanel(QStringLiteral("Quick note"), QStringLiteral("note.text"), parent)
    , m_editor(nullptr)
{
    addContent(ui::wrappedLabel(QStringLiteral("Somewhere to leave a thought."), PlenkTheme::FunctionalText::callout,
        PaletteRole::mutedInk, this));

    // The frame paints the paper and the editor lies on top of it. The height of 100 less the
    // layout margins of 8 above and below leaves the editor at most 84; longer notes scroll.
    auto *frame = new RoundedFrame(PaletteRole::paper, 6, this);
    frame->setFixedHeight(100);
    auto *inside = ui::stack(0, frame);
    inside->setContentsMargins(8, 8, 8, 8);
    m_editor = new QPlainTextEdit(frame);
    m_editor->setObjectName(QStringLiteral("dashboard.note"));
    m_editor->setAccessibleName(QStringLiteral("Quick note"));
    m_editor->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control, so the keyboard can leave the editor; a tab character
    // cannot be typed into the note.
    m_editor->setTabChangesFocus(true);
    // The viewport, the editor and, in the callback below, the Base role all have to stay clear.
    // Any one of them painting would cover the rounded paper frame with a square.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    ui::bindFont(m_editor, PlenkTheme::FunctionalText::body);
    ui::bindNativePalette(m_editor);
    ui::Environment::follow(m_editor, [editor = m_editor](ui::Environment &environment) {
        QPalette colours = editor->palette();
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, environment.palette().ink);
        editor->setPalette(colours);
    });
    inside->addWidget(m_editor);
    addContent(frame);

    // The card keeps no member for the layout: the reference lives on in these two lambdas, so the
    // layout must outlive the editor. The note is read from and written to it directly, with no
    // copy in the card.
    ui::bindText(
        m_editor, &layout, &DashboardLayout::quickNoteChanged, [&layout] { return layout.quickNote(); },
        [&layout](const QString &text) { layout.setQuickNote(text); });
}

// App shelf card

HomeShelfCard::HomeShelfCard(PersonalAppShelf &shelf, SoundService &sound, HomeNavigate navigate, QWidget *parent)
    : RetroPanel(QStringLiteral("Your app shelf"), QStringLiteral("square.stack.3d.up"), parent)
    , m_shelf(shelf)
    , m_sound(sound)
    , m_navigate(std::move(navigate))
    , m_intro(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this))
    , m_rows(ui::stack(8))
    , m_message(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this))
{
    m_intro->setObjectName(QStringLiteral("home.shelf.intro"));
    m_message->setObjectName(QStringLiteral("home.shelf.error"));
    addContent(m_intro);
    // m_rows was created without a parent; adding it here hands it to the content layout. It sits
    // between the intro and the message, so rebuild() can empty and refill it without disturbing
    // them.
    contentLayout()->addLayout(m_rows);
    addContent(m_message);
    contentLayout()->addWidget(shortcutButton(
                                   QStringLiteral("app shelf"), QStringLiteral("home.shelf.open"),
                                   [this] { m_navigate(PlenkModule::shelf); }, this),
        0, Qt::AlignLeft);

    // New apps, statuses or icons change what a row looks like, so these signals recreate the
    // rows.
    connect(&m_shelf, &PersonalAppShelf::appsChanged, this, &HomeShelfCard::rebuild);
    connect(&m_shelf, &PersonalAppShelf::statusesChanged, this, &HomeShelfCard::rebuild);
    connect(&m_shelf, &PersonalAppShelf::iconsChanged, this, &HomeShelfCard::rebuild);
    // Busy state and error message leave the rows as they are, so the lighter refreshStates() is
    // enough.
    connect(&m_shelf, &PersonalAppShelf::isBusyChanged, this, &HomeShelfCard::refreshStates);
    connect(&m_shelf, &PersonalAppShelf::errorMessageChanged, this, &HomeShelfCard::refreshStates);
    rebuild();
}

// An empty shelf is skipped, as it has no apps to check. The check may change statuses or icons,
// and the card learns of that through the connections made in the constructor.
void HomeShelfCard::showEvent(QShowEvent *event)
{
    RetroPanel::showEvent(event);
    // Each appearance on Home checks the apps again; a window coming back from the dock is not one.
    if (!event->spontaneous() && !m_shelf.apps().isEmpty())
        m_shelf.refresh();
}

// Replaces the rows instead of updating them, in a fixed order: remember the focus, delete the old
// rows, create the new ones, set their states, and give the focus back. The focus can be matched
// only by object name, since the old button no longer exists by then.
void HomeShelfCard::rebuild()
{
    // focusWidget() also names a child that merely had the focus last. hasFocus() makes sure it
    // has it now, so a rebuild does not pull the focus over from elsewhere.
    const bool hadFocus = isAncestorOf(focusWidget()) && focusWidget()->hasFocus();
    const QString focusedName = hadFocus ? focusWidget()->objectName() : QString();
    // takeAt() hands the item to the caller, and deleting a layout item does not delete its
    // widget, so both go. A row's icon, labels and connections disappear with its button.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to the buttons just deleted and must be gone before refreshStates()
    // walks the list.
    m_appButtons.clear();

    const QList<PersonalShelfApp> &apps = m_shelf.apps();
    m_intro->setText(apps.isEmpty() ? QStringLiteral("Add your own apps on the shelf.")
                                    : QStringLiteral("Your familiar little tools, close at hand."));
    // An empty shelf offers three built-in screens instead. Their buttons are left out of
    // m_appButtons, so a busy shelf does not disable them.
    if (apps.isEmpty()) {
        for (PlenkModule module : {PlenkModule::focus, PlenkModule::sounds, PlenkModule::system}) {
            auto *symbolView = new SymbolView(symbol(module), PaletteRole::ink, 16, this);
            RetroButton *button = rowButton(symbolView, plenk::title(module), QStringLiteral("arrow.up.right"), this);
            button->setObjectName(QStringLiteral("home.shelf.") + rawValue(module));
            connect(button, &QAbstractButton::clicked, this, [this, module] { m_navigate(module); });
            m_rows->addWidget(button);
        }
    }
    // Shows at most shownApps rows, in the shelf's order. std::min needs its type spelled out here
    // so that both arguments convert to qsizetype.
    for (qsizetype i = 0; i < std::min<qsizetype>(apps.size(), shownApps); ++i) {
        const PersonalShelfApp &app = apps.at(i);
        const PersonalShelfAppStatus status = m_shelf.status(app.id);
        QWidget *icon = nullptr;
        const QImage image = m_shelf.icon(app.id);
        // An app without an icon image gets a generic symbol. Both variants then receive the same
        // object name and the same 22 by 22 size, so the app names line up.
        if (image.isNull()) {
            icon = new SymbolView(QStringLiteral("app"), PaletteRole::ink, 22, this);
        } else {
            auto *picture = new QLabel(this);
            // The aspect ratio is kept, so an icon of 44 by 22 becomes 22 by 11 inside the square
            // label.
            picture->setPixmap(QPixmap::fromImage(image.scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            icon = picture;
        }
        icon->setObjectName(QStringLiteral("icon"));
        icon->setFixedSize(22, 22);
        const bool reconnect = needsReconnection(status);
        RetroButton *button = rowButton(icon, app.name,
            reconnect ? QStringLiteral("exclamationmark.circle") : QStringLiteral("arrow.up.right"), this);
        // Built from the bundle identifier so that the name is the same after a rebuild; the focus
        // is restored by it.
        button->setObjectName(QStringLiteral("home.shelf.app.") + app.bundleIdentifier);
        button->setToolTip(app.name);
        button->setAccessibleName(
            reconnect ? QString(u"Reconnect " + app.name + u" on your app shelf") : QString(u"Open " + app.name));
        // The ID is copied because app refers into the shelf's list, which may change before the
        // click. The status is not captured either: openApp() asks for it again.
        connect(button, &QAbstractButton::clicked, this, [this, id = app.id] { openApp(id); });
        m_rows->addWidget(button);
        m_appButtons.append(button);
    }
    // The new buttons start out enabled, so the busy state has to be applied to them here.
    refreshStates();
    // If the focused app is no longer among the rows, the search finds nothing and the focus is
    // left alone.
    if (!focusedName.isEmpty()) {
        if (auto *again = findChild<QWidget *>(focusedName))
            again->setFocus();
    }
}

// The message needs a shelf with apps as well as a text. With an empty shelf it stays hidden even
// if an error is set, and the built-in rows are shown without it.
void HomeShelfCard::refreshStates()
{
    for (RetroButton *button : std::as_const(m_appButtons))
        button->setEnabled(!m_shelf.isBusy());
    const QString message = m_shelf.errorMessage();
    m_message->setText(message);
    m_message->setVisible(!m_shelf.apps().isEmpty() && !message.isEmpty());
}

void HomeShelfCard::openApp(const QUuid &id)
{
    // The status is looked up at the time of the click. An app that is missing or needs access is
    // not launched; the shelf screen opens instead, and this card plays no sound for it.
    if (needsReconnection(m_shelf.status(id))) {
        m_navigate(PlenkModule::shelf);
        return;
    }
    m_sound.playInteractionSound(InteractionSound::buttonPress);
    // The shelf records the outcome as the app's status and its message; the card follows them.
    m_shelf.launch(id);
}

// Today card

namespace {

// Reduces the controller's connection to the plain record that the text functions take, which
// keeps those functions free of the controller's types. The result is a snapshot and does not
// follow later changes.
HomeTodayConnection homeConnection(const TodayConnection &connection)
{
    HomeTodayConnection shown;
    shown.connected = connection.connected;
    // Any other access level becomes a plain false, so the texts do not tell a refusal from a
    // question not yet asked.
    shown.fullAccess = connection.access == TodayAccess::fullAccess;
    for (const TodaySource &source : connection.sources)
        shown.sourceIDs.append(source.id);
    // Built from a pair of iterators, so the controller's container can be of another type. The
    // texts ask just whether the selection is empty and which IDs it holds, so its order does not
    // matter.
    shown.selectedIDs = QStringList(connection.selectedIDs.cbegin(), connection.selectedIDs.cend());
    shown.isBusy = connection.isBusy;
    shown.errorMessage = connection.errorMessage;
    // The two enums are separate types and are matched by name, not by number, so reordering
    // either one does no harm. Without a default, a compiler can warn about a new state.
    switch (connection.freshness.state) {
    case TodayFreshness::State::current:
        shown.freshness = HomeTodayConnection::Freshness::current;
        break;
    case TodayFreshness::State::stale:
        shown.freshness = HomeTodayConnection::Freshness::stale;
        break;
    case TodayFreshness::State::neverLoaded:
        shown.freshness = HomeTodayConnection::Freshness::neverLoaded;
        break;
    }
    shown.updated = connection.freshness.updatedAt;
    return shown;
}

} // namespace

HomeTodayCard::HomeTodayCard(TodayController &today, HomeNavigate navigate, QWidget *parent)
    : RetroPanel(QStringLiteral("Today"), QStringLiteral("calendar"), parent)
    , m_today(today)
    , m_weekday(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::cardTitle, PaletteRole::ink, this))
    , m_date(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::title, PaletteRole::ink, this))
    , m_summary(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, this))
    , m_freshness(ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk, this))
    , m_visibility(nullptr)
{
    // The weekday and the date share one container, so they reach the card as a single piece of
    // content with their own spacing of 8. Zero margins keep them aligned with the summary below.
    auto *date = new QWidget(this);
    auto *dateLayout = ui::stack(8, date);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    m_weekday->setParent(date);
    m_date->setParent(date);
    dateLayout->addWidget(m_weekday);
    dateLayout->addWidget(m_date);
    addContent(date);
    m_summary->setObjectName(QStringLiteral("home.today.summary"));
    m_freshness->setObjectName(QStringLiteral("home.today.freshness"));
    addContent(m_summary);
    addContent(m_freshness);
    // Navigation ignores Today, which has no screen: the button changes nothing.
    contentLayout()->addWidget(
        shortcutButton(
            QStringLiteral("Today"), QStringLiteral("home.today"), [navigate] { navigate(PlenkModule::today); }, this),
        0, Qt::AlignLeft);

    // The items, their truncation, the date and the connections are announced by separate signals,
    // and the lines mix several of them, so any of these rewrites the whole card.
    for (auto signal : {&TodayController::eventsChanged, &TodayController::remindersChanged,
             &TodayController::displayDateChanged, &TodayController::eventsTruncatedChanged,
             &TodayController::remindersTruncatedChanged, &TodayController::connectionsChanged})
        connect(&m_today, signal, this, &HomeTodayCard::refresh);
    refresh();
    // Created after the first refresh(), when the labels are filled and the connections to the
    // controller are in place.
    m_visibility = new TodayVisibilityRefresh(m_today, this);
}

HomeTodayCard::~HomeTodayCard()
{
    // The signals are cut before m_visibility is deleted, so nothing its removal may set off in
    // the controller can reach refresh() on a card that is being destroyed.
    disconnect(&m_today, nullptr, this, nullptr);
    delete m_visibility;
}

void HomeTodayCard::refresh()
{
    const QLocale locale;
    // The day comes from the controller and not from the clock, so the heading matches the day its
    // items belong to. The patterns give a full weekday name, and a month name with the day
    // number, such as "May 4".
    const QDate day = m_today.displayDate().date();
    m_weekday->setText(locale.toString(day, QStringLiteral("dddd")));
    m_date->setText(locale.toString(day, QStringLiteral("MMMM d")));
    const HomeTodayConnection calendar = homeConnection(m_today.connection(TodaySourceKind::calendar));
    const HomeTodayConnection reminders = homeConnection(m_today.connection(TodaySourceKind::reminders));
    // Brace initialisation rejects narrowing, so the container sizes are cast to int explicitly.
    // The order follows the fields: events, their flag, reminders, their flag.
    const HomeTodayCounts counts {int(m_today.events().size()), m_today.eventsTruncated(),
        int(m_today.reminders().size()), m_today.remindersTruncated()};
    // Read once and passed to both functions, so the two lines describe the same moment.
    const bool busy = m_today.isRefreshing();
    m_summary->setText(todaySummary(calendar, reminders, counts, busy));
    const std::optional<QString> freshness = todayFreshness(calendar, reminders, busy, locale);
    m_freshness->setText(freshness.value_or(QString()));
    // No value means that neither connection is connected. The label is then hidden and not just
    // emptied, so it leaves no gap below the summary.
    m_freshness->setVisible(freshness.has_value());
}

} // namespace plenk
