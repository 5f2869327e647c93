#pragma once

// A real store over fakes (StoreFixture) with the helpers the Focus view tests share: restoring
// a saved session from snapshot bytes and finding a widget of a view by its object name.

#include "app/StoreFixture.h"

#include "focus/FocusRecoverySnapshot.h"
#include "focus/FocusSnapshotFixture.h"
#include "focus/notifications/FocusSettingsSync.h"

#include <QWidget>

namespace focus_views {

using namespace plenk;

using focus_fixture::otherBoot;
using focus_fixture::snapshotBytes;
using focus_fixture::thisBoot;

// The session reads `bytes` as the file left by an earlier run (the fixture's session is fresh).
inline void restoreFrom(StoreFixture &fixture, const QByteArray &bytes)
{
    fixture.focusStorage->file = bytes;
    fixture.focus->restoreSavedSession();
}

template<typename T = QWidget> T *find(const QWidget &view, const QString &name)
{
    T *found = view.findChild<T *>(name);
    if (!found)
        qWarning("no widget named %s", qPrintable(name));
    return found;
}

// Whether the widget is part of what the view shows (itself and every ancestor up to the view).
inline bool shows(const QWidget &view, const QString &name)
{
    const QWidget *widget = find(view, name);
    return widget && widget->isVisibleTo(&view);
}

} // namespace focus_views
