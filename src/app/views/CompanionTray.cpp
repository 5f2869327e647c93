/*
 * Follows the tray host over D-Bus and, once one is reported, creates the icon with its menu and
 * click handling. Watcher signals and owner changes lead to askWatcher(), or straight to "no host"
 * when the owner is gone, and each answer passes through setHostRegistered(), which also tells the
 * store whether closing may leave Plenk running. Focus, keep-awake and palette changes all redraw
 * through refreshIcon(). A click toggles a lazily built companion window, and a time stamp shared
 * with that window stops the click that hid it from reopening it.
 */
#include "app/views/CompanionTray.h"

#include "app/PlenkStore.h"
#include "app/views/MenuCompanionView.h"
#include "focus/FocusSession.h"
#include "utilities/KeepAwakeSession.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <algorithm>

namespace plenk {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// A click on the icon while the companion is open first takes activation away from it (which
// hides it), then arrives as an activation: within this window it must not open it again.
constexpr qint64 reopenGuardMilliseconds = 300;

// The companion's frameless tool window: Escape or losing activation hides it. Not a Qt::Popup,
// which needs a parent window on Wayland.
class CompanionWindow final : public QWidget {
public:
    explicit CompanionWindow(std::function<void()> hiddenByDeactivation)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_hiddenByDeactivation(std::move(hiddenByDeactivation))
    {
        setObjectName(QStringLiteral("companionWindow"));
        setWindowTitle(QStringLiteral("Plenk companion"));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Reached when the focused child has not accepted the key itself.
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The isVisible() test leaves out the deactivation that follows a hide by Escape, a second
        // click or dismiss. Only a hide caused by losing activation is time-stamped, so after the
        // others the next click opens the companion at once.
        if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
            hide();
            m_hiddenByDeactivation();
        }
    }

private:
    std::function<void()> m_hiddenByDeactivation;
};

} // namespace

CompanionTray::CompanionTray(PlenkStore &store, AccessibilitySettings *accessibility, Actions actions, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_accessibility(accessibility)
    , m_actions(std::move(actions))
    , m_watcher(new QDBusServiceWatcher(
          QString(), QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange, this))
{
    // Each subscription waits on the bus: they are made once the first window is up.
    QMetaObject::invokeMethod(this, &CompanionTray::watchHost, Qt::QueuedConnection);
}

void CompanionTray::watchHost()
{
    // All subscriptions are made before the first question, so a host that registers in between is
    // still noticed. The question itself is needed because a host that was there already sends no
    // new signal.
    m_watcher->addWatchedService(watcherService);
    QDBusConnection bus = QDBusConnection::sessionBus();
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &newOwner) {
            if (newOwner.isEmpty())
                setHostRegistered(false);
            else
                askWatcher();
        });
    // The string-based SLOT form needs askWatcher() to stay a declared slot. It takes no
    // arguments, so the signal only prompts a fresh question.
    bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
        SLOT(askWatcher()));
    bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostUnregistered"), this,
        SLOT(askWatcher()));
    askWatcher();
}

CompanionTray::~CompanionTray()
{
    // With the icon gone there is no tray to return from, so the store must stop counting on it.
    // The store has to outlive this object.
    m_store.setKeepsRunningWhenClosed(false);
}

// Asks, without blocking, whether the watcher exists and a host is registered with it.
void CompanionTray::askWatcher()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Parented to the tray, so a reply still pending when the tray is destroyed calls nothing.
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // An error, such as no watcher on the bus, counts as no host.
        setHostRegistered(!reply.isError() && reply.value().variant().toBool());
    });
}

void CompanionTray::setHostRegistered(bool registered)
{
    // Set before createIcon(), whose iconCreated callback may already ask hostIsRegistered(). The
    // store is told last, because that answer also needs the icon to exist. When the host goes
    // away the icon object stays and only the answer turns false; repeated calls with the same
    // value do no harm.
    m_hostRegistered = registered;
    if (registered && !m_icon)
        createIcon();
    m_store.setKeepsRunningWhenClosed(hostIsRegistered());
}

// Runs once, guarded by the caller: a second run would double the signal connections.
void CompanionTray::createIcon()
{
    m_menu = std::make_unique<QMenu>();
    QAction *open = m_menu->addAction(QStringLiteral("Open Plenk"));
    open->setObjectName(QStringLiteral("companion.menu.open"));
    connect(open, &QAction::triggered, this, [this] {
        if (m_actions.presentMainWindow)
            m_actions.presentMainWindow();
    });
    QAction *quit = m_menu->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("companion.menu.quit"));
    connect(quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });

    m_icon = std::make_unique<QSystemTrayIcon>();
    // The icon does not take ownership of the menu. m_menu is declared before m_icon, so it is
    // destroyed after it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons are ignored here; a context click is left to the menu set above.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            toggleCompanion();
    });

    FocusSession &focus = m_store.focus();
    for (const auto signal : {&FocusSession::phaseChanged, &FocusSession::hasUnacknowledgedCompletionChanged,
             &FocusSession::pendingRecoveryChanged, &FocusSession::blockedRecoveryChanged})
        connect(&focus, signal, this, &CompanionTray::refreshIcon);
    connect(&m_store.coffee(), &KeepAwakeSession::phaseChanged, this, &CompanionTray::refreshIcon);
    // A filter on the application object sees the events of every object in its thread, hence the
    // check on watched in eventFilter(). Qt drops the filter when this object is destroyed.
    qApp->installEventFilter(this); // the desktop palette's text colour
    // Gives the icon its picture and tooltip before it is first shown.
    refreshIcon();
    m_icon->show();
    if (m_actions.iconCreated)
        m_actions.iconCreated();
}

void CompanionTray::refreshIcon()
{
    if (!m_icon)
        return;
    const FocusSession &focus = m_store.focus();
    const bool coffeeRunning = m_store.coffee().phase() == KeepAwakePhase::running;
    // The colour and pixel ratio are handed to the cache before the pixmap is asked for, so that
    // it is drawn for the current palette and screen scale.
    m_cache.setAppearance(QGuiApplication::palette().color(QPalette::WindowText), qApp->devicePixelRatio());
    const QPixmap pixmap = m_cache.pixmap(StatusIconFlags {
        .keepAwakeRunning = coffeeRunning,
        .completionPending = focus.hasUnacknowledgedCompletion(),
        .decisionPending = focus.needsRecoveryDecision(),
        .focusRunning = focus.phase() == FocusSession::Phase::running,
    });
    if (m_icon->icon().cacheKey() != QIcon(pixmap).cacheKey())
        m_icon->setIcon(QIcon(pixmap));
    m_icon->setToolTip(QStringLiteral("Plenk companion. ") + focusMenuBarStatusText(focus, coffeeRunning));
}

bool CompanionTray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refreshIcon();
    return QObject::eventFilter(watched, event);
}

QWidget &CompanionTray::companionWindow()
{
    if (!m_window) {
        m_window = std::make_unique<CompanionWindow>(
            [this] { m_hiddenByDeactivation = QDateTime::currentMSecsSinceEpoch(); });
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the window's size to its content, so it follows when the companion view grows or
        // shrinks.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QWidget *window = m_window.get();
        // Owned by the window as its child; m_companion is only a plain pointer to it. The dismiss
        // closure can therefore hold the bare window pointer, which outlives the view.
        m_companion = new MenuCompanionView(m_store, m_accessibility,
            MenuCompanionView::Actions {
                .presentMainWindow = m_actions.presentMainWindow,
                .dismiss = [window] { window->hide(); },
                .quit = m_actions.quit,
            },
            window);
        layout->addWidget(m_companion);
    }
    return *m_window;
}

void CompanionTray::toggleCompanion()
{
    QWidget &window = companionWindow();
    if (window.isVisible()) {
        window.hide();
        return;
    }
    // Hidden at 10000 ms and clicked at 10120, the difference is 120, below 300: the click is
    // swallowed and the stamp cleared, so the next click opens. A click at 10400 opens directly.
    // The value -1 means no stamp is waiting.
    if (m_hiddenByDeactivation >= 0
        && QDateTime::currentMSecsSinceEpoch() - m_hiddenByDeactivation < reopenGuardMilliseconds) {
        m_hiddenByDeactivation = -1;
        return;
    }
    showCompanion();
}

void CompanionTray::showCompanion()
{
    QWidget &window = companionWindow();
    // The size must be settled first, since the position below is worked out from it.
    window.adjustSize();
    // On X11 it opens at the pointer, kept on screen; a Wayland compositor places it itself.
    if (QGuiApplication::platformName() == u"xcb") {
        const QPoint cursor = QCursor::pos();
        QScreen *screen = QGuiApplication::screenAt(cursor);
        // The pointer can lie in a gap between screens, where screenAt() returns null. If there is
        // no primary screen either, the frame is used without fitting.
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // Centred under the pointer, with its top edge at the pointer's height.
        QRect frame(cursor - QPoint(window.width() / 2, 0), window.size());
        if (screen) {
            const QRect area = screen->availableGeometry();
            // For a 300 wide window and an area from 0 to 1919, a pointer at x 1900 gives left
            // 1750, pulled back to 1619. The inner max() keeps the upper bound from falling below
            // the lower one, which std::clamp does not allow; a window wider than the area starts
            // at its left edge.
            frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
            // Near a bottom panel the window flips above the pointer: 400 high with the pointer at
            // y 1030 and the area ending at 1039, it would reach 1429, so its bottom moves to 1030
            // and its top to 631. The clamp then handles a window that fits neither way.
            if (frame.bottom() > area.bottom())
                frame.moveBottom(cursor.y());
            frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
        }
        window.move(frame.topLeft());
    }
    window.show();
    window.raise();
    // Activation is needed for Escape to reach the window and for a later loss of activation to
    // hide it.
    window.activateWindow();
}

} // namespace plenk
