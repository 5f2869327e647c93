/*
 * Keeps the saved desks as one JSON value in the user defaults and sets a value it cannot fully
 * read aside instead of overwriting it. Loading turns the stored bytes into either a desk list or
 * a recovery record with the reason. Saving and deleting edit a copy of the list and pass it to
 * one write routine, which first makes a verified backup file if a recovery is pending, then
 * stores the new bytes, and only then changes the list in memory. A busy flag shared by saving,
 * deleting, loading and resource creation lets one of them run at a time.
 */
#include "collections/SavedDesks.h"

#include "platform/AppPaths.h"
#include "platform/CompareAndWrite.h"
#include "platform/DurableFile.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QPromise>

#include <sys/stat.h>

namespace plenk {

using platform::jsonInteger;
using platform::parseJson;
using platform::parseUuid;

QString savedDesksRecoveryMessage(const SavedDesksRecovery &recovery)
{
    // Our own wording: every sentence says the stored desks are kept as they were.
    switch (recovery.issue) {
    case SavedDesksRecovery::Issue::unsupportedVersion:
        return QStringLiteral("These saved desks come from a newer version of Plenk and were left untouched.");
    case SavedDesksRecovery::Issue::unreadable:
        return QStringLiteral("The saved desks could not be read and were left untouched.");
    case SavedDesksRecovery::Issue::oversized:
        return QStringLiteral("The saved desks are too large to read and were left untouched.");
    case SavedDesksRecovery::Issue::partial:
        return QStringLiteral("Some saved desks could not be read. The others are shown, and the saved desks were left "
                              "untouched.");
    case SavedDesksRecovery::Issue::unavailable:
        return QStringLiteral("The saved desks could not be opened and were left untouched.");
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler that
    // checks enum switches can point out a new issue that has no message.
    return {};
}

// ---- storage

UserDefaultsSavedDesksStorage::UserDefaultsSavedDesksStorage(
    platform::UserDefaults &defaults, const QString &backupDirectory)
    : m_defaults(defaults)
    , m_backupDirectory(backupDirectory.isEmpty()
              ? platform::AppPaths::fromEnvironment().dataRoot + QStringLiteral("/SavedDesksRecovery")
              : backupDirectory)
{
}

// The defaults hold just the file name, so it is joined to the backup directory here. Prefix,
// suffix and separator checks keep the result directly inside that directory.
std::optional<QString> UserDefaultsSavedDesksStorage::recoveryCopyURL() const
{
    const auto name = m_defaults.stringValue(recoveryCopyKey);
    if (!name || !name->startsWith(u"SavedDesks-") || !name->endsWith(u".plenk-desks-backup"))
        return std::nullopt;
    if (name->contains(u'/') || name->contains(u'\\'))
        return std::nullopt;
    const QString candidate = m_backupDirectory + u'/' + *name;
    struct stat info { };
    // lstat does not follow links, so a symbolic link under this name fails S_ISREG, as does a
    // directory.
    if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return candidate;
}

// A missing key is a success with an empty optional, while a value of another type is an error.
// load() depends on the difference: the first means no desks yet, the second starts a recovery.
std::expected<std::optional<QByteArray>, SavedDesksStorageError> UserDefaultsSavedDesksStorage::storedData() const
{
    const QCborValue value = m_defaults.value(savedKey);
    if (value.isUndefined())
        return std::optional<QByteArray>();
    if (!value.isByteArray())
        return std::unexpected(SavedDesksStorageError::incompatibleValue);
    return std::optional(value.toByteArray());
}

// Gives writeDesks() something to back up when storedData() refused the value for its type. Text
// is kept as UTF-8 and other types as JSON, so that copy holds the content but not the original
// CBOR type.
std::optional<QByteArray> UserDefaultsSavedDesksStorage::storedValueCopy() const
{
    const QCborValue value = m_defaults.value(savedKey);
    if (value.isUndefined())
        return std::nullopt;
    if (value.isByteArray())
        return value.toByteArray();
    if (value.isString())
        return value.toString().toUtf8();
    return platform::toJson(value);
}

std::expected<void, SavedDesksStorageError> UserDefaultsSavedDesksStorage::store(const QByteArray &bytes)
{
    if (!m_defaults.setValue(savedKey, bytes))
        return std::unexpected(SavedDesksStorageError::writeFailed);
    return {};
}

// Succeeds only when the file is written, read back equal and its name recorded, in that order.
// The name goes last so that the defaults never point to a copy that failed the comparison.
std::expected<QString, SavedDesksStorageError> UserDefaultsSavedDesksStorage::writeRecoveryCopy(const QByteArray &bytes)
{
    const auto failed = std::unexpected(SavedDesksStorageError::backupFailed);
    if (!platform::ensurePrivateFolder(m_backupDirectory))
        return failed;
    // A fresh name each time: a copy is never overwritten, so an earlier one survives a later one.
    const QString name = QStringLiteral("SavedDesks-") + platform::uuidText(platform::newUuid())
        + QStringLiteral(".plenk-desks-backup");
    // Mode 0600 limits the copy to its owner.
    const auto written = platform::writeFileDurably(
        m_backupDirectory, name, bytes, platform::ReplaceMode::noReplace, QStringLiteral(".plenk-desks-"), {}, 0600);
    if (!written.ok())
        return failed;
    const QString path = m_backupDirectory + u'/' + name;
    // Optional hook that runs between the write and the check, so whatever it does to the file is
    // seen by the comparison below.
    if (beforeReadBack)
        beforeReadBack(path);
    const auto back = platform::readStoredFile(path, {.limit = bytes.size(), .singleLink = true});
    if (!back || !*back || **back != bytes)
        return failed;
    if (!m_defaults.setValue(recoveryCopyKey, name))
        return failed;
    return path;
}

// ---- the store

SavedDesks::SavedDesks(platform::UserDefaults &defaults, Clock now, std::unique_ptr<SavedDesksStorage> storage,
    std::unique_ptr<DeskResourceWorker> worker, QObject *parent)
    : QObject(parent)
    , m_storage(storage ? std::move(storage) : std::make_unique<UserDefaultsSavedDesksStorage>(defaults))
    , m_worker(worker ? std::move(worker) : std::make_unique<DeskResourceWorker>())
    , m_now(now ? std::move(now)
                : Clock([] { return platform::unixToReference(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0); }))
{
    // Assigned without a signal, as nothing can be connected during construction.
    m_recoveryBackupURL = m_storage->recoveryCopyURL();
    load();
}

SavedDesks::~SavedDesks() = default;

// Like the setters below, returns early when nothing changes and assigns before emitting, so a
// slot that reads the property sees the new value.
void SavedDesks::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged(busy);
}

void SavedDesks::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void SavedDesks::setDesks(const QList<SavedDesk> &desks)
{
    if (m_desks == desks)
        return;
    m_desks = desks;
    Q_EMIT desksChanged();
}

void SavedDesks::setRecovery(const std::optional<SavedDesksRecovery> &recovery)
{
    if (m_recovery == recovery)
        return;
    m_recovery = recovery;
    Q_EMIT recoveryChanged();
}

// Starts from an empty list with no recovery or error, so each early return below leaves m_desks
// empty. Does nothing while an operation is running.
void SavedDesks::load()
{
    if (m_isBusy)
        return;
    setDesks({});
    setRecovery(std::nullopt);
    setErrorMessage({});
    using Issue = SavedDesksRecovery::Issue;
    const auto keepApart = [this](Issue issue, qint64 version = 0) {
        setRecovery(SavedDesksRecovery {issue, version, {}, std::nullopt});
    };

    const auto stored = m_storage->storedData();
    if (!stored) {
        // With no bytes held, writeDesks() falls back to storedValueCopy() for its backup.
        m_storedBytes.reset();
        keepApart(Issue::unavailable);
        return;
    }
    // Kept before any check on the content, so the exact original bytes are at hand for the backup
    // even if they prove too large or unreadable.
    m_storedBytes = *stored;
    if (!m_storedBytes)
        return;
    const QByteArray &bytes = *m_storedBytes;
    if (bytes.size() > savedDesksByteLimit) {
        keepApart(Issue::oversized);
        return;
    }
    // One parse; the tree is then taken apart as the records are read, so it is never copied and
    // each desk's part is released once its record is made.
    auto parsed = parseJson(bytes);
    if (!parsed || !parsed->isMap()) {
        keepApart(Issue::unreadable);
        return;
    }
    QCborMap root = parsed->toMap();
    // Releases the second reference to the shared map; otherwise take() below would have to detach
    // and copy it.
    parsed.reset();
    // Read before the desks, so a value with another version number is reported as
    // unsupportedVersion even if its desks have a different shape.
    const auto version = jsonInteger(root, QStringLiteral("version"));
    if (!version) {
        keepApart(Issue::unreadable);
        return;
    }
    if (*version != 1) {
        keepApart(Issue::unsupportedVersion, *version);
        return;
    }
    QCborValue list = root.take(QStringLiteral("desks"));
    root = QCborMap();
    if (!list.isArray()) {
        keepApart(Issue::unreadable);
        return;
    }
    QCborArray array = list.toArray();
    list = QCborValue();
    const qsizetype total = array.size();

    // Ids are counted by value, whatever their case: a record whose id appears twice is not
    // taken, since either could be the one the user meant.
    QHash<QUuid, int> idCounts;
    // Counts the id of every map element, including records that turn out to be invalid, so a
    // damaged twin also rules out the readable one.
    for (const QCborValue &element : std::as_const(array)) {
        if (!element.isMap())
            continue;
        const QCborValue id = element.toMap().value(QStringLiteral("id"));
        if (!id.isString())
            continue;
        if (const auto uuid = parseUuid(id.toString()))
            ++idCounts[*uuid];
    }

    QList<SavedDesk> taken;
    // Stops at maximumDeskCount; records beyond it are not taken and so count as left out below.
    for (qsizetype i = 0; i < total && taken.size() < maximumDeskCount; ++i) {
        // Moved out of the list, so the desk's part of the tree is freed when its record is made.
        QCborValue element = std::as_const(array).at(i);
        array[i] = QCborValue();
        if (!element.isMap())
            continue;
        auto desk = SavedDesk::fromJsonObject(element.toMap());
        if (!desk || idCounts.value(desk->id) != 1 || !desk->isValid())
            continue;
        taken.append(std::move(*desk));
    }
    // An empty array passes too, as 0 equals 0. With five records of which two share an id, three
    // are taken and the recovery carries those three and a count of 2, while m_desks stays empty.
    if (taken.size() == total) {
        setDesks(taken);
        return;
    }
    setRecovery(SavedDesksRecovery {Issue::partial, 0, taken, int(total - taken.size())});
}

// Returns false so that callers can report and leave in one statement. The desks and the stored
// value are not touched.
bool SavedDesks::refuse(DeskResourceError error)
{
    setErrorMessage(deskResourceErrorMessage(error));
    return false;
}

// Must match what load() accepts: a map with version 1 and a desks array. Changing the number here
// alone would make the next load report unsupportedVersion.
QByteArray SavedDesks::encodeStoredValue(const QList<SavedDesk> &desks)
{
    QCborArray list;
    for (const SavedDesk &desk : desks)
        list.append(desk.toJsonObject());
    QCborMap root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("desks"), list);
    return platform::toJson(root);
}

// The order matters: backup, store, then memory. If either of the first two fails, the desks and
// the pending recovery stay as they were, and a later attempt makes a new copy.
bool SavedDesks::writeDesks(const QList<SavedDesk> &desks)
{
    // Our own sentence: the store has none for a failed write.
    const QString notWritten = QStringLiteral("The saved desks could not be written and were left untouched.");
    if (m_recovery) {
        // The damaged value is replaced only once a verified copy of it exists. A value that is
        // not bytes has no storedBytes, so the copy is taken from the value itself.
        const std::optional<QByteArray> old = m_storedBytes ? m_storedBytes : m_storage->storedValueCopy();
        // Nothing to copy means the key no longer holds a value, so the write goes ahead without a
        // backup.
        if (old) {
            const auto copy = m_storage->writeRecoveryCopy(*old);
            if (!copy) {
                setErrorMessage(notWritten);
                return false;
            }
            if (m_recoveryBackupURL != *copy) {
                m_recoveryBackupURL = *copy;
                Q_EMIT recoveryBackupURLChanged();
            }
        }
    }
    const QByteArray bytes = encodeStoredValue(desks);
    if (!m_storage->store(bytes)) {
        setErrorMessage(notWritten);
        return false;
    }
    m_storedBytes = bytes;
    // Ends the recovery, so later writes go straight to the store without another copy.
    setRecovery(std::nullopt);
    setDesks(desks);
    setErrorMessage({});
    return true;
}

// Replaces the desk with the same id in place, keeping its position, or appends a new one. A full
// list therefore still accepts changes to desks it already holds.
bool SavedDesks::saveDesk(const SavedDesk &desk)
{
    if (m_isBusy)
        return refuse(DeskResourceError::busy);
    setBusy(true);
    // Created after the busy check, so a refused call cannot clear the flag of the operation in
    // progress. It is released after writeDesks() has emitted its signals, so a directly connected
    // slot that tries to save again is refused as busy.
    const auto done = qScopeGuard([this] { setBusy(false); });

    QList<SavedDesk> next = m_desks;
    const auto existing = std::find_if(next.begin(), next.end(), [&](const SavedDesk &d) { return d.id == desk.id; });
    if (existing == next.end() && next.size() >= maximumDeskCount)
        return refuse(DeskResourceError::full);
    QSet<QString> locations;
    QSet<QString> bundles;
    for (const DeskResource &resource : desk.resources) {
        // Bundle identifiers are compared in lower case, so com.example.App and com.example.app
        // clash, while locations must match exactly. Resources without an identifier are compared
        // by location alone.
        const QString bundle = resource.bundleIdentifier.value_or(QString()).toLower();
        if (locations.contains(resource.location) || (resource.bundleIdentifier && bundles.contains(bundle)))
            return refuse(DeskResourceError::duplicateResource);
        locations.insert(resource.location);
        if (resource.bundleIdentifier)
            bundles.insert(bundle);
    }
    // Checked after the loop, so a repeated resource is reported as duplicateResource rather than
    // as a general invalidDesk.
    if (!desk.isValid())
        return refuse(DeskResourceError::invalidDesk);
    if (existing != next.end())
        *existing = desk;
    else
        next.append(desk);
    return writeDesks(next);
}

bool SavedDesks::deleteDesk(const QUuid &id)
{
    if (m_isBusy)
        return refuse(DeskResourceError::busy);
    setBusy(true);
    const auto done = qScopeGuard([this] { setBusy(false); });
    QList<SavedDesk> next = m_desks;
    // An id that matches no desk removes nothing, and the list is still written.
    next.removeIf([&](const SavedDesk &d) { return d.id == id; });
    return writeDesks(next);
}

// Hands the new resource to the caller through the future and adds it to no desk; that takes a
// later saveDesk(). An empty optional means failure, with the reason in the error message.
QFuture<std::optional<DeskResource>> SavedDesks::makeResource(const QUrl &url, DeskResourceKind kind)
{
    if (m_isBusy) {
        refuse(DeskResourceError::busy);
        // A future that is already finished, so the caller handles a refusal the same way as a
        // failed result.
        QPromise<std::optional<DeskResource>> refused;
        refused.start();
        refused.addResult(std::nullopt);
        refused.finish();
        return refused.future();
    }
    setBusy(true);
    // The busy flag stays set until this continuation runs, so saves, deletes and loads are held
    // off meanwhile. Passing this as context runs it in this object's thread and drops it if the
    // object is destroyed first.
    return m_worker->makeResource(url, kind).then(this, [this](const DeskResourceResult &result) {
        setBusy(false);
        if (!result) {
            setErrorMessage(result.error().message());
            return std::optional<DeskResource>();
        }
        setErrorMessage({});
        return std::optional(*result);
    });
}

} // namespace plenk
