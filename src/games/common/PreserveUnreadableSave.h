#pragma once

#include <QCborValue>
#include <QString>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// Keeps a verified copy of a game's unreadable stored value before the game may replace it.
// True only when `key` still holds a value equal to `value` and a copy under
// "<key>.preserved.<UUID>" was written and reads back equal. `key` itself is never touched; a
// copy whose read-back fails stays where it is.
//
// The store reads from its in-memory copy, so "still equal" sees only this process's writes; the
// single-instance lock keeps a second Plenk from writing behind our back. A setValue() that
// returns false counts as a failed copy, since a read-back from memory would prove a copy that
// never reached the disk.
[[nodiscard]] bool preserveUnreadableSave(const QCborValue &value, platform::UserDefaults &defaults,
                                          const QString &key);

} // namespace plenk
