/*
 * Turns a widget's Show and Hide events into setSurface calls, one per change, with m_shown
 * holding the last state.
 */
#include "home/views/TodayVisibilityRefresh.h"

#include "today/TodayController.h"

#include <QEvent>
#include <QWidget>

namespace plenk {

TodayVisibilityRefresh::TodayVisibilityRefresh(TodayController &controller, QWidget *widget)
    : QObject(widget)
    , m_controller(&controller)
{
    widget->installEventFilter(this);
    // A widget already on screen sends no Show for this, so it is registered here.
    if (widget->isVisible())
        setShown(true);
}

TodayVisibilityRefresh::~TodayVisibilityRefresh()
{
    setShown(false);
}

bool TodayVisibilityRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Show)
            setShown(true);
        else if (event->type() == QEvent::Hide)
            setShown(false);
    }
    return QObject::eventFilter(watched, event);
}

void TodayVisibilityRefresh::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Set before the call, so a nested call with the same state returns early.
    m_shown = shown;
    if (m_controller)
        m_controller->setSurface(m_surfaceID, shown);
}

} // namespace plenk
