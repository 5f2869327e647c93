#pragma once

#include "collections/DeskModel.h"
#include "collections/PocketDraft.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

namespace plenk {

// The drafts file "drafts.json": the unsaved Pocket notes and links and the unsaved saved-desk
// edits, kept so that leaving an editor never loses them. This header holds the records, their
// rules and the JSON form; LocalDrafts reads and writes the file.

namespace drafts {
inline constexpr qint64 maxFileBytes = 8'388'608;
inline constexpr qsizetype maxPocketDrafts = 2;
inline constexpr qsizetype maxDeskDrafts = 13; // 12 edits and one new desk
inline constexpr qsizetype maxDeskNameCharacters = 256;
inline constexpr qsizetype maxDeskNoteCharacters = 8'000;
inline constexpr qsizetype maxPendingLinkCharacters = 8'192;
inline constexpr qsizetype maxSpaceIDCharacters = 80;
} // namespace drafts

// An unsaved edit of a saved desk (with `base`, the desk it started from) or a new desk being
// composed (no base). `desk` is the work in progress and need not be a valid saved desk yet.
struct DeskDraft {
    QUuid id;
    SavedDesk desk;
    std::optional<SavedDesk> base;
    QUuid copyID;
    QString pendingLinkText; // what the editor's link entry holds
    bool showsLinkEntry = false;
    std::optional<QUuid> replacingLinkID; // the link of `desk` the entry replaces; none adds one
    double createdAt = 0;
    double updatedAt = 0;
    qint64 revision = 0;

    [[nodiscard]] bool isValid() const;
    // Whether the draft differs from its base (or from a blank desk) in content, or holds a link
    // entry that would change something.
    [[nodiscard]] bool hasChanges() const;

    friend bool operator==(const DeskDraft &, const DeskDraft &) = default;
};

// The same desk content: id, name and note trimmed, space, resources in order; the last opening
// time does not count.
[[nodiscard]] bool hasSameDeskContent(const SavedDesk &a, const SavedDesk &b);

struct DraftEnvelope {
    qint64 version = 1;
    QList<PocketDraft> pocket;
    QList<DeskDraft> desks;

    // The rule every stored file passes: version 1, at most one text and one link draft, at most
    // 13 desk drafts of different desks with at most one new desk, each valid, stored (revision
    // at least 1) and holding a change.
    [[nodiscard]] bool isValid() const;
    // Valid, encodable and at most 8,388,608 bytes encoded.
    [[nodiscard]] bool fitsStorage() const;

    friend bool operator==(const DraftEnvelope &, const DraftEnvelope &) = default;
};

// The compact JSON of the envelope, keys in declared order, absent optionals left out. Nullopt
// when a date (a draft's, or a desk's last opening) is not finite: JSON has no such number.
[[nodiscard]] std::optional<QByteArray> encodeDraftEnvelope(const DraftEnvelope &envelope);
// The envelope of a JSON text of the right shape and types; whether it is valid is not checked.
// Revisions and the version must be integer literals; unknown keys are ignored.
[[nodiscard]] std::optional<DraftEnvelope> decodeDraftEnvelope(const QByteArray &bytes);

} // namespace plenk

Q_DECLARE_METATYPE(plenk::DeskDraft)
Q_DECLARE_METATYPE(plenk::DraftEnvelope)
