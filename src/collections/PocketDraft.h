#pragma once

#include "collections/PocketItem.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

namespace plenk {

// The failures of the drafts file and of saving a draft, each one fixed sentence.
enum class DraftError {
    unavailable,
    changedStorage,
    changedDraft,
    tooLarge,
    storageFailure,
    destinationConflict,
};

[[nodiscard]] QString draftErrorMessage(DraftError error);

namespace drafts {
// The largest revision a draft may carry: one below the largest signed 64-bit value, so that a
// stored revision can always be raised once more.
inline constexpr qint64 maxRevision = std::numeric_limits<qint64>::max() - 1;
} // namespace drafts

// An unsaved Pocket note or link. Dates are seconds since 2001-01-01T00:00:00Z.
struct PocketDraft {
    QUuid id;
    PocketKind kind = PocketKind::text;
    QString text; // the note, or the link's address as typed
    double createdAt = 0;
    double updatedAt = 0;
    qint64 revision = 0;

    // Kind text or link, revision 0 to maxRevision, text within its kind's limit, finite dates.
    // An envelope asks more of a stored draft (revision at least 1, text not blank).
    [[nodiscard]] bool isValid() const;

    friend bool operator==(const PocketDraft &, const PocketDraft &) = default;
};

} // namespace plenk

Q_DECLARE_METATYPE(plenk::PocketDraft)
