#include "app/views/DraftWindowCloseProtection.h"

#include <QEvent>

namespace plenk::DraftWindowCloseProtection {

CloseDelegate::CloseDelegate(QWidget *window, std::function<bool()> shouldClose)
    : m_window(window)
    , m_shouldClose(std::move(shouldClose))
{
    Q_ASSERT(window && m_shouldClose);
}

CloseDelegate::~CloseDelegate() = default;

bool CloseDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || watched != m_window || m_shouldClose())
        return false;
    event->ignore();
    return true;
}

GuardView::GuardView(QWidget *parent)
    : GuardView({}, parent)
{
}

GuardView::GuardView(std::function<bool()> shouldClose, QWidget *parent)
    : QWidget(parent)
    , m_shouldClose(std::move(shouldClose))
{
    setObjectName(QStringLiteral("draftWindowCloseProtection"));
    // Takes no room, no pointer and no keyboard; it is there only to be in the window.
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Whatever window the parent is already in: the parent change of the constructor does not
    // reach event() below.
    attachCloseDelegate();
}

GuardView::~GuardView()
{
    detachCloseDelegate();
}

void GuardView::setShouldClose(std::function<bool()> shouldClose)
{
    m_shouldClose = std::move(shouldClose);
    attachCloseDelegate();
}

void GuardView::attachCloseDelegate()
{
    QWidget *target = window();
    if (target == this) { // in no window
        detachCloseDelegate();
        return;
    }
    if (m_forwardingDelegate && m_forwardingDelegate->window() == target)
        return;
    detachCloseDelegate();
    // Asks only while this guard is still in that window: content moved elsewhere (which tells
    // the guard nothing until it is shown again) must not keep the old window from closing.
    const QPointer<GuardView> self(this);
    const QPointer<QWidget> guarded(target);
    m_forwardingDelegate = std::make_unique<CloseDelegate>(target, [self, guarded] {
        if (!self || self->window() != guarded || !self->m_shouldClose)
            return true;
        return self->m_shouldClose();
    });
    target->installEventFilter(m_forwardingDelegate.get());
}

void GuardView::detachCloseDelegate()
{
    if (!m_forwardingDelegate)
        return;
    if (QWidget *guarded = m_forwardingDelegate->window())
        guarded->removeEventFilter(m_forwardingDelegate.get());
    m_forwardingDelegate.reset();
}

bool GuardView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachCloseDelegate();
    return handled;
}

} // namespace plenk::DraftWindowCloseProtection
