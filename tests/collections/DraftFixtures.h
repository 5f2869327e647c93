#pragma once

// Small drafts for the drafts tests: fixed ids, valid unless a test changes them.

#include "collections/DraftEnvelope.h"
#include "collections/DraftStorage.h"

#include <QString>
#include <QUuid>

namespace draft_fixtures {

using namespace plenk;

// A fixed UUID that differs by `n`.
inline QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline PocketDraft textDraft(const QString &text = QStringLiteral("A note"), qint64 revision = 1)
{
    return {uuid(1), PocketKind::text, text, 100.5, 200.25, revision};
}

inline PocketDraft linkDraft(const QString &text = QStringLiteral("https://example.com/a"))
{
    return {uuid(2), PocketKind::link, text, 100.0, 100.0, 1};
}

inline DeskResource linkResource(int n, const QString &address = QStringLiteral("https://example.com/"))
{
    return {uuid(1000 + n), QStringLiteral("Link"), DeskResourceKind::link, address, std::nullopt, std::nullopt};
}

inline DeskResource fileResource(int n, const QByteArray &bookmark = QByteArrayLiteral("bookmark"))
{
    return {uuid(2000 + n), QStringLiteral("Item"), DeskResourceKind::file,
        QStringLiteral("/home/user/item-%1.txt").arg(n), bookmark, std::nullopt};
}

inline DeskResource appResource(int n)
{
    return {uuid(3000 + n), QStringLiteral("App"), DeskResourceKind::app,
        QStringLiteral("/usr/share/applications/app%1.desktop").arg(n), QByteArrayLiteral("b"),
        QStringLiteral("app%1.desktop").arg(n)};
}

inline SavedDesk savedDesk(int n, const QString &name = QStringLiteral("Desk"))
{
    return {uuid(100 + n), name, std::nullopt, QStringLiteral("note"), {}, std::nullopt};
}

// An edit of saved desk `n`: its name changed.
inline DeskDraft editDraft(int n)
{
    const SavedDesk base = savedDesk(n);
    SavedDesk desk = base;
    desk.name = QStringLiteral("Desk, edited");
    return {uuid(500 + n), desk, base, uuid(600 + n), QString(), false, std::nullopt, 10.0, 20.0, 1};
}

// A new desk still blank; the link entry as given.
inline DeskDraft newDeskDraft(bool showsLinkEntry = false, const QString &pending = QString())
{
    const SavedDesk blank {uuid(499), QString(), std::nullopt, QString(), {}, std::nullopt};
    return {uuid(599), blank, std::nullopt, uuid(699), pending, showsLinkEntry, std::nullopt, 10.0, 20.0, 1};
}

inline DraftEnvelope envelope(QList<PocketDraft> pocket = {}, QList<DeskDraft> desks = {})
{
    return {1, std::move(pocket), std::move(desks)};
}

// A valid envelope of edit drafts whose encoding is exactly `target` bytes (about 1 MB and up):
// resources with large bookmarks come near, a last bookmark and a note's length make it exact.
inline DraftEnvelope envelopeOfSize(qsizetype target)
{
    const QByteArray full(65'536, 'b');
    DraftEnvelope result = envelope();
    int resources = 0;
    const auto addResource = [&](const QByteArray &bookmark) {
        if (result.desks.isEmpty() || result.desks.last().desk.resources.size() == maximumDeskResourceCount)
            result.desks.append(editDraft(int(result.desks.size())));
        result.desks.last().desk.resources.append(fileResource(resources++, bookmark));
    };
    const auto size = [&] { return encodeDraftEnvelope(result).value_or(QByteArray()).size(); };
    // A full resource adds about 87,500 bytes, a new draft a few hundred more: never 88,000.
    for (qsizetype missing = target - size(); missing > 90'100; missing = target - size()) {
        for (qsizetype k = (missing - 90'100) / 88'000 + 1; k > 0; --k)
            addResource(full);
    }
    addResource(QByteArray(3, 'b'));
    // Each 3 more bookmark bytes add 4 Base64 characters; the note takes the last few thousand.
    const qsizetype steps = std::max<qsizetype>(0, (target - size() - 7'000) / 4);
    result.desks.last().desk.resources.last().bookmarkData = QByteArray(3 * (1 + steps), 'b');
    result.desks.last().desk.note += QString(target - size(), u'x');
    return result;
}

// A drafts file in memory that counts its calls and fails when told to.
class MemoryDraftStorage final : public DraftStorage {
public:
    std::optional<QByteArray> bytes;
    std::optional<DraftError> readFailure;
    std::optional<DraftError> writeFailure;
    int reads = 0;
    int writes = 0;

    std::expected<std::optional<QByteArray>, DraftError> read() override
    {
        ++reads;
        if (readFailure)
            return std::unexpected(*readFailure);
        return bytes;
    }
    std::expected<void, DraftError> write(const QByteArray &next, const std::optional<QByteArray> &expected) override
    {
        ++writes;
        if (writeFailure)
            return std::unexpected(*writeFailure);
        if (bytes != expected && bytes != next)
            return std::unexpected(DraftError::changedStorage);
        bytes = next;
        return {};
    }
};

} // namespace draft_fixtures
