/*
 * Stores a copy of a saved value under a new unique key and returns true only when the copy reads
 * back equal; the original entry is left in place.
 */
#include "games/common/PreserveUnreadableSave.h"

#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

namespace plenk {

bool preserveUnreadableSave(const QCborValue &value, platform::UserDefaults &defaults, const QString &key)
{
    if (value.isUndefined() || value.isInvalid())
        return false;
    const QCborValue current = defaults.value(key);
    // Refuses when the stored value has changed since the caller read it.
    if (current.isUndefined() || current != value)
        return false;
    const QString copyKey = key + u".preserved." + platform::uuidText(platform::newUuid());
    if (!defaults.setValue(copyKey, value))
        return false;
    const QCborValue copy = defaults.value(copyKey);
    return !copy.isUndefined() && copy == value;
}

} // namespace plenk
