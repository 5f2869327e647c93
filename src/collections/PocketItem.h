#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace plenk {

// Pocket keeps up to 100 small things at hand: notes, links and private copies of files. This
// header holds what an item is, the limits, the input checks and the index format; the file work
// is PocketWorker's.

enum class PocketKind { text, link, image, file };

[[nodiscard]] QString pocketKindRawValue(PocketKind kind);
[[nodiscard]] std::optional<PocketKind> pocketKindFromRawValue(QStringView raw);

struct PocketItem {
    QUuid id;
    PocketKind kind = PocketKind::text;
    QString title;
    double createdAt = 0; // seconds since 2001-01-01T00:00:00Z
    std::optional<QString> text;
    std::optional<QString> fileName;
    qint64 byteCount = 0;

    friend bool operator==(const PocketItem &, const PocketItem &) = default;
};

enum class PocketError {
    notLoaded,
    invalidText,
    textTooLong,
    invalidLink,
    invalidSelection,
    unavailableCloudFile,
    fileTooLarge,
    totalTooLarge,
    tooManyItems,
    invalidImage,
    corruptIndex,
    changedStorage,
    missingCopy,
    storageFailure,
    exportIntoPocket,
};

// The one sentence the user is shown for each case.
[[nodiscard]] QString pocketErrorSentence(PocketError error);

enum class CaptureError; // collections/CapturePacket.h
[[nodiscard]] QString captureErrorSentence(CaptureError error);
enum class DraftError; // collections/PocketDraft.h
[[nodiscard]] QString draftErrorMessage(DraftError error);

// A failure of a Pocket operation: one of Pocket's own cases, a capture's case (importing a
// capture), a draft's case (saving a draft), or an error of the system (an errno value) passed
// on as it was reported.
struct PocketFailure {
    std::optional<PocketError> error;
    int platformError = 0;
    std::optional<CaptureError> captureError;
    std::optional<DraftError> draftError;

    PocketFailure(PocketError e) // NOLINT(google-explicit-constructor): a case is a failure
        : error(e)
    {
    }
    [[nodiscard]] static PocketFailure platform(int errorNumber)
    {
        PocketFailure failure(PocketError::storageFailure);
        failure.error.reset();
        failure.platformError = errorNumber;
        return failure;
    }
    [[nodiscard]] static PocketFailure capture(CaptureError e)
    {
        PocketFailure failure(PocketError::storageFailure);
        failure.error.reset();
        failure.captureError = e;
        return failure;
    }
    [[nodiscard]] static PocketFailure draft(DraftError e)
    {
        PocketFailure failure(PocketError::storageFailure);
        failure.error.reset();
        failure.draftError = e;
        return failure;
    }
    [[nodiscard]] bool is(PocketError e) const { return error == e; }
    [[nodiscard]] bool is(CaptureError e) const { return captureError == e; }
    [[nodiscard]] bool is(DraftError e) const { return draftError == e; }
    // A system error shows the storage failure's sentence.
    [[nodiscard]] QString sentence() const
    {
        if (captureError)
            return captureErrorSentence(*captureError);
        if (draftError)
            return draftErrorMessage(*draftError);
        return pocketErrorSentence(error.value_or(PocketError::storageFailure));
    }
    friend bool operator==(const PocketFailure &, const PocketFailure &) = default;
};

template<typename T> using PocketResult = std::expected<T, PocketFailure>;

namespace pocket {
inline constexpr qsizetype maxItems = 100;
inline constexpr qsizetype maxChosenFiles = 100;
inline constexpr qsizetype maxTitleCharacters = 240;
inline constexpr qsizetype noteTitleCharacters = 80;
inline constexpr qsizetype maxNoteCharacters = 100000;
inline constexpr qsizetype maxLinkCharacters = 8192;
inline constexpr qint64 maxItemBytes = 52428800;
inline constexpr qint64 maxTotalBytes = 262144000;
inline constexpr qint64 maxIndexBytes = 47185920;
inline constexpr qint64 maxPayloadRereadBytes = 10485760;
inline constexpr qint64 maxImagePixels = 40000000;
inline constexpr qsizetype maxExtensionLength = 32;
inline constexpr qsizetype maxStoredNameLength = 69;
} // namespace pocket

// True when the text holds a control or format scalar other than tab, line feed and carriage
// return: what notes and capture texts refuse.
[[nodiscard]] bool containsCaptureControlCharacter(QStringView text);

// Whether the text has more than `limit` user-perceived characters. Counts them only as far as
// needed, and not at all for a text of at most `limit` UTF-16 units.
[[nodiscard]] bool hasMoreCharactersThan(const QString &text, qsizetype limit);

// The lower-cased extension when it is 1 to 32 ASCII letters or digits, else "bin".
[[nodiscard]] QString safeFileExtension(const QString &extension);

// An image or file item whose fileName is its lower-case id, a point and a safe extension.
[[nodiscard]] bool hasValidStoredName(const PocketItem &item);

// The note unchanged, or invalidText (empty after trimming, hidden control characters) or
// textTooLong (more than 100,000 characters).
[[nodiscard]] PocketResult<QString> validatedNoteText(const QString &text);

// A web address with its scheme and host lower-cased; path, query and fragment as typed. Refuses
// (invalidLink) anything but a complete http or https address without user or password.
// Normalising a normalised link returns it unchanged.
[[nodiscard]] PocketResult<QString> normalizedLink(const QString &text);

// The stored-copy extension for image bytes of a format we can check end to end (png, jpeg,
// gif, bmp, webp, tiff, ico), at most 40,000,000 pixels and not truncated; nullopt otherwise.
[[nodiscard]] std::optional<QString> imageFileExtension(const QByteArray &bytes);

// Checks a whole list as stored: count, unique ids, clean titles, finite dates, sizes, the
// per-kind fields and the total.
// An item equal to one of `valid` (a list that passed this check) is not checked again on its
// own, so that a change to a full Pocket re-reads only what is new.
[[nodiscard]] bool pocketItemsAreValid(const QList<PocketItem> &items, const QList<PocketItem> &valid = {});

// The index file: {"items":[...],"version":1}, compact, keys sorted.
[[nodiscard]] QByteArray encodePocketIndex(const QList<PocketItem> &items);
// The items of an index that parses, has version 1 and passes pocketItemsAreValid.
[[nodiscard]] std::optional<QList<PocketItem>> decodePocketIndex(const QByteArray &bytes);

} // namespace plenk
