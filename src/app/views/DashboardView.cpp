/*
 * Assembles the dashboard's widgets once and then keeps them in step with the store. Clicks on the
 * toggle or scrim and the Escape key change DashboardNavigation, and its signals lead back to
 * applyLayout(), which works out afresh what is visible. A changed selection takes the other path:
 * the drawer closes, showScreen() swaps the module screen and updateFilesSummary() adds or removes
 * the folder strip. Layout facts flow outwards through the window's environment and the one
 * derived for the module column. The builders have to run before the signals are connected and the
 * first screen is shown, because the handlers use their widgets unchecked.
 */
#include "app/views/DashboardView.h"

#include "ui/views/HairlineRule.h"

#include "app/DashboardNavigation.h"
#include "app/PlenkStore.h"
#include "app/ShellRules.h"
#include "app/views/FocusStatusPill.h"
#include "app/DeferredServices.h"
#include "app/views/ShellGuards.h"
#include "app/views/ShellStatusBar.h"
#include "app/views/SidebarView.h"
#include "files/views/FilesAccessSummary.h"
#include "ui/Environment.h"
#include "ui/PlenkTheme.h"
#include "ui/views/Accessibility.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace plenk {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The top bar's backing: a panel-to-casing gradient with a faint hairline along the bottom.
class TopBar final : public QWidget {
public:
    explicit TopBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("shell.topBar"));
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_palette.panel);
        gradient.setColorAt(1, m_palette.casing);
        painter.fillRect(rect(), gradient);
        // The last pixel row, painted after the gradient so that it lies on top of it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(m_palette.line, 0.5));
    }

private:
    PlenkPalette m_palette;
};

// Dims the module area under the open drawer and catches every click on it, so nothing below
// is reached. The drawer's shadow is drawn here too, along the drawer's trailing edge.
class Scrim final : public QWidget {
public:
    Scrim(std::function<void()> clicked, QWidget *parent)
        : QWidget(parent)
        , m_clicked(std::move(clicked))
    {
        setObjectName(QStringLiteral("shell.scrim"));
        ui::markDecorative(this);
        setAttribute(Qt::WA_TransparentForMouseEvents, false); // decorative, yet it must take clicks
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_ink = environment.palette().ink;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(m_ink, 0.16));
        // Shadow of radius 12, offset 4 to the trailing side of the drawer.
        QLinearGradient shadow(SidebarView::width, 0, SidebarView::width + 16, 0);
        shadow.setColorAt(0, withAlpha(m_ink, 0.16));
        shadow.setColorAt(1, withAlpha(m_ink, 0.0));
        // Only this 16 pixel strip is filled. A linear gradient extends its end colours past its
        // stops, so filling the whole area would darken everything on the drawer's side a second
        // time.
        painter.fillRect(QRect(SidebarView::width, 0, 16, height()), shadow);
    }
    // Accepting the press makes the scrim the receiver of the matching release, where the click is
    // decided.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // A release outside the scrim cancels the click, as on an ordinary button.
        if (rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    std::function<void()> m_clicked;
    QColor m_ink;
};

} // namespace

// MARK: - Dashboard

DashboardView::DashboardView(
    PlenkStore &store, ui::Environment &environment, ModuleScreenFactory screens, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_environment(environment)
    , m_columnEnvironment(environment.derive(this))
    , m_screens(screens ? std::move(screens) : ModuleContainer::factory(store))
{
    setObjectName(QStringLiteral("shell.dashboard"));
    setMinimumSize(660, 640);
    setFocusPolicy(Qt::NoFocus);

    // The rail's sidebar gets these two callbacks and the drawer's sidebar gets an equal pair in
    // buildModuleArea(). Both therefore draw on the same pending focus request, and whichever asks
    // first while navigation is visible receives it.
    auto consume = [this] { return consumeSidebarFocusRequest(); };
    auto chosen = [this](PlenkModule module) { didChooseModule(module); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_rail = new QWidget(this);
    m_rail->setObjectName(QStringLiteral("shell.rail"));
    auto *railLayout = new QHBoxLayout(m_rail);
    railLayout->setContentsMargins(0, 0, 0, 0);
    railLayout->setSpacing(0);
    m_railSidebar = new SidebarView(store, consume, chosen, m_rail);
    railLayout->addWidget(m_railSidebar);
    railLayout->addWidget(new ui::HairlineRule(Qt::Vertical, m_rail));
    row->addWidget(m_rail);

    m_contentColumn = new BackdropHost(this);
    m_contentColumn->installEventFilter(this);
    auto *column = new QVBoxLayout(m_contentColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // buildTopBar() sets m_toggle and m_title; buildModuleArea() sets m_scroll, m_screenHolder,
    // m_statusBar and the drawer. The handlers connected below and the first showScreen()
    // dereference these, so both calls must stay ahead of them.
    column->addWidget(buildTopBar(m_contentColumn));
    column->addWidget(buildModuleArea(m_contentColumn), 1);
    row->addWidget(m_contentColumn, 1);

    DashboardNavigation &navigation = m_store.navigation();
    // Both signals lead to the same full recalculation, so it doesn't matter which of them arrives
    // first.
    connect(&navigation, &DashboardNavigation::isRailVisibleChanged, this, &DashboardView::applyLayout);
    connect(&navigation, &DashboardNavigation::isDrawerOpenChanged, this, &DashboardView::applyLayout);
    connect(&navigation, &DashboardNavigation::isCompactChanged, this, &DashboardView::showToggleState);
    connect(&navigation, &DashboardNavigation::toggleFocusRequestChanged, this,
        [this] { m_toggle->setFocus(Qt::OtherFocusReason); });
    // Here the toggle merely gives up the focus. A sidebar collects the request itself through
    // consumeSidebarFocusRequest().
    connect(&navigation, &DashboardNavigation::sidebarFocusRequestChanged, this, [this] {
        if (m_toggle->hasFocus())
            m_toggle->clearFocus();
    });
    connect(&m_store, &PlenkStore::selectionChanged, this, [this] {
        m_store.navigation().closeDrawer();
        m_title->setText(title(m_store.selection()));
        showScreen(!m_environment.reduceMotion());
        updateFilesSummary(!m_environment.reduceMotion());
    });

    // The connections above report later changes only, so the initial state is applied by hand,
    // without fades.
    m_title->setText(title(m_store.selection()));
    showScreen(false);
    updateFilesSummary(false);
    applyLayout();
}

QWidget *DashboardView::buildTopBar(QWidget *parent)
{
    m_topBar = new TopBar(parent);
    auto *layout = new QHBoxLayout(m_topBar);
    layout->setContentsMargins(28, 8, 28, 8);
    layout->setSpacing(12);

    m_toggle = new RetroButton(QStringLiteral("Sidebar"), false, m_topBar);
    m_toggle->setObjectName(QStringLiteral("shell.sidebar.toggle"));
    m_toggle->setSymbol(QStringLiteral("sidebar.left"));
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    connect(
        m_toggle, &QAbstractButton::clicked, this, [this] { runNavigationAction(&DashboardView::toggleNavigation); });

    m_wordmark = new QLabel(QStringLiteral("plenk."), m_topBar);
    m_wordmark->setObjectName(QStringLiteral("shell.wordmark"));
    m_wordmark->setFont(PlenkTheme::makeFont(23, QFont::Black, PlenkTheme::Design::rounded));
    ui::bindTextColor(m_wordmark, PaletteRole::ink);
    ui::markDecorative(m_wordmark);

    m_title = new QLabel(m_topBar);
    m_title->setObjectName(QStringLiteral("shell.moduleTitle"));
    m_title->setTextFormat(Qt::PlainText);
    ui::bindFont(m_title, PlenkTheme::FunctionalText::navigation);
    ui::bindTextColor(m_title, PaletteRole::mutedInk);

    layout->addWidget(m_toggle);
    layout->addWidget(m_wordmark);
    layout->addStretch(1);
    layout->addWidget(m_title);
    return m_topBar;
}

QWidget *DashboardView::buildModuleArea(QWidget *parent)
{
    m_moduleArea = new QWidget(parent);
    m_moduleArea->setObjectName(QStringLiteral("shell.moduleArea"));
    // The scrim and the drawer are in no layout, so eventFilter() has to resize them along with
    // this area.
    m_moduleArea->installEventFilter(this);
    auto *areaLayout = new QVBoxLayout(m_moduleArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);

    m_moduleColumn = new QWidget(m_moduleArea);
    m_moduleColumn->setObjectName(QStringLiteral("shell.moduleColumn"));
    // The column carries the derived environment, through which applyLayout() reports that the
    // drawer covers it and publishViewport() reports where the scroll area lies.
    m_columnEnvironment->attachTo(m_moduleColumn);
    auto *columnLayout = new QVBoxLayout(m_moduleColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    m_scroll = new QScrollArea(m_moduleColumn);
    m_scroll->setObjectName(QStringLiteral("shell.moduleScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->installEventFilter(this);
    // A Tab stop of its own (the page scrolls by keyboard from here), so it has a name.
    m_scroll->setAccessibleName(QStringLiteral("Page"));

    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("shell.moduleContent"));
    content->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    m_screenHolder = new QWidget(content);
    m_screenHolder->setMaximumWidth(moduleMaximumWidth);
    auto *holderLayout = new QVBoxLayout(m_screenHolder);
    holderLayout->setContentsMargins(modulePadding, modulePadding, modulePadding, modulePadding);
    holderLayout->setSpacing(0);
    // The holder has the only stretch factor, so it takes the full width up to its maximum and the
    // two spacers share the rest. In a content width of 1400 the holder gets 1080 and each side
    // 160; inside its padding of 28 the screen is then 1024 wide.
    centring->addStretch(0);
    centring->addWidget(m_screenHolder, 1);
    centring->addStretch(0);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on; the backdrop shows through
    columnLayout->addWidget(m_scroll, 1);

    m_statusBar = new ShellStatusBar(new FocusStatusPill(m_store.focus()), m_moduleColumn);
    columnLayout->addWidget(m_statusBar);
    areaLayout->addWidget(m_moduleColumn);

    // Scrim and drawer are children of the module area but stay out of areaLayout, so they float
    // over the column instead of taking room from it. positionDrawer() gives them their geometry.
    m_scrim = new Scrim([this] { runNavigationAction(&DashboardView::closeDrawer); }, m_moduleArea);
    m_scrim->hide();

    m_drawer = new QWidget(m_moduleArea);
    m_drawer->setObjectName(QStringLiteral("shell.drawer"));
    auto *drawerLayout = new QHBoxLayout(m_drawer);
    drawerLayout->setContentsMargins(0, 0, 0, 0);
    drawerLayout->setSpacing(0);
    m_drawerSidebar = new SidebarView(
        m_store, [this] { return consumeSidebarFocusRequest(); },
        [this](PlenkModule module) { didChooseModule(module); }, m_drawer);
    drawerLayout->addWidget(m_drawerSidebar);
    drawerLayout->addWidget(new ui::HairlineRule(Qt::Vertical, m_drawer));
    m_drawer->hide();
    return m_moduleArea;
}

bool DashboardView::canToggleNavigation() const
{
    return !navigationIsBlocked(m_store);
}

// Tests the block at the moment of the action, so a navigation that became blocked after the
// widgets were built ignores the click. Closing the drawer after a module choice doesn't pass
// through here and isn't held back by the block.
void DashboardView::runNavigationAction(void (DashboardView::*action)())
{
    if (canToggleNavigation())
        (this->*action)();
}

void DashboardView::toggleNavigation()
{
    m_store.navigation().toggle();
}

void DashboardView::closeDrawer()
{
    m_store.navigation().closeDrawer();
}

// Answers true once per request, since a granted request is cleared before returning. While
// navigation is hidden the request is left pending, so a sidebar that asks again once it is
// visible can still get it.
bool DashboardView::consumeSidebarFocusRequest()
{
    DashboardNavigation &navigation = m_store.navigation();
    if (!navigation.isNavigationVisible() || !navigation.pendingSidebarFocus())
        return false;
    navigation.setPendingSidebarFocus(false);
    return true;
}

// Handles the choice of the module that is already selected, closing the drawer directly. For a
// different module the drawer closes in the selectionChanged handler instead.
void DashboardView::didChooseModule(PlenkModule module)
{
    if (module == m_store.selection())
        m_store.navigation().closeDrawer();
}

namespace {

// The widgets under `root` that Tab stops at, in the window's focus chain order.
QList<QWidget *> tabStopsUnder(const QWidget *root)
{
    QList<QWidget *> stops;
    // The focus chain is a ring through the whole window, so one lap from the window back to
    // itself meets each widget once. `root` itself is left out, as a widget is not its own
    // ancestor.
    QWidget *start = root->window();
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
    }
    return stops;
}

} // namespace

void DashboardView::keepStatusBarLastInTabOrder()
{
    if (!m_screen)
        return;
    const QList<QWidget *> page = tabStopsUnder(m_screen);
    // Each status bar stop is chained behind the one before it, starting from the page's last
    // stop. With page stops A, B and bar stops S, T the calls are (B, S) and (S, T). A page
    // without stops uses the sidebar toggle as the anchor.
    QWidget *previous = page.isEmpty() ? static_cast<QWidget *>(m_toggle) : page.last();
    for (QWidget *stop : tabStopsUnder(m_statusBar)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The order is found by walking the chain from window(), which may be a different widget now
    // than it was during construction, so it is set again.
    keepStatusBarLastInTabOrder();
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The navigation must learn the new width first, because applyLayout() reads its state. The
    // direct call after it covers resizes that make the navigation emit nothing.
    m_store.navigation().updateLayout(width());
    applyLayout();
}

// Derives the visibility of everything from the current width and the navigation state, keeping
// nothing from the previous run, so repeated calls give the same result. The limit itself counts
// as wide: only a smaller width is compact. Rail and drawer can't show together, since one
// requires a wide layout and the other a compact one.
void DashboardView::applyLayout()
{
    const DashboardNavigation &navigation = m_store.navigation();
    const bool compact = width() < DashboardNavigation::compactWidthLimit;
    m_compact = compact;
    m_environment.setCompactLayout(compact);
    const bool railShown = !compact && navigation.isRailVisible();
    const bool drawerShown = compact && navigation.isDrawerOpen();

    m_rail->setVisible(railShown);
    // The exact opposite of railShown: the top bar carries the wordmark whenever the rail is
    // absent.
    m_wordmark->setVisible(compact || !navigation.isRailVisible());
    m_scrim->setVisible(drawerShown);
    m_drawer->setVisible(drawerShown);
    if (drawerShown) {
        positionDrawer();
        // The order matters: the drawer is raised last and so ends up above the scrim, which would
        // otherwise take its clicks.
        m_scrim->raise();
        m_drawer->raise();
    }
    // The scrim stops the pointer only. Disabling the column also keeps keyboard focus out of the
    // covered page.
    m_moduleColumn->setEnabled(!drawerShown);
    m_columnEnvironment->setNavigationCovered(drawerShown);
    showToggleState();
    // Showing or hiding the rail only schedules a new layout, so the scroll area's position is
    // read one event loop turn later, once that has settled.
    QTimer::singleShot(0, this, &DashboardView::publishViewport);
}

void DashboardView::positionDrawer()
{
    m_scrim->setGeometry(m_moduleArea->rect());
    // One pixel wider than the sidebar, to leave room for the hairline rule beside it.
    m_drawer->setGeometry(0, 0, SidebarView::width + 1, m_moduleArea->height());
}

void DashboardView::showToggleState()
{
    const bool visible = m_store.navigation().isNavigationVisible();
    const QString label = sidebarToggleTitle(visible);
    m_toggle->setAccessibleName(label);
    m_toggle->setAccessibleDescription(visible ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    m_toggle->setToolTip(label + QStringLiteral(" (F9)"));
}

// False means either that navigation is blocked or that no drawer is open; in both cases nothing
// has changed.
bool DashboardView::handleEscape()
{
    if (!canToggleNavigation() || !m_store.navigation().isDrawerOpen())
        return false;
    m_store.navigation().closeDrawer();
    return true;
}

void DashboardView::keyPressEvent(QKeyEvent *event)
{
    // handleEscape() stands last because it acts as well as answers: it must not run for other
    // keys or for Escape with a modifier.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && handleEscape()) {
        event->accept();
        return;
    }
    event->ignore();
}

bool DashboardView::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden drawer needs no update here, as applyLayout() positions it each time it is shown.
    if (watched == m_moduleArea && event->type() == QEvent::Resize && m_drawer->isVisible())
        positionDrawer();
    // The scroll area moves in the window when the rail or the top bar changes around it.
    if ((watched == m_scroll || watched == m_contentColumn)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        publishViewport();
    // The filter just observes. The base implementation returns false, so the watched widgets
    // still receive their events.
    return QWidget::eventFilter(watched, event);
}

// The rectangle is in the coordinates of the window, not of this view, so it also depends on where
// the view sits inside that window.
void DashboardView::publishViewport()
{
    const QWidget *root = window();
    m_columnEnvironment->setModuleScrollViewport(QRect(m_scroll->mapTo(root, QPoint(0, 0)), m_scroll->size()));
}

void DashboardView::showScreen(bool animated)
{
    if (m_fade) {
        // Stopping a fade before its end emits no finished(), so the clean-up in that handler
        // doesn't run. The picture it would have removed is deleted just below.
        m_fade->stop(); // deletes itself
        m_fade = nullptr;
    }
    delete m_leaving.data();

    // The screen being left fades out as a picture over its old place while the new one fades in.
    if (animated && m_screen && m_screen->isVisible()) {
        auto *leaving = new QLabel(m_scroll->viewport());
        leaving->setObjectName(QStringLiteral("shell.leavingScreen"));
        // The picture and its position have to be taken before the old screen is deleted further
        // down.
        leaving->setPixmap(m_screen->grab());
        leaving->setGeometry(QRect(m_screen->mapTo(m_scroll->viewport(), QPoint(0, 0)), m_screen->size()));
        ui::markDecorative(leaving);
        m_leaving = leaving;
    }
    // Deleted at once rather than later, so the holder's layout never contains two screens. The
    // QPointer clears itself, and on the first call there is nothing to delete.
    delete m_screen.data();
    m_screen = m_screens(m_store.selection(), m_screenHolder);
    m_screenHolder->layout()->addWidget(m_screen);
    m_scroll->verticalScrollBar()->setValue(0);

    if (animated) {
        auto *entering = new QGraphicsOpacityEffect(m_screen);
        // Transparent before the first paint, so the new screen doesn't flash at full strength
        // ahead of the fade.
        entering->setOpacity(0);
        m_screen->setGraphicsEffect(entering);
        QPointer<QGraphicsOpacityEffect> leavingEffect;
        if (m_leaving) {
            leavingEffect = new QGraphicsOpacityEffect(m_leaving);
            m_leaving->setGraphicsEffect(leavingEffect);
            m_leaving->show();
            m_leaving->raise();
        }
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setDuration(moduleFadeMilliseconds);
        m_fade->setEasingCurve(QEasingCurve::InOutQuad);
        // The effect is the connection's context, so the connection ends if the screen and its
        // effect are destroyed. The two opacities add up to 1: after 50 of the 200 milliseconds
        // the easing gives 2 × 0.25² = 0.125, so the new screen is at 0.125 and the old picture at
        // 0.875.
        connect(m_fade, &QVariantAnimation::valueChanged, entering, [entering, leavingEffect](const QVariant &value) {
            entering->setOpacity(value.toDouble());
            if (leavingEffect)
                leavingEffect->setOpacity(1.0 - value.toDouble());
        });
        // Remembers the screen this fade belongs to, and becomes null if that screen is deleted
        // before the end.
        QPointer<QWidget> screen = m_screen;
        connect(m_fade, &QVariantAnimation::finished, this, [this, screen] {
            if (screen)
                screen->setGraphicsEffect(nullptr); // draws faster without the effect
            delete m_leaving.data();
            m_fade = nullptr;
        });
        m_fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        delete m_leaving.data();
    }
    // The new screen's widgets entered the focus chain behind the status bar's, so the order is
    // restored after every swap.
    keepStatusBarLastInTabOrder();
    Q_EMIT screenReplaced(m_screen);
    restoreShelfPosition();
}

void DashboardView::updateFilesSummary(bool animated)
{
    // Only the Files module shows how its pinned folder is connected; it is the one reason to
    // build the deferred services here.
    std::optional<FileRoot> root;
    if (m_store.selection() == PlenkModule::files) {
        FilesController &files = m_store.deferred().files();
        // The signals are connected once, on the first visit to Files, and stay connected after
        // leaving it. A signal that arrives while another module is selected finds `root` empty
        // and so leaves no strip behind.
        if (!m_watchingFiles) {
            m_watchingFiles = true;
            connect(&files, &FilesController::rootsChanged, this, [this] { updateFilesSummary(true); });
            connect(&files, &FilesController::selectedRootIDChanged, this, [this] { updateFilesSummary(true); });
        }
        root = files.selectedRoot();
    }
    // Empty both for another module and for Files without a selected folder; either way the strip
    // goes.
    if (!root) {
        delete m_filesSummary.data();
        return;
    }
    // A strip that is already showing takes the new folder in place, without being rebuilt or
    // faded again.
    if (m_filesSummary) {
        m_filesSummary->setRoot(*root);
        return;
    }
    m_filesSummary = new FilesAccessSummary(*root, m_moduleColumn);
    // Index 0 places the strip above the scroll area, so it doesn't scroll with the page.
    static_cast<QVBoxLayout *>(m_moduleColumn->layout())->insertWidget(0, m_filesSummary);
    // Reduced motion is tested again here because the controller's signals pass true without
    // looking at that setting.
    if (!animated || m_environment.reduceMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(m_filesSummary);
    effect->setOpacity(0);
    m_filesSummary->setGraphicsEffect(effect);
    // The animation is a child of the strip, so deleting the strip in mid-fade ends the animation
    // too.
    auto *fade = new QVariantAnimation(m_filesSummary);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(moduleFadeMilliseconds);
    connect(fade, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    QPointer<FilesAccessSummary> summary = m_filesSummary;
    connect(fade, &QVariantAnimation::finished, this, [summary] {
        if (summary)
            summary->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Scrolls the shelf back to a remembered position after showScreen() has reset the area to the
// top. It does nothing for other modules or when no position is stored.
void DashboardView::restoreShelfPosition()
{
    if (m_store.selection() != PlenkModule::shelf)
        return;
    const std::optional<ShelfPosition> position = m_store.shelfReturnPosition();
    if (!position)
        return;
    // One turn of the event loop, so that the shelf screen has laid out.
    QPointer<QWidget> screen = m_screen;
    QTimer::singleShot(0, this, [this, screen, target = shelfScrollTarget(*position)] {
        // The selection may have changed again during that turn. The scroll then belongs to a
        // screen that is gone or replaced, and is dropped.
        if (!screen || screen != m_screen || m_store.selection() != PlenkModule::shelf)
            return;
        // Lay the new screen out now: its size decides how far the area can scroll.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *content = m_scroll->widget();
        const auto children = screen->findChildren<QWidget *>();
        const auto found = std::ranges::find_if(children, [&target](const QWidget *child) {
            return child->property(shelfScrollTargetProperty).toString() == target;
        });
        if (found == children.end())
            return; // nothing on the shelf carries that position
        QWidget *tile = *found;
        // Measured in the scrolled content's coordinates, so the result doesn't depend on the
        // current scroll value.
        const int centre = tile->mapTo(content, QPoint(0, tile->height() / 2)).y();
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // Puts the tile's middle in the middle of the viewport as far as the range allows. A tile
        // at 900 with height 200 has its centre at 1000; in a viewport 600 high the target is 700,
        // or 650 if the bar ends there. A tile near the top gives a negative target, which becomes
        // the minimum.
        bar->setValue(std::clamp(centre - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum()));
    });
}

} // namespace plenk
