/*
 * Watches application events to learn when the file list has keyboard focus, and turns Return,
 * Enter and Space into callbacks while it does. Events reach eventFilter, which posts a refresh,
 * acts at once or does both; each way leads to publish, which updates the list's look and calls
 * onFocusChange. Posted work carries the m_generation it was posted under, and detach raises that
 * number, so work for an earlier window does nothing when it runs.
 */
#include "files/views/FilesListKeyboardBridge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace plenk {

namespace {

const QString fileListName = QStringLiteral("files.list");

bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget);
}

} // namespace

FilesListKeyboardBridge::FilesListKeyboardBridge(QWidget *host)
    : QObject(host)
    , m_host(host)
{
    // The host's events pass both filters and so reach eventFilter twice; the second attach
    // returns early because the window is already the observed one.
    host->installEventFilter(this);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FilesListKeyboardBridge::scheduleRefresh);
    attach();
}

FilesListKeyboardBridge::~FilesListKeyboardBridge()
{
    qApp->removeEventFilter(this);
}

void FilesListKeyboardBridge::attach()
{
    QWidget *window = m_host ? m_host->window() : nullptr;
    if (window == m_observedWindow)
        return;
    // detach leaves a refresh posted, so the scheduleRefresh below finds one pending and returns.
    // That refresh runs from the event loop, by which time the new window is set.
    detach();
    m_observedWindow = window;
    scheduleRefresh();
}

void FilesListKeyboardBridge::detach()
{
    ++m_generation;
    // A refresh from the old generation returns without clearing this flag, so it must be cleared
    // here; otherwise scheduleRefresh would post nothing more.
    m_refreshScheduled = false;
    m_observedWindow = nullptr;
    m_fileList = nullptr;
    scheduleRefresh();
}

void FilesListKeyboardBridge::scheduleRefresh()
{
    // However many events arrive before the refresh runs, one is posted for them all.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { refreshFocus(generation); }, Qt::QueuedConnection);
}

void FilesListKeyboardBridge::refreshFocus(int generation)
{
    // A stale refresh leaves the flag alone, since by now it may stand for a newer one.
    if (generation != m_generation)
        return;
    m_refreshScheduled = false;
    publish(listHasFocus());
}

void FilesListKeyboardBridge::publish(bool focused)
{
    // Without a window or list the drawing part is skipped, but the focus change below is still
    // reported.
    if (QAbstractItemView *list = m_observedWindow ? fileList() : nullptr) {
        // The selection is drawn emphasised only while the list has the keyboard.
        if (list->property("emphasised").toBool() != focused) {
            list->setProperty("emphasised", focused);
            list->viewport()->update();
        }
    }
    // The optional starts empty and so differs from both values: the first publish reports even
    // false. The new value is stored before the callback, so a callback that leads back here with
    // the same value reports nothing twice.
    if (m_publishedFocus != focused) {
        m_publishedFocus = focused;
        if (onFocusChange)
            onFocusChange(focused);
    }
}

bool FilesListKeyboardBridge::windowUsable() const
{
    // isEnabled is a plain field and setting it posts no refresh, so a change takes effect at the
    // next check.
    if (!isEnabled || !m_observedWindow || !m_host || m_host->window() != m_observedWindow)
        return false;
    if (QApplication::activeWindow() != m_observedWindow
        || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    // The observed window may itself be the modal one, and then its list stays usable.
    return !modal || modal == m_observedWindow;
}

QAbstractItemView *FilesListKeyboardBridge::findFileList(QWidget *root) const
{
    if (!root)
        return nullptr;
    if (auto *view = qobject_cast<QAbstractItemView *>(root); view && root->objectName() == fileListName)
        return view;
    for (QObject *child : root->children()) {
        // Dialogs and other windows parented to this one are skipped, so a list of the same name
        // inside them is not taken.
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow()) {
            if (QAbstractItemView *found = findFileList(widget))
                return found;
        }
    }
    return nullptr;
}

QAbstractItemView *FilesListKeyboardBridge::fileList()
{
    // The cached list is looked up again once it is destroyed, moved to another window or renamed.
    // A failed search leaves null, so the next call searches again.
    if (!m_fileList || m_fileList->window() != m_observedWindow || m_fileList->objectName() != fileListName)
        m_fileList = findFileList(m_observedWindow);
    return m_fileList;
}

bool FilesListKeyboardBridge::listHasFocus()
{
    if (!windowUsable())
        return false;
    QAbstractItemView *list = fileList();
    if (!list || !list->isVisible())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || isTextEditor(focus)) // an inline rename keeps its keys
        return false;
    return focus == list || list->isAncestorOf(focus);
}

void FilesListKeyboardBridge::focusListOnClick(QWidget *target, const QPoint &globalPosition)
{
    if (!windowUsable() || !target || target->window() != m_observedWindow)
        return;
    QAbstractItemView *list = fileList();
    if (!list || !list->isVisible() || (target != list && !list->isAncestorOf(target)))
        return;
    // indexAt expects viewport coordinates. A click on the empty area below the last row gives an
    // invalid index and moves no focus.
    if (!list->indexAt(list->viewport()->mapFromGlobal(globalPosition)).isValid())
        return;
    // Both counters are compared again when the posted call runs: a change of window or a newer
    // focus request in between cancels this one.
    const int generation = m_generation;
    const int request = m_focusRequestGeneration;
    QPointer<QAbstractItemView> held(list);
    QMetaObject::invokeMethod(
        this,
        [this, held, generation, request] {
            if (!held || generation != m_generation || request != m_focusRequestGeneration || !windowUsable()
                || held->window() != m_observedWindow || !held->isVisible())
                return;
            m_fileList = held;
            if (held->focusPolicy() != Qt::NoFocus)
                held->setFocus(Qt::MouseFocusReason);
            publish(listHasFocus());
        },
        Qt::QueuedConnection);
}

bool FilesListKeyboardBridge::eventFilter(QObject *watched, QEvent *event)
{
    // When an ancestor is moved, the host's window changes without a ParentChange for the host
    // itself; a later Show lets attach catch up.
    if (watched == m_host && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        attach();
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
        // Focus and activation may still be changing while these events arrive, so the state is
        // read in a later turn.
        scheduleRefresh();
        return false;
    case QEvent::KeyPress:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    // Key and mouse events also go to QWindow objects, which are not widgets and are passed on.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_observedWindow || !widget)
        return false;
    // Qt offers an unhandled event to each parent in turn; act only at its first receiver: the
    // focus widget (or the window when none has focus) for keys, the widget under the pointer
    // for clicks.
    if (event->type() == QEvent::KeyPress) {
        QWidget *focus = QApplication::focusWidget();
        if (widget != (focus ? focus : widget->window()))
            return false;
    } else {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A mouse grabber gets the release wherever the pointer is, so it counts as a first
        // receiver too.
        if (widget != QApplication::widgetAt(global) && QWidget::mouseGrabber() != widget)
            return false;
    }
    if (widget->window() != m_observedWindow) {
        scheduleRefresh();
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            focusListOnClick(widget, mouse->globalPosition().toPoint());
    }
    // The state is published at once, so the decision on this key rests on current focus. The
    // refresh posted after it catches any focus move that handling the event causes.
    const bool focused = listHasFocus();
    publish(focused);
    scheduleRefresh();
    if (event->type() != QEvent::KeyPress || !focused)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad modifier is left out of the mask, so Enter on the numeric keypad still renames,
    // while Shift+Return goes on to the list.
    const Qt::KeyboardModifiers held
        = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A held key calls back once; its repeats are still consumed, so they don't reach the
        // list.
        if (!key->isAutoRepeat() && onRename)
            onRename();
        return true;
    }
    if (key->key() == Qt::Key_Space) {
        if (!key->isAutoRepeat() && onPreview)
            onPreview();
        return true;
    }
    return false;
}

} // namespace plenk
