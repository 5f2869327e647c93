/*
 * Builds the Home screen once, top to bottom, and then keeps it current by redrawing from the
 * services instead of holding copies of their state. Changes in the Focus session end in
 * showFocus, changes in the dashboard end in arrangeCards, and the constructor calls both for the
 * first drawing. Clicks go the other way: they call the session or the navigation, and the screen
 * follows from the signals that come back. The card chooser belongs to the window and not to this
 * widget, so opening, finishing and destruction each have to keep m_chooser right.
 */
#include "home/views/HomeModule.h"

#include "focus/FocusSession.h"
#include "home/views/DashboardCustomizationView.h"
#include "home/views/RoundedFrame.h"
#include "sound/SoundService.h"
#include "space/views/SpaceAccessibility.h"
#include "ui/views/Accessibility.h"
#include "ui/views/AdaptiveGridLayout.h"
#include "ui/views/KitLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"
#include "utilities/health/SystemHealthService.h"
#include "utilities/health/views/SystemHealthCard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace plenk {

namespace {

using Phase = FocusSession::Phase;

// Without a default label, compilers that check enum switches can point out a phase added later;
// until it gets a case it would show as idle.
LivingSpaceFocus livingFocus(Phase phase)
{
    switch (phase) {
    case Phase::running:
        return LivingSpaceFocus::running;
    case Phase::paused:
        return LivingSpaceFocus::paused;
    case Phase::completed:
        return LivingSpaceFocus::completed;
    case Phase::idle:
        break;
    }
    return LivingSpaceFocus::idle;
}

// The Space group and the Focus group side by side when both fit, else one above the other.
class HomeStrip final : public QWidget {
public:
    // The constructor arranges the strip stacked, in step with m_wide's initial false, so the
    // first resize that has room for both groups sees a difference and switches. Adding the groups
    // to the layout also makes them children of the strip.
    HomeStrip(QWidget *space, QWidget *focus, QWidget *parent)
        : QWidget(parent)
        , m_space(space)
        , m_focus(focus)
        , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        arrange(false);
    }

    [[nodiscard]] bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The 16 here is the spacing arrange sets for the wide form, so the two must change
        // together. With hints of 300 and 350 the strip needs 666: at 666 the groups sit side by
        // side, at 665 they stack.
        const int needed = m_space->sizeHint().width() + 16 + m_focus->sizeHint().width();
        // Rebuilds only when the answer flips, so resizing within one form leaves the layout
        // alone.
        if ((event->size().width() >= needed) != m_wide)
            arrange(!m_wide);
    }

private:
    void arrange(bool wide)
    {
        m_wide = wide;
        // takeAt hands over the layout item, not the widget in it. Deleting the items keeps both
        // groups alive and also drops the stretch of an earlier wide arrangement, which would
        // otherwise stay in the stack.
        while (QLayoutItem *item = m_layout->takeAt(0))
            delete item;
        m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(wide ? 16 : 12);
        const Qt::Alignment alignment = wide ? Qt::AlignVCenter : Qt::AlignLeft;
        m_layout->addWidget(m_space, 0, alignment);
        // The stretch takes the spare width, which pushes the Focus group to the right edge.
        if (wide)
            m_layout->addStretch(1);
        m_layout->addWidget(m_focus, 0, alignment);
    }

    QWidget *m_space;
    QWidget *m_focus;
    QBoxLayout *m_layout;
    bool m_wide = false;
};

RetroButton *secondaryButton(const QString &text, const QString &identifier, QWidget *parent)
{
    auto *button = new RetroButton(text, false, parent);
    button->setObjectName(identifier);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

HomeModule::HomeModule(HomeServices services, SpacePreset space, LivingSceneTiming timing, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_space(space)
{
    setObjectName(QStringLiteral("module.home"));
    auto *page = ui::stack(16, this);
    page->addWidget(buildHeading());

    QWidget *panel = buildSpacePanel();
    page->addWidget(panel);
    // The scene needs the panel as its parent, so it comes after buildSpacePanel; it must also
    // exist before showFocus and setSpace, which use it without a null check.
    m_scene = new LivingSpaceScene(m_services.livingSpace, m_services.sound, m_space, std::move(timing), panel);
    auto *sceneBox = ui::stack(0);
    sceneBox->setContentsMargins(16, 0, 16, 12);
    sceneBox->addWidget(m_scene);
    // Relies on buildSpacePanel having given the panel a vertical box as its layout, so the scene
    // lands below the strip. Another kind of layout there would make this cast invalid.
    static_cast<QVBoxLayout *>(panel->layout())->addLayout(sceneBox);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("home.cards"));
    m_gridLayout = new AdaptiveGridLayout(AdaptiveColumns::cards(16), 16, m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_grid);

    m_openSpace = new RetroPanel(QStringLiteral("A little open space"), QStringLiteral("square.dashed"), this);
    m_openSpace->setObjectName(QStringLiteral("home.openSpace"));
    m_openSpace->addContent(
        ui::wrappedLabel(QStringLiteral("Choose a few cards with Customize, or leave this space open."),
            PlenkTheme::FunctionalText::body, PaletteRole::mutedInk, m_openSpace));
    page->addWidget(m_openSpace);
    page->addStretch(1);

    FocusSession &focus = m_services.focus;
    // A braced list takes one element type, so a signal can join this loop only if its signature
    // matches the others. Since showFocus reads everything afresh, it does not matter which of
    // them fired or in what order.
    for (auto signal : {&FocusSession::phaseChanged, &FocusSession::remainingChanged, &FocusSession::durationChanged,
             &FocusSession::pendingRecoveryChanged, &FocusSession::blockedRecoveryChanged,
             &FocusSession::isPreparingToQuitChanged})
        connect(&focus, signal, this, &HomeModule::showFocus);
    connect(&m_services.dashboard, &DashboardLayout::layoutChanged, this, &HomeModule::arrangeCards);
    // The signals report later changes only, so the first state is drawn here, after the widgets
    // both methods touch have been built.
    showFocus();
    arrangeCards();
}

HomeModule::~HomeModule()
{
    // A chooser still open goes with the screen, quietly: it belongs to the window.
    if (m_chooser) {
        // The finished handler captures this and touches members, so it is cut off before the
        // deletion can set it off. If the window destroyed the chooser first, the QPointer is
        // already null and nothing is deleted twice.
        m_chooser->disconnect(this);
        delete m_chooser;
    }
}

QWidget *HomeModule::buildHeading()
{
    auto *heading = new QWidget(this);
    auto *line = ui::row(16, heading);
    auto *words = ui::stack(4);
    auto *eyebrow = new QLabel(QStringLiteral("HOME"), heading);
    QFont eyebrowFont = PlenkTheme::eyebrow();
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    eyebrow->setFont(eyebrowFont);
    ui::bindTextColor(eyebrow, PaletteRole::mutedInk);
    m_heading = ui::wrappedLabel(QString(), PlenkTheme::FunctionalText::title, PaletteRole::ink, heading);
    m_heading->setObjectName(QStringLiteral("home.heading"));
    ui::markHeading(m_heading);
    words->addWidget(eyebrow);
    words->addWidget(m_heading);
    line->addLayout(words, 1);

    auto *customize = secondaryButton(QStringLiteral("Customize"), QStringLiteral("home.customize"), heading);
    customize->setSymbol(QStringLiteral("slider.horizontal.3"));
    connect(customize, &QAbstractButton::clicked, this, &HomeModule::customize);
    line->addWidget(customize, 0, Qt::AlignTop);
    return heading;
}

QWidget *HomeModule::buildSpacePanel()
{
    auto *panel = new RoundedFrame(PaletteRole::casing, 18, this);
    panel->setObjectName(QStringLiteral("home.spacePanel"));
    auto *column = ui::stack(12, panel);

    // The Space group.
    auto *spaceGroup = new QWidget(panel);
    auto *spaceLine = ui::row(12, spaceGroup);
    m_spaceSymbol = new SymbolView(symbolName(m_space), PaletteRole::green, 20, spaceGroup);
    spaceLine->addWidget(m_spaceSymbol);
    auto *names = ui::stack(4);
    m_spaceTitle = new QLabel(title(m_space), spaceGroup);
    m_spaceTitle->setObjectName(QStringLiteral("home.space.title"));
    m_spaceTitle->setTextFormat(Qt::PlainText);
    ui::bindFont(m_spaceTitle, PlenkTheme::FunctionalText::cardTitle);
    ui::bindTextColor(m_spaceTitle, PaletteRole::ink);
    auto *yourSpace = new QLabel(QStringLiteral("YOUR SPACE"), spaceGroup);
    QFont micro = PlenkTheme::microLabel();
    micro.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    yourSpace->setFont(micro);
    ui::bindTextColor(yourSpace, PaletteRole::mutedInk);
    names->addWidget(m_spaceTitle);
    names->addWidget(yourSpace);
    spaceLine->addLayout(names);
    auto *spaces = secondaryButton(QStringLiteral("Spaces  ↗"), QStringLiteral("home.spaces"), spaceGroup);
    // Gives assistive tools words in place of the visible text with its arrow.
    spaces->setAccessibleName(QStringLiteral("Explore spaces"));
    connect(spaces, &QAbstractButton::clicked, this, [this] { m_services.navigate(PlenkModule::spaces); });
    spaceLine->addWidget(spaces);

    // The Focus group.
    auto *focusGroup = new QWidget(panel);
    auto *focusLine = ui::row(12, focusGroup);
    m_summary = new QWidget(focusGroup);
    m_summary->setObjectName(QStringLiteral("home.focus.summary"));
    m_summary->setAccessibleName(QStringLiteral("Focus session"));
    // Texts narrower than this leave the width as it is, so the buttons beside the summary stay
    // put while the clock and status change.
    m_summary->setMinimumWidth(140);
    auto *summary = ui::stack(4, m_summary);
    m_clock = new QLabel(m_summary);
    m_clock->setObjectName(QStringLiteral("home.focus.summary.clock"));
    ui::Environment::follow(m_clock, [clock = m_clock](ui::Environment &environment) {
        // Monospaced digits, so the clock does not jiggle as it counts.
        const auto role = PlenkTheme::FunctionalText::cardTitle;
        const QFont font = PlenkTheme::makeFont(PlenkTheme::pixelSize(role, environment.textSize()),
            PlenkTheme::weight(role), PlenkTheme::Design::monospaced);
        if (clock->font() != font)
            clock->setFont(font);
    });
    ui::bindTextColor(m_clock, PaletteRole::ink);
    m_status = new QLabel(m_summary);
    m_status->setObjectName(QStringLiteral("home.focus.summary.status"));
    ui::bindFont(m_status, PlenkTheme::FunctionalText::caption);
    ui::bindTextColor(m_status, PaletteRole::mutedInk);
    for (QLabel *label : {m_clock, m_status}) {
        label->setTextFormat(Qt::PlainText);
        ui::markDecorative(label); // the summary speaks for both
        summary->addWidget(label);
    }
    focusLine->addWidget(m_summary);
    m_action = new RetroButton(QString(), true, focusGroup);
    m_action->setMinimumWidth(88);
    m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reads the flag at the click, not when the connection is made, so it is the value of the
    // latest showFocus.
    connect(m_action, &QAbstractButton::clicked, this, [this] { runFocusAction(m_actionForRunning); });
    focusLine->addWidget(m_action);
    auto *openFocus
        = secondaryButton(QStringLiteral("Open Focus  ↗"), QStringLiteral("home.focus.shortcut"), focusGroup);
    openFocus->setAccessibleName(QStringLiteral("Open Focus"));
    connect(openFocus, &QAbstractButton::clicked, this, [this] { m_services.navigate(PlenkModule::focus); });
    focusLine->addWidget(openFocus);

    auto *strip = new HomeStrip(spaceGroup, focusGroup, panel);
    strip->setObjectName(QStringLiteral("home.strip"));
    auto *stripBox = ui::stack(0);
    stripBox->setContentsMargins(16, 16, 16, 0);
    stripBox->addWidget(strip);
    column->addLayout(stripBox);
    return panel;
}

void HomeModule::setSpace(SpacePreset space)
{
    m_space = space;
    m_spaceTitle->setText(title(space));
    m_spaceSymbol->setSymbol(symbolName(space));
    m_scene->setSpace(space);
}

// Redraws each part that depends on the session: heading, clock, status, action button and scene.
// It takes no argument and changes nothing in the session, so it can be called at any time once
// the scene exists.
void HomeModule::showFocus()
{
    const FocusSession &focus = m_services.focus;
    const Phase phase = focus.phase();
    const bool pending = focus.needsRecoveryDecision();
    m_heading->setText(HomeFocusTexts::headingTitle(phase));
    m_clock->setText(focus.clockText());
    m_status->setText(HomeFocusTexts::statusLine(phase, pending));
    // The two labels are marked decorative, so this value carries their content. A status title of
    // "Paused" and a clock of "12:30" read as "Paused, 12:30 remaining".
    setAccessibleValue(
        m_summary, focus.statusTitle() + QStringLiteral(", ") + focus.clockText() + QStringLiteral(" remaining"));

    // True for a running session alone; paused, completed and idle all lead to start.
    m_actionForRunning = phase == Phase::running;
    m_action->setText(HomeFocusTexts::actionTitle(phase, pending));
    m_action->setAccessibleName(HomeFocusTexts::actionLabel(phase, pending));
    // The object name changes with the action, so a lookup by "home.focus.pause" finds the button
    // only while it is drawn for a running session.
    m_action->setObjectName(
        m_actionForRunning ? QStringLiteral("home.focus.pause") : QStringLiteral("home.focus.start"));
    m_action->setEnabled(!focus.isPreparingToQuit());
    m_scene->setFocusPhase(livingFocus(phase));
}

// Acts on what the button showed, not on the phase at this moment: a click on a button drawn for a
// running session asks for a pause even if the phase has moved on since.
void HomeModule::runFocusAction(bool wasRunning)
{
    FocusSession &focus = m_services.focus;
    // A saved session waiting for its decision is settled on the Focus screen.
    if (focus.needsRecoveryDecision()) {
        m_services.navigate(PlenkModule::focus);
        return;
    }
    if (wasRunning)
        focus.pause();
    else
        focus.start();
}

void HomeModule::customize()
{
    // One chooser at a time: a further call while it shows does nothing, not even the sound.
    if (m_chooser)
        return;
    m_services.sound.playInteractionSound(InteractionSound::panelOpen);
    m_chooser = new DashboardCustomizationView(m_services.dashboard, m_services.sound, window());
    // The chooser is still emitting its signal here, so it is deleted later, from the event loop.
    // Clearing m_chooser at once lets isCustomizing turn false and customize open a new one before
    // that deletion happens.
    connect(m_chooser, &QDialog::finished, this, [this] {
        m_services.sound.playInteractionSound(InteractionSound::panelClose);
        m_chooser->deleteLater();
        m_chooser = nullptr;
    });
    // Returns at once instead of waiting for the dialog, which is why the closing work sits in the
    // finished handler.
    m_chooser->open();
}

// Makes a new card as a child of the grid, or returns null when the kind has none to offer;
// arrangeCards must check for that.
QWidget *HomeModule::makeCard(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::focus:
        return new HomeFocusCard(m_services.focus, m_services.focusPreferences, m_services.navigate, m_grid);
    case DashboardWidget::sounds:
        return new HomeSoundsCard(m_services.sound, m_services.navigate, m_grid);
    case DashboardWidget::health: {
        auto *card = new SystemHealthCard(
            m_services.health.snapshot(), [this] { m_services.navigate(PlenkModule::system); }, m_grid);
        // The constructor takes the present snapshot and this connection brings the later ones.
        // With the card as receiver, it ends when the card is deleted.
        connect(&m_services.health, &SystemHealthService::snapshotChanged, card, &SystemHealthCard::setSnapshot);
        return card;
    }
    case DashboardWidget::note:
        return new QuickNoteCard(m_services.dashboard, m_grid);
    case DashboardWidget::shelf:
        return new HomeShelfCard(m_services.shelf, m_services.sound, m_services.navigate, m_grid);
    case DashboardWidget::today:
        // Never among the visible cards; built only when asked for.
        if (m_services.today)
            return new HomeTodayCard(m_services.today(), m_services.navigate, m_grid);
        break;
    }
    return nullptr;
}

// Brings the cards in line with the visible kinds while reusing those that stay, so a kept card
// does not lose its widget state. Going from focus, note to note, sounds deletes the focus card,
// keeps the note card, makes a sounds card and lays them out in the new order.
void HomeModule::arrangeCards()
{
    const QList<DashboardWidget> visible = m_services.dashboard.visibleWidgets();
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (visible.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        // erase returns the next entry, so the loop must not advance on this path.
        it = m_cards.erase(it);
    }
    // Empties the layout but not the grid: the cards remain its children, and adding them again
    // below sets their order.
    while (QLayoutItem *item = m_gridLayout->takeAt(0))
        delete item;
    for (DashboardWidget widget : visible) {
        QWidget *card = m_cards.value(widget);
        if (!card) {
            card = makeCard(widget);
            // A kind without a card is left out of m_cards, so the next layout change tries it
            // again.
            if (!card)
                continue;
            card->setObjectName(QStringLiteral("home.widget.") + rawValue(widget));
            m_cards.insert(widget, card);
        }
        m_gridLayout->addWidget(card);
        // Under a hidden grid a card shows with it, laid out once at the grid's width: showing a
        // widget lays it out at once, at whatever width it has.
        if (m_grid->isVisible())
            card->show();
    }
    // isHidden reads the widget's own flag, while isVisible is also false under a hidden parent.
    // The flag equals the wanted state exactly when the two disagree, so setVisible runs only for
    // a real change.
    const auto showIf = [](QWidget *widget, bool shown) {
        if (widget->isHidden() == shown)
            widget->setVisible(shown);
    };
    // Goes by the cards made, not by the kinds asked for: if no visible kind yields a card, the
    // open space shows.
    showIf(m_grid, !m_cards.isEmpty());
    showIf(m_openSpace, m_cards.isEmpty());
}

} // namespace plenk
