/*
 * Turns a focus session record into JSON bytes and back, with one set of rules guarding both
 * directions. encode() validates before it writes and decode() validates what it has read, so a
 * record that breaks the rules is neither stored nor handed to a session. Decoding runs from
 * coarse to fine: size, JSON syntax, version, member types and last the values. The first step
 * that fails decides the error, and message() supplies the sentence for it.
 */
#include "focus/FocusRecoverySnapshot.h"

#include "platform/StrictJson.h"

#include <QCborMap>

#include <cmath>

namespace plenk {

using namespace Qt::StringLiterals;

QString message(FocusRecoveryError error)
{
    switch (error) {
    case FocusRecoveryError::invalidSnapshot:
        return u"The saved Focus session could not be read. It has been left untouched."_s;
    case FocusRecoveryError::unsupportedVersion:
        return u"This Focus session was saved by a newer version of Plenk. It has been left untouched."_s;
    case FocusRecoveryError::tooLarge:
        return u"The saved Focus session is larger than expected. It has been left untouched."_s;
    case FocusRecoveryError::unavailable:
        return u"Plenk could not access the saved Focus session."_s;
    case FocusRecoveryError::changedStorage:
        return u"The saved Focus session changed elsewhere. Plenk has not replaced it."_s;
    case FocusRecoveryError::storageFailure:
        return u"Plenk could not safely save this Focus session. Try again before quitting."_s;
    case FocusRecoveryError::preservationFailed:
        return u"Plenk could not preserve the previous Focus session, so it has not been replaced."_s;
    }
    return {};
}

// These words are stored in the file; changing one makes existing snapshots of that phase decode
// as invalidSnapshot.
QString rawValue(FocusRecoveryPhase phase)
{
    switch (phase) {
    case FocusRecoveryPhase::idle:
        return u"idle"_s;
    case FocusRecoveryPhase::running:
        return u"running"_s;
    case FocusRecoveryPhase::paused:
        return u"paused"_s;
    case FocusRecoveryPhase::completed:
        return u"completed"_s;
    }
    return {};
}

// Searches through rawValue(), so the words are spelled in one place only. The match is
// case-sensitive ("Running" gives nullopt), and a new phase must be added to this list as well.
std::optional<FocusRecoveryPhase> focusRecoveryPhaseFromRawValue(QStringView text)
{
    for (const auto phase : {FocusRecoveryPhase::idle, FocusRecoveryPhase::running, FocusRecoveryPhase::paused,
             FocusRecoveryPhase::completed}) {
        if (text == rawValue(phase))
            return phase;
    }
    return std::nullopt;
}

namespace {

// encode() and decode() share these names. Renaming a required one makes existing files invalid,
// while a renamed bootID would silently read as absent.
const QString versionKey = u"version"_s;
const QString sessionIDKey = u"sessionID"_s;
const QString generationIDKey = u"generationID"_s;
const QString phaseKey = u"phase"_s;
const QString durationKey = u"duration"_s;
const QString remainingKey = u"remaining"_s;
const QString savedAtKey = u"savedAt"_s;
const QString continuousAtSaveKey = u"continuousAtSave"_s;
const QString bootIDKey = u"bootID"_s;
const QString completionAcknowledgedKey = u"completionAcknowledged"_s;

// A missing member, a wrong type and unparsable text all give nullopt; decode() reports each as
// invalidSnapshot.
std::optional<QUuid> uuidMember(const QCborMap &object, const QString &key)
{
    const auto text = platform::jsonString(object, key);
    return text ? platform::parseUuid(*text) : std::nullopt;
}

} // namespace

std::expected<void, FocusRecoveryError> FocusRecoverySnapshot::validate() const
{
    const auto invalid = std::unexpected(FocusRecoveryError::invalidSnapshot);
    if (version != currentVersion)
        return std::unexpected(FocusRecoveryError::unsupportedVersion);
    // One second to 24 hours. The finite test is needed because NaN makes both comparisons false
    // and would slip through.
    if (!std::isfinite(duration) || duration < 1.0 || duration > 86400.0)
        return invalid;
    // Relies on duration having passed its own check first. With a duration of 1500, a remaining
    // of 1500.5 is refused.
    if (!std::isfinite(remaining) || remaining < 0.0 || remaining > duration)
        return invalid;
    if (!std::isfinite(savedAt))
        return invalid;
    if (!std::isfinite(continuousAtSave) || continuousAtSave < 0.0)
        return invalid;
    if (bootID) {
        // The length is counted in UTF-8 bytes: 128 ASCII characters pass, but 65 two-byte
        // characters make 130 bytes and fail. An absent bootID is fine, an empty one is not.
        const qsizetype bytes = bootID->toUtf8().size();
        if (bytes < 1 || bytes > 128)
            return invalid;
    }
    switch (phase) {
    case FocusRecoveryPhase::idle:
        // Exact comparison works because an idle session gets its remaining time by assignment
        // from the duration.
        if (remaining != duration || !completionAcknowledged)
            return invalid;
        break;
    case FocusRecoveryPhase::running:
    case FocusRecoveryPhase::paused:
        // A countdown with nothing left has to be stored as completed, not as running or paused.
        if (!(remaining > 0.0) || !completionAcknowledged)
            return invalid;
        break;
    case FocusRecoveryPhase::completed:
        // Completed is the one phase in which completionAcknowledged may be false, so that flag is
        // not tested here.
        if (remaining != 0.0)
            return invalid;
        break;
    }
    return {};
}

std::expected<QByteArray, FocusRecoveryError> FocusRecoverySnapshot::encode() const
{
    if (const auto valid = validate(); !valid)
        return std::unexpected(valid.error());
    QCborMap object;
    object.insert(versionKey, version);
    object.insert(sessionIDKey, platform::uuidText(sessionID));
    object.insert(generationIDKey, platform::uuidText(generationID));
    object.insert(phaseKey, rawValue(phase));
    object.insert(durationKey, duration);
    object.insert(remainingKey, remaining);
    object.insert(savedAtKey, savedAt);
    object.insert(continuousAtSaveKey, continuousAtSave);
    // An absent bootID is left out of the object; decode() reads a missing member and a null alike
    // as absent.
    if (bootID)
        object.insert(bootIDKey, *bootID);
    object.insert(completionAcknowledgedKey, completionAcknowledged);
    QByteArray bytes = platform::toJson(object);
    // The same bound as in decode(), so whatever is written can also be read back.
    if (bytes.size() > sizeLimit)
        return std::unexpected(FocusRecoveryError::tooLarge);
    return bytes;
}

std::expected<FocusRecoverySnapshot, FocusRecoveryError> FocusRecoverySnapshot::decode(const QByteArray &bytes)
{
    const auto invalid = std::unexpected(FocusRecoveryError::invalidSnapshot);
    // Checked before parsing, so an oversized file never reaches the parser.
    if (bytes.size() > sizeLimit)
        return std::unexpected(FocusRecoveryError::tooLarge);
    const auto document = platform::parseJson(bytes);
    if (!document || !document->isMap())
        return invalid;
    const QCborMap object = document->toMap();

    // The version is read on its own first, so another version is recognised whatever the rest holds.
    const auto version = platform::jsonInteger(object, versionKey);
    if (!version)
        return invalid;
    if (*version != currentVersion)
        return std::unexpected(FocusRecoveryError::unsupportedVersion);

    FocusRecoverySnapshot snapshot;
    snapshot.version = *version;
    const auto sessionID = uuidMember(object, sessionIDKey);
    const auto generationID = uuidMember(object, generationIDKey);
    const auto phaseText = platform::jsonString(object, phaseKey);
    // An unknown word gives nullopt and is caught below together with the missing members.
    const auto phase = phaseText ? focusRecoveryPhaseFromRawValue(*phaseText) : std::nullopt;
    const auto duration = platform::jsonNumber(object, durationKey);
    const auto remaining = platform::jsonNumber(object, remainingKey);
    const auto savedAt = platform::jsonNumber(object, savedAtKey);
    const auto continuousAtSave = platform::jsonNumber(object, continuousAtSaveKey);
    const auto acknowledged = platform::jsonBool(object, completionAcknowledgedKey);
    // bootID is not in this list because it is optional; it gets its own test below.
    if (!sessionID || !generationID || !phase || !duration || !remaining || !savedAt || !continuousAtSave
        || !acknowledged)
        return invalid;
    const QCborValue bootID = object.value(bootIDKey);
    if (bootID.isString())
        snapshot.bootID = bootID.toString();
    else if (!bootID.isUndefined() && !bootID.isNull())
        return invalid;

    snapshot.sessionID = *sessionID;
    snapshot.generationID = *generationID;
    snapshot.phase = *phase;
    snapshot.duration = *duration;
    snapshot.remaining = *remaining;
    snapshot.savedAt = *savedAt;
    snapshot.continuousAtSave = *continuousAtSave;
    snapshot.completionAcknowledged = *acknowledged;
    // The types are right by now, but the values may still contradict each other, for example a
    // paused session with zero seconds remaining.
    if (const auto valid = snapshot.validate(); !valid)
        return std::unexpected(valid.error());
    return snapshot;
}

} // namespace plenk
