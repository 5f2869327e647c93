#pragma once

// A real store over fakes (StoreFixture) with the helpers the Focus view tests share: restoring
// a saved session from snapshot bytes and finding a widget of a view by its object name.

#include "app/StoreFixture.h"

#include "focus/FocusRecoverySnapshot.h"

#include <QWidget>

namespace focus_views {

using namespace plenk;

inline const QString thisBoot = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
inline const QString otherBoot = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

inline QByteArray snapshotBytes(FocusRecoveryPhase phase, double duration, double remaining,
    double continuousAtSave = 50.0, std::optional<QString> bootID = thisBoot)
{
    FocusRecoverySnapshot s;
    s.sessionID = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    s.generationID = QUuid::fromString(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    s.phase = phase;
    s.duration = duration;
    s.remaining = remaining;
    s.savedAt = 786000000.0;
    s.continuousAtSave = continuousAtSave;
    s.bootID = std::move(bootID);
    return s.encode().value();
}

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
