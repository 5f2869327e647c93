/*
 * Builds a compact panel over the shared PlenkStore with controls for the Space, focus, coffee,
 * sound and system check-in. The build methods create the sections once and connect them; the show
 * methods copy the current state into the widgets, first during construction and later when
 * signals arrive. Clicks travel the other way, into the store and its sessions, or through the
 * Actions callbacks to the main window. Showing or hiding the panel also tells the store, which
 * then updates its health refresh and focus display.
 */
#include "app/views/MenuCompanionView.h"

#include "app/PlenkStore.h"
#include "focus/FocusSession.h"
#include "settings/WelcomeState.h"
#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"
#include "sound/views/OverallVolumeSlider.h"
#include "sound/views/SoundViewTexts.h"
#include "space/SpacePreset.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Environment.h"
#include "ui/views/KitLayout.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/PaletteFade.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/health/SystemHealthService.h"
#include "utilities/KeepAwakeProvider.h"
#include "utilities/KeepAwakeSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace plenk {

namespace {

using ui::row;

// Installs the layout on `owner`, which must not have one yet, because Qt does not replace an
// existing layout. The margins are cleared since the style's defaults would otherwise add to the
// given spacing.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A fixed font in a palette colour, following the palette.
QLabel *fixedLabel(const QString &text, const QFont &font, PaletteRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Keeps Qt from guessing the format, so text that resembles markup is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    ui::bindTextColor(label, role);
    return label;
}

// Child widgets drawn on a button let the clicks through to it.
void passClicks(QWidget *content)
{
    // Reaches the children that exist at this moment, at whatever depth, so call it after the
    // content is complete. The widget passed in becomes transparent as well; a button that should
    // still be clicked must switch the attribute off again afterwards.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *child : content->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A button that holds a laid-out label of its own: its size follows the content, which a
// button's own size hint knows nothing about.
void fitToContent(QAbstractButton *button, QLayout *layout)
{
    // The width may grow with the panel, but the height is pinned to the content. That is why this
    // has to run again whenever a text inside the button changes.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Drops the cached sizes first; otherwise the measurements below could still belong to the
    // previous text.
    layout->invalidate();
    button->setMinimumWidth(layout->minimumSize().width());
    button->setFixedHeight(layout->sizeHint().height());
}

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // A flat button draws no frame at rest, so the pointing hand is what marks it as clickable.
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MenuCompanionView::MenuCompanionView(
    PlenkStore &store, AccessibilitySettings *accessibility, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(std::move(actions))
    , m_environment(new ui::Environment(this))
{
    setObjectName(QStringLiteral("companion"));
    setAccessibleName(QStringLiteral("Plenk companion"));
    // Only the width is set. The height stays with the layout, since sections appear and disappear
    // with the state.
    setFixedWidth(panelWidth);
    // The palette is set directly here, so the showSpace() call at the end of the constructor
    // finds it already in place and returns without a fade.
    m_environment->setPalette(PlenkPalette::forSpace(store.selectedSpace()));
    m_environment->followReading(store.reading());
    if (accessibility)
        m_environment->followAccessibility(*accessibility);
    m_environment->attachTo(this);
    m_fade = new PaletteFade(*m_environment, this);
    ui::bindNativePalette(this);
    ui::bindFont(this, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(this, PaletteRole::ink);
    // The background is painted by paintEvent() from the palette, so a palette change has to
    // request a repaint. The overload is named because QWidget::update has several.
    connect(m_environment, &ui::Environment::paletteChanged, this, qOverload<>(&QWidget::update));

    auto *stack = column(this, panelSpacing);
    stack->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);

    // Header
    auto *header = new QWidget(this);
    auto *headerRow = row(8, header);
    auto *wordmark = fixedLabel(QStringLiteral("plenk."),
        PlenkTheme::makeFont(28, QFont::Medium, PlenkTheme::Design::rounded), PaletteRole::ink, header);
    wordmark->setObjectName(QStringLiteral("companion.wordmark"));
    headerRow->addWidget(wordmark, 0, Qt::AlignBaseline);
    headerRow->addStretch(1);
    QFont micro = PlenkTheme::microLabel();
    micro.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    headerRow->addWidget(
        fixedLabel(QStringLiteral("A LITTLE CLOSER"), micro, PaletteRole::mutedInk, header), 0, Qt::AlignBaseline);
    stack->addWidget(header);

    // The welcome sentence, or the tools
    m_welcome = new ThemedLabel(QStringLiteral("Welcome in. Choose your Space and make yourself at home."),
        PlenkTheme::FunctionalText::body, PaletteRole::mutedInk, this);
    m_welcome->setObjectName(QStringLiteral("companion.welcome"));
    m_welcome->setWrapping();
    stack->addWidget(m_welcome);

    // The sections share one container, so showWelcome() can swap them for the welcome sentence in
    // a single step.
    m_tools = new QWidget(this);
    auto *tools = column(m_tools, panelSpacing);
    tools->addWidget(buildSpaceRow());
    tools->addWidget(divider());
    tools->addWidget(buildFocusCard());
    tools->addWidget(divider());
    tools->addWidget(buildCoffeeCard());
    tools->addWidget(divider());
    tools->addWidget(buildSoundControls());
    tools->addWidget(buildCheckIn());
    stack->addWidget(m_tools);

    // Footer
    auto *footer = new QWidget(this);
    auto *footerRow = row(8, footer);
    m_open = new RetroButton(QStringLiteral("Open Plenk"), false, footer);
    m_open->setObjectName(QStringLiteral("companion.openWindow"));
    // No module is named, unlike the section buttons, which pass the one they belong to.
    connect(m_open, &QAbstractButton::clicked, this, [this] { openInMainWindow(std::nullopt); });
    footerRow->addWidget(m_open);
    footerRow->addStretch(1);
    auto *quitButton = new RetroButton(QStringLiteral("Quit"), false, footer);
    quitButton->setObjectName(QStringLiteral("companion.quit"));
    connect(quitButton, &QAbstractButton::clicked, this, &MenuCompanionView::quit);
    footerRow->addWidget(quitButton);
    stack->addWidget(footer);

    // showWelcome() also depends on whether the welcome has been completed, which has no
    // connection of its own here. The change of isShowingWelcome, as when the sheet closes, makes
    // the panel read it again.
    connect(&store, &PlenkStore::welcomeIsEnabledChanged, this, &MenuCompanionView::showWelcome);
    connect(&store, &PlenkStore::isShowingWelcomeChanged, this, &MenuCompanionView::showWelcome);
    connect(&store, &PlenkStore::selectedSpaceChanged, this, &MenuCompanionView::showSpace);
    // These run last because they touch widgets from several sections: the tools container, the
    // open button, the Space box and its symbol.
    showWelcome();
    showSpace();
}

MenuCompanionView::~MenuCompanionView() = default;

QWidget *MenuCompanionView::divider()
{
    auto *line = new QWidget(m_tools);
    line->setFixedHeight(1);
    // A plain QWidget paints no background by itself; this makes it fill its one pixel of height
    // with the Window colour set below.
    line->setAutoFillBackground(true);
    ui::Environment::follow(line, [line](ui::Environment &environment) {
        // Starts from the line's present palette, so that only the Window role is changed.
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, environment.palette().line);
        line->setPalette(palette);
    });
    ui::markDecorative(line);
    return line;
}

QWidget *MenuCompanionView::buildSpaceRow()
{
    auto *box = new QWidget(m_tools);
    auto *layout = row(8, box);
    // Created with the current Space's symbol; showSpace() replaces it later. The width of 24
    // leaves room around a symbol of size 20, so the box beside it stays put when the symbol
    // changes.
    m_spaceSymbol = new SymbolView(symbolName(m_store.selectedSpace()), PaletteRole::green, 20, box);
    m_spaceSymbol->setFixedWidth(24);
    layout->addWidget(m_spaceSymbol);
    m_space = new QComboBox(box);
    m_space->setObjectName(QStringLiteral("companion.space"));
    m_space->setAccessibleName(QStringLiteral("Current Space"));
    // Rows follow the order of allSpacePresets, and both the handler below and showSpace() rely on
    // row and array index being equal. The rows are added before the signal is connected: the
    // first one moves the current index from -1 to 0, which would otherwise select the first Space
    // in the store.
    for (const SpacePreset space : allSpacePresets)
        m_space->addItem(title(space));
    // Follows index changes, so that the keyboard and assistive tools choose alike.
    connect(m_space, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected; the store is then left alone.
        if (index >= 0 && index < qsizetype(allSpacePresets.size()))
            m_store.selectSpace(allSpacePresets.at(size_t(index)));
        // Reads the store back, so the box ends on the Space the store really holds. It does not
        // loop, because showSpace() blocks the box's signals while it sets the index.
        showSpace();
    });
    layout->addWidget(m_space, 1);
    return box;
}

QWidget *MenuCompanionView::buildFocusCard()
{
    auto *card = new QWidget(m_tools);
    auto *layout = column(card, 12);

    auto *clockRow = new QWidget(card);
    auto *clockLayout = row(12, clockRow);
    m_focusClock = fixedLabel(QString(), PlenkTheme::compactClock(), PaletteRole::ink, clockRow);
    m_focusClock->setObjectName(QStringLiteral("companion.focus.clock"));
    m_focusClock->setAccessibleName(QStringLiteral("Focus time remaining"));
    clockLayout->addWidget(m_focusClock, 0, Qt::AlignBaseline);
    clockLayout->addStretch(1);
    m_focusStatus = new ThemedLabel(QString(), PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk, clockRow);
    m_focusStatus->setObjectName(QStringLiteral("companion.focus.status"));
    m_focusStatus->setAccessibleName(QStringLiteral("Focus status"));
    clockLayout->addWidget(m_focusStatus, 0, Qt::AlignBaseline);
    layout->addWidget(clockRow);

    // The two buttons share a parent, so showFocus() can disable them together while the app
    // prepares to quit.
    m_focusButtons = new QWidget(card);
    auto *buttons = row(8, m_focusButtons);
    // Created without a title or object name; showFocus() assigns both from the session's state,
    // and mainFocusAction() decides at click time what the button does.
    m_focusMain = new RetroButton(QString(), true, m_focusButtons);
    connect(m_focusMain, &QAbstractButton::clicked, this, &MenuCompanionView::mainFocusAction);
    buttons->addWidget(m_focusMain);
    m_focusReset = new RetroButton(QStringLiteral("Reset"), false, m_focusButtons);
    m_focusReset->setObjectName(QStringLiteral("companion.focus.reset"));
    connect(m_focusReset, &QAbstractButton::clicked, this, [this] { m_store.focus().reset(); });
    buttons->addWidget(m_focusReset);
    buttons->addStretch(1);
    layout->addWidget(m_focusButtons);

    m_acknowledge = new RetroButton(QStringLiteral("Acknowledge completion"), false, card);
    m_acknowledge->setObjectName(QStringLiteral("companion.focus.acknowledge"));
    connect(m_acknowledge, &QAbstractButton::clicked, this, [this] { m_store.focus().acknowledgeCompletion(); });
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the panel.
    layout->addWidget(m_acknowledge, 0, Qt::AlignLeft);

    m_focusError = plainButton(QStringLiteral("Review Focus saving issue"), card);
    m_focusError->setObjectName(QStringLiteral("companion.focus.error"));
    connect(m_focusError, &QAbstractButton::clicked, this, [this] { openInMainWindow(PlenkModule::focus); });
    layout->addWidget(m_focusError, 0, Qt::AlignLeft);

    FocusSession &focus = m_store.focus();
    // These are the changes after which showFocus() has to read the session again. A further
    // property read there needs its signal added here, or the card goes stale. The list also
    // requires signals of one identical type, because the element type is deduced from all of
    // them.
    for (const auto signal : {&FocusSession::phaseChanged, &FocusSession::remainingChanged,
             &FocusSession::pendingRecoveryChanged, &FocusSession::blockedRecoveryChanged,
             &FocusSession::hasUnacknowledgedCompletionChanged, &FocusSession::recoveryErrorChanged,
             &FocusSession::isPreparingToQuitChanged, &FocusSession::durationChanged})
        connect(&focus, signal, this, &MenuCompanionView::showFocus);
    // Signals report later changes only, so the card is filled once by hand, after the widgets
    // that showFocus() writes to exist.
    showFocus();
    return card;
}

QWidget *MenuCompanionView::buildCoffeeCard()
{
    auto *card = new QWidget(m_tools);
    card->setObjectName(QStringLiteral("companion.coffee"));
    auto *layout = column(card, 8);

    auto *top = new QWidget(card);
    auto *topRow = row(8, top);
    // The button has no text of its own, because the labels laid out on it draw the caption. The
    // accessible name below stands in for that text with assistive tools.
    m_coffeeOpen = plainButton(QString(), top);
    m_coffeeOpen->setObjectName(QStringLiteral("companion.coffee.open"));
    m_coffeeOpen->setAccessibleName(QStringLiteral("Open Coffee mug"));
    auto *label = row(8, m_coffeeOpen);
    label->addWidget(new SymbolView(QStringLiteral("cup.and.saucer"), PaletteRole::green, 20, m_coffeeOpen));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new ThemedLabel(
        QStringLiteral("Coffee mug"), PlenkTheme::FunctionalText::callout, PaletteRole::ink, m_coffeeOpen));
    m_coffeeSubtitle
        = new ThemedLabel(QString(), PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk, m_coffeeOpen);
    texts->addWidget(m_coffeeSubtitle);
    label->addLayout(texts);
    label->addStretch(1);
    passClicks(m_coffeeOpen);
    // passClicks() has made the button itself transparent too. Switching that off here lets it
    // take clicks again, while the labels on it go on letting them through.
    m_coffeeOpen->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    connect(m_coffeeOpen, &QAbstractButton::clicked, this, [this] { openInMainWindow(PlenkModule::coffee); });
    topRow->addWidget(m_coffeeOpen, 1);

    // Clock and stop button share this container, so that showCoffee() can hide both when no
    // session is running.
    m_coffeeRunning = new QWidget(top);
    auto *running = column(m_coffeeRunning, 4);
    m_coffeeClock = new ThemedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::ink, m_coffeeRunning);
    m_coffeeClock->setObjectName(QStringLiteral("companion.coffee.clock"));
    m_coffeeClock->setAccessibleName(QStringLiteral("Coffee time remaining"));
    // Digits of equal width keep the countdown from shifting sideways as it changes, for example
    // from 11:11 to 11:10.
    m_coffeeClock->setMonospacedDigits(true);
    running->addWidget(m_coffeeClock, 0, Qt::AlignRight);
    m_coffeeStop = plainButton(QStringLiteral("Stop"), m_coffeeRunning);
    m_coffeeStop->setObjectName(QStringLiteral("companion.coffee.stop"));
    m_coffeeStop->setAccessibleName(QStringLiteral("Stop keeping this computer awake"));
    connect(m_coffeeStop, &QAbstractButton::clicked, this, &MenuCompanionView::stopCoffee);
    running->addWidget(m_coffeeStop, 0, Qt::AlignRight);
    topRow->addWidget(m_coffeeRunning);
    layout->addWidget(top);

    m_coffeeError = new ThemedLabel(QString(), PlenkTheme::FunctionalText::caption, PaletteRole::mutedInk, card);
    m_coffeeError->setObjectName(QStringLiteral("companion.coffee.error"));
    m_coffeeError->setWrapping();
    layout->addWidget(m_coffeeError);

    KeepAwakeSession &coffee = m_store.coffee();
    for (const auto signal :
        {&KeepAwakeSession::phaseChanged, &KeepAwakeSession::errorChanged, &KeepAwakeSession::remainingIntervalChanged})
        connect(&coffee, signal, this, &MenuCompanionView::showCoffee);
    // Comes after the error label and the button's layout have been created, since showCoffee()
    // writes to the one and measures the other.
    showCoffee();
    return card;
}

QWidget *MenuCompanionView::buildSoundControls()
{
    // The toggle callbacks below capture this service rather than the view, so it has to outlive
    // the widgets built here.
    SoundService &sound = m_store.sound();
    auto *box = new QWidget(m_tools);
    ui::bindFont(box, PlenkTheme::FunctionalText::callout);
    auto *layout = column(box, 8);

    auto *status = new QWidget(box);
    status->setObjectName(QStringLiteral("companion.soundStatus"));
    auto *statusRow = row(6, status);
    m_soundSymbol = new SymbolView(QString(), PaletteRole::mutedInk, 16, status);
    statusRow->addWidget(m_soundSymbol);
    m_soundStatus = new QLabel(status);
    m_soundStatus->setTextFormat(Qt::PlainText);
    ui::bindTextColor(m_soundStatus, PaletteRole::mutedInk);
    statusRow->addWidget(m_soundStatus, 1);
    layout->addWidget(status);

    auto *volumeRow = new QWidget(box);
    auto *volumeLayout = row(8, volumeRow);
    auto *volumeTitle = new QLabel(QStringLiteral("Overall volume"), volumeRow);
    ui::markDecorative(volumeTitle); // the slider speaks its own name
    volumeLayout->addWidget(volumeTitle);
    volumeLayout->addStretch(1);
    auto *percent = new ThemedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::mutedInk, volumeRow);
    percent->setMonospacedDigits(true);
    m_percent = percent;
    m_percent->setObjectName(QStringLiteral("companion.volume.value"));
    ui::markDecorative(m_percent); // the slider already speaks the level
    volumeLayout->addWidget(m_percent);
    layout->addWidget(volumeRow);

    auto *sliderRow = new QWidget(box);
    auto *sliderLayout = row(6, sliderRow);
    sliderLayout->addWidget(new SymbolView(QStringLiteral("speaker"), PaletteRole::mutedInk, 14, sliderRow));
    // The slider works on the service directly. showSound() therefore sets the percentage text
    // beside it and leaves the slider alone.
    m_volume = new OverallVolumeSlider(sound, sliderRow);
    m_volume->setObjectName(QStringLiteral("companion.volume"));
    m_volume->setAccessibleName(QStringLiteral("Overall volume"));
    sliderLayout->addWidget(m_volume, 1);
    sliderLayout->addWidget(new SymbolView(QStringLiteral("speaker.wave.2"), PaletteRole::mutedInk, 14, sliderRow));
    layout->addWidget(sliderRow);

    m_mute = new QCheckBox(QStringLiteral("Mute all sounds"), box);
    m_mute->setObjectName(QStringLiteral("companion.mute"));
    // The binding gets the change signal, a reader and a writer, so the box needs no code in
    // showSound(). The ambience toggle below works the same way.
    ui::bindToggle(
        m_mute, &sound, &SoundService::isMutedChanged, [&sound] { return sound.isMuted(); },
        [&sound](bool on) { sound.setMuted(on); });
    layout->addWidget(m_mute, 0, Qt::AlignLeft);
    m_ambient = new QCheckBox(QStringLiteral("Play Space ambience"), box);
    m_ambient->setObjectName(QStringLiteral("companion.ambientEnabled"));
    ui::bindToggle(
        m_ambient, &sound, &SoundService::isAmbientEnabledChanged, [&sound] { return sound.isAmbientEnabled(); },
        [&sound](bool on) { sound.setAmbientEnabled(on); });
    layout->addWidget(m_ambient, 0, Qt::AlignLeft);

    // showSound() serves just the status row and the percentage, so these two signals are enough
    // for it.
    connect(&sound, &SoundService::ambientStatusChanged, this, &MenuCompanionView::showSound);
    connect(&sound, &SoundService::volumeChanged, this, &MenuCompanionView::showSound);
    showSound();
    return box;
}

QWidget *MenuCompanionView::buildCheckIn()
{
    m_system = new RetroButton(QString(), false, m_tools);
    m_system->setObjectName(QStringLiteral("companion.system"));
    m_system->setAccessibleDescription(QStringLiteral("Open System for more details."));
    auto *label = row(8, m_system);
    // The margins belong to the layout, so fitToContent() counts them: 12 + 12 is added to the
    // minimum width and 10 + 10 to the height.
    label->setContentsMargins(12, 10, 12, 10);
    label->addWidget(
        new SymbolView(QStringLiteral("desktopcomputer"), PaletteRole::green, 20, m_system), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QFont micro = PlenkTheme::microLabel();
    micro.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    texts->addWidget(fixedLabel(QStringLiteral("YOUR COMPUTER"), micro, PaletteRole::mutedInk, m_system));
    m_systemTitle = new ThemedLabel(QString(), PlenkTheme::FunctionalText::callout, PaletteRole::ink, m_system);
    m_systemTitle->setWrapping();
    texts->addWidget(m_systemTitle);
    label->addLayout(texts, 1);
    label->addWidget(new SymbolView(QStringLiteral("arrow.up.right"), PaletteRole::ink, 14, m_system), 0, Qt::AlignTop);
    passClicks(m_system);
    // Undoes what passClicks() did to the button itself, as for the coffee button; the labels stay
    // transparent to clicks.
    m_system->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    connect(m_system, &QAbstractButton::clicked, this, [this] { openInMainWindow(PlenkModule::system); });
    connect(&m_store.healthService(), &SystemHealthService::snapshotChanged, this, &MenuCompanionView::showHealth);
    // Needs the finished layout, because setting the title also measures the button's content.
    showHealth();
    return m_system;
}

void MenuCompanionView::showWelcome()
{
    // The sentence shows when the welcome is enabled and not yet completed. In the other three
    // combinations the tools show instead, so exactly one of the two is on view.
    const bool welcomeDue = m_store.welcomeIsEnabled() && !m_store.welcome().hasCompleted();
    m_welcome->setVisible(welcomeDue);
    m_tools->setVisible(!welcomeDue);
    // While the tools are hidden, opening the main window is the step to take, so its button gets
    // the primary look.
    m_open->setPrimary(welcomeDue);
}

void MenuCompanionView::showSpace()
{
    const SpacePreset space = m_store.selectedSpace();
    {
        // Without the blocker, setting the index would call the box's handler, which writes the
        // Space back to the store and calls this method again.
        const QSignalBlocker blocker(m_space);
        // The position in the array is the row in the box: the third preset gives begin() + 2, so
        // index 2. The Space must be in allSpacePresets for the box to show it.
        m_space->setCurrentIndex(int(std::ranges::find(allSpacePresets, space) - allSpacePresets.begin()));
    }
    m_spaceSymbol->setSymbol(symbolName(space));
    const PlenkPalette target = PlenkPalette::forSpace(space);
    // Nothing to fade when the colours already match, as during construction or after a choice
    // that led back to the same Space.
    if (target == m_environment->palette())
        return;
    // The change is animated when the panel is on screen and motion is not reduced; otherwise the
    // fade is asked to go without animation.
    m_fade->fadeTo(target, isVisible() && !m_environment->reduceMotion());
}

void MenuCompanionView::showFocus()
{
    const FocusSession &focus = m_store.focus();
    m_focusClock->setText(focus.clockText());
    // The accessible name stays "Focus time remaining", so the changing time has to go into the
    // description.
    m_focusClock->setAccessibleDescription(focus.clockText());
    m_focusStatus->setText(focus.statusTitle());
    m_focusStatus->setAccessibleDescription(focus.statusTitle());

    // A saved session waiting for a decision takes precedence over the phase, here for the title
    // and in mainFocusAction() for the click. The two must test in the same order, or the button
    // would do something other than it says.
    const bool decision = focus.needsRecoveryDecision();
    QString title;
    // This name serves idle, paused and completed, where a click starts the session. Running and
    // the recovery decision replace it below.
    QString name = QStringLiteral("companion.focus.start");
    if (decision) {
        title = QStringLiteral("Review saved session");
        name = QStringLiteral("companion.focus.review");
    } else {
        // There is no default branch, so a phase added later needs its own case here; without one
        // the button would have an empty title.
        switch (focus.phase()) {
        case FocusSession::Phase::running:
            title = QStringLiteral("Pause focus");
            name = QStringLiteral("companion.focus.pause");
            break;
        case FocusSession::Phase::idle:
            title = QStringLiteral("Start focus");
            break;
        case FocusSession::Phase::paused:
            title = QStringLiteral("Resume focus");
            break;
        case FocusSession::Phase::completed:
            title = QStringLiteral("Start again");
            break;
        }
    }
    m_focusMain->setText(title);
    // The object name follows the action, so the same button is found as "companion.focus.start"
    // before a session and as "companion.focus.pause" during it. Code that looks it up by name has
    // to do so after the state has changed.
    m_focusMain->setObjectName(name);
    // Reset is hidden while a saved session awaits a decision, and merely disabled when idle, so
    // the row keeps its shape in normal use.
    m_focusReset->setVisible(!decision);
    m_focusReset->setEnabled(focus.phase() != FocusSession::Phase::idle);
    // Disabling the container overrides the buttons in it. Once it is enabled again, Reset returns
    // to the state set for it above.
    m_focusButtons->setEnabled(!focus.isPreparingToQuit());
    m_acknowledge->setVisible(focus.hasUnacknowledgedCompletion());
    m_acknowledge->setEnabled(!focus.isPreparingToQuit());
    // During a recovery decision the main button already leads to the Focus module, so this second
    // way there is left out.
    m_focusError->setVisible(focus.recoveryError().has_value() && !decision);
}

void MenuCompanionView::showCoffee()
{
    const KeepAwakeSession &coffee = m_store.coffee();
    const bool running = coffee.phase() == KeepAwakePhase::running;
    m_coffeeSubtitle->setText(
        running ? QStringLiteral("Keeping your computer awake") : QStringLiteral("A little time, wide awake"));
    m_coffeeRunning->setVisible(running);
    // The time is cleared when nothing runs, so that neither the hidden label nor its description,
    // copied from it next, keeps an old value.
    m_coffeeClock->setText(running ? coffee.remainingText() : QString());
    m_coffeeClock->setAccessibleDescription(m_coffeeClock->text());
    m_coffeeError->setText(coffee.error().value_or(QString()));
    m_coffeeError->setAccessibleName(m_coffeeError->text());
    m_coffeeError->setVisible(coffee.error().has_value());
    // Last, because the subtitle set above differs in length between running and not running, and
    // the button has to be measured with the new one.
    fitToContent(m_coffeeOpen, m_coffeeOpen->layout());
}

void MenuCompanionView::showSound()
{
    const SoundService &sound = m_store.sound();
    // Read once, so that title, symbol and tooltip belong to the same status.
    const AmbientStatus status = sound.ambientStatus();
    m_soundStatus->setText(title(status));
    m_soundSymbol->setSymbol(ambientStatusSymbol(status));
    // Set on the row rather than the label; Qt hands a tooltip request up to the parent when a
    // child has none, so it also appears over the symbol.
    m_soundStatus->parentWidget()->setToolTip(explanation(status));
    m_percent->setText(wholePercentText(sound.volume()));
}

void MenuCompanionView::showHealth()
{
    const QString title = m_store.healthService().snapshot().title;
    m_systemTitle->setText(title);
    m_system->setAccessibleName(QStringLiteral("Your computer: ") + title);
    // A new title can change the space the content needs, and the button does not follow its inner
    // layout by itself.
    fitToContent(m_system, m_system->layout());
}

void MenuCompanionView::mainFocusAction()
{
    FocusSession &focus = m_store.focus();
    // The decision comes first, as in showFocus(). After that a running session is paused, and the
    // remaining phases go to start(): a paused session under "Resume focus", a completed one under
    // "Start again".
    if (focus.needsRecoveryDecision())
        openInMainWindow(PlenkModule::focus);
    else if (focus.phase() == FocusSession::Phase::running)
        focus.pause();
    else
        focus.start();
}

void MenuCompanionView::openInMainWindow(std::optional<PlenkModule> module)
{
    // The module is chosen before the window is presented, so the window comes up with the request
    // already made. The panel is dismissed last. Either callback may be empty, and the other steps
    // still run.
    m_store.openModule(module);
    if (m_actions.presentMainWindow)
        m_actions.presentMainWindow();
    if (m_actions.dismiss)
        m_actions.dismiss();
}

void MenuCompanionView::quit()
{
    // A refused confirmation leaves everything, the companion included, as it was.
    if (m_actions.quit)
        m_actions.quit();
}

void MenuCompanionView::stopCoffee()
{
    KeepAwakeSession &coffee = m_store.coffee();
    // A session may have ended by itself before the click is handled; the check keeps it from
    // being finished a second time as stopped.
    if (coffee.phase() == KeepAwakePhase::running)
        coffee.finish(KeepAwakePhase::stopped, KeepAwakeSound::stop);
}

void MenuCompanionView::paintEvent(QPaintEvent *)
{
    // Fills the whole panel from the top left to the bottom right corner. The gradient is made
    // anew from the present size, so it still spans both corners after sections have appeared or
    // gone.
    QPainter painter(this);
    const PlenkPalette &palette = m_environment->palette();
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, palette.paper);
    gradient.setColorAt(1, palette.panel);
    painter.fillRect(rect(), gradient);
}

void MenuCompanionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a window is restored. They
    // are not the app opening the panel, so the store is not told about them.
    if (event->spontaneous())
        return;
    FocusSession &focus = m_store.focus();
    // Both sessions are brought up to the present time before the store learns that the panel is
    // visible, so the clocks need not wait for the next regular tick.
    focus.tick(focus.sampleClock());
    m_store.coffee().tick();
    // The flag goes first, so that the two updates after it run with the new visibility.
    m_store.setCompanionIsVisible(true);
    m_store.updateHealthRefresh();
    m_store.updateFocusDisplay();
}

void MenuCompanionView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Matches the test in showEvent(), so the visibility flag is set and cleared by the same kind
    // of event and cannot drift apart from the app's own showing and hiding.
    if (event->spontaneous())
        return;
    // The same order as when showing: first the flag, then the updates that run with the panel
    // counted as hidden.
    m_store.setCompanionIsVisible(false);
    m_store.updateHealthRefresh();
    m_store.updateFocusDisplay();
}

} // namespace plenk
