/*
 * Supplies the fixed sentence for each draft failure and the check a single draft must pass on its
 * own, whether or not it has ever been stored.
 */
#include "collections/PocketDraft.h"

#include <cmath>

namespace plenk {

using namespace Qt::StringLiterals;

QString draftErrorMessage(DraftError error)
{
    // There is no default case, so a compiler can warn when a new error has no sentence.
    switch (error) {
    case DraftError::unavailable:
        return u"Your earlier drafts could not be read safely. They have been left untouched. New edits cannot be "
               u"protected until draft storage is available."_s;
    case DraftError::changedStorage:
        return u"Draft storage changed outside this window. Your previous draft has been left untouched. Keep this "
               u"editor open while you recover your work."_s;
    case DraftError::changedDraft:
        return u"A newer version of this draft exists. Keep this editor open and return to the latest draft before "
               u"saving or discarding."_s;
    case DraftError::tooLarge:
        return u"This draft is too large to protect locally. Shorten the text or remove an item before closing. Your "
               u"previous saved draft stays untouched."_s;
    case DraftError::storageFailure:
        return u"This edit is still only in this window. Plenk could not protect its draft on this computer. Keep "
               u"editing or retry after checking storage access."_s;
    case DraftError::destinationConflict:
        return u"This draft was already saved with different content. Keep it as a draft while you review the "
               u"existing item."_s;
    }
    Q_UNREACHABLE();
    return {};
}

bool PocketDraft::isValid() const
{
    // PocketKind also covers images and files, which a draft cannot carry.
    if (kind != PocketKind::text && kind != PocketKind::link)
        return false;
    if (revision < 0 || revision > drafts::maxRevision)
        return false;
    // The limit counts characters as a reader sees them and is inclusive. Blank text passes, since
    // an editor may be empty.
    const qsizetype limit = kind == PocketKind::text ? pocket::maxNoteCharacters : pocket::maxLinkCharacters;
    if (hasMoreCharactersThan(text, limit))
        return false;
    // A NaN date is unequal even to itself, so a draft holding one would never compare equal to
    // its saved copy.
    return std::isfinite(createdAt) && std::isfinite(updatedAt);
}

} // namespace plenk
