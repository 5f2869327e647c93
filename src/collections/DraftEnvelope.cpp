#include "collections/DraftEnvelope.h"

#include "collections/TextHelpers.h"
#include "platform/StrictJson.h"

#include <QCborArray>
#include <QCborMap>
#include <QSet>

#include <cmath>

namespace plenk {

using namespace Qt::StringLiterals;
using platform::jsonBool;
using platform::jsonInteger;
using platform::jsonNumber;
using platform::jsonString;
using platform::parseUuid;
using platform::uuidText;

namespace {

bool revisionInRange(qint64 revision)
{
    return revision >= 0 && revision <= drafts::maxRevision;
}

SavedDesk comparableContent(const SavedDesk &desk)
{
    SavedDesk copy = desk;
    copy.lastOpenedAt.reset();
    copy.name = trimWhitespace(copy.name);
    copy.note = trimWhitespace(copy.note);
    return copy;
}

bool finiteDates(const DeskDraft &draft)
{
    const auto finiteDesk
        = [](const SavedDesk &desk) { return !desk.lastOpenedAt || std::isfinite(*desk.lastOpenedAt); };
    return std::isfinite(draft.createdAt) && std::isfinite(draft.updatedAt) && finiteDesk(draft.desk)
        && (!draft.base || finiteDesk(*draft.base));
}

std::optional<QUuid> uuidMember(const QCborMap &object, const QString &key)
{
    const auto text = jsonString(object, key);
    return text ? parseUuid(*text) : std::nullopt;
}

std::optional<SavedDesk> deskMember(const QCborValue &value)
{
    return value.isMap() ? SavedDesk::fromJsonObject(value.toMap()) : std::nullopt;
}

std::optional<PocketDraft> decodePocketDraft(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap object = value.toMap();
    const auto id = uuidMember(object, u"id"_s);
    const auto kindText = jsonString(object, u"kind"_s);
    const auto text = jsonString(object, u"text"_s);
    const auto createdAt = jsonNumber(object, u"createdAt"_s);
    const auto updatedAt = jsonNumber(object, u"updatedAt"_s);
    const auto revision = jsonInteger(object, u"revision"_s);
    if (!id || !kindText || !text || !createdAt || !updatedAt || !revision)
        return std::nullopt;
    const auto kind = pocketKindFromRawValue(*kindText);
    if (!kind)
        return std::nullopt;
    return PocketDraft {*id, *kind, *text, *createdAt, *updatedAt, *revision};
}

std::optional<DeskDraft> decodeDeskDraft(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap object = value.toMap();
    const auto id = uuidMember(object, u"id"_s);
    const auto desk = deskMember(object.value(u"desk"_s));
    const auto copyID = uuidMember(object, u"copyID"_s);
    const auto pending = jsonString(object, u"pendingLinkText"_s);
    const auto shows = jsonBool(object, u"showsLinkEntry"_s);
    const auto createdAt = jsonNumber(object, u"createdAt"_s);
    const auto updatedAt = jsonNumber(object, u"updatedAt"_s);
    const auto revision = jsonInteger(object, u"revision"_s);
    if (!id || !desk || !copyID || !pending || !shows || !createdAt || !updatedAt || !revision)
        return std::nullopt;
    DeskDraft draft {
        *id, *desk, std::nullopt, *copyID, *pending, *shows, std::nullopt, *createdAt, *updatedAt, *revision};
    // Optional members: missing or null is absent, anything else must have the right type.
    const QCborValue base = object.value(u"base"_s);
    if (!base.isUndefined() && !base.isNull()) {
        draft.base = deskMember(base);
        if (!draft.base)
            return std::nullopt;
    }
    const QCborValue replacing = object.value(u"replacingLinkID"_s);
    if (!replacing.isUndefined() && !replacing.isNull()) {
        draft.replacingLinkID = replacing.isString() ? parseUuid(replacing.toString()) : std::nullopt;
        if (!draft.replacingLinkID)
            return std::nullopt;
    }
    return draft;
}

QCborMap encodePocketDraft(const PocketDraft &draft)
{
    QCborMap object;
    object.insert(u"id"_s, uuidText(draft.id));
    object.insert(u"kind"_s, pocketKindRawValue(draft.kind));
    object.insert(u"text"_s, draft.text);
    object.insert(u"createdAt"_s, draft.createdAt);
    object.insert(u"updatedAt"_s, draft.updatedAt);
    object.insert(u"revision"_s, draft.revision);
    return object;
}

QCborMap encodeDeskDraft(const DeskDraft &draft)
{
    QCborMap object;
    object.insert(u"id"_s, uuidText(draft.id));
    object.insert(u"desk"_s, draft.desk.toJsonObject());
    if (draft.base)
        object.insert(u"base"_s, draft.base->toJsonObject());
    object.insert(u"copyID"_s, uuidText(draft.copyID));
    object.insert(u"pendingLinkText"_s, draft.pendingLinkText);
    object.insert(u"showsLinkEntry"_s, draft.showsLinkEntry);
    if (draft.replacingLinkID)
        object.insert(u"replacingLinkID"_s, uuidText(*draft.replacingLinkID));
    object.insert(u"createdAt"_s, draft.createdAt);
    object.insert(u"updatedAt"_s, draft.updatedAt);
    object.insert(u"revision"_s, draft.revision);
    return object;
}

} // namespace

bool hasSameDeskContent(const SavedDesk &a, const SavedDesk &b)
{
    return comparableContent(a) == comparableContent(b);
}

bool DeskDraft::hasChanges() const
{
    const SavedDesk baseline = base.value_or(SavedDesk {desk.id, {}, std::nullopt, {}, {}, std::nullopt});
    if (!hasSameDeskContent(desk, baseline))
        return true;
    if (!showsLinkEntry)
        return false;
    QString reference;
    if (replacingLinkID) {
        for (const DeskResource &resource : desk.resources) {
            if (resource.id == *replacingLinkID) {
                reference = resource.location;
                break;
            }
        }
    }
    return trimWhitespace(pendingLinkText) != reference;
}

bool DeskDraft::isValid() const
{
    if (!revisionInRange(revision) || !std::isfinite(createdAt) || !std::isfinite(updatedAt))
        return false;
    if (hasMoreCharactersThan(desk.name, drafts::maxDeskNameCharacters)
        || hasMoreCharactersThan(desk.note, drafts::maxDeskNoteCharacters)
        || hasMoreCharactersThan(pendingLinkText, drafts::maxPendingLinkCharacters))
        return false;
    if (desk.resources.size() > maximumDeskResourceCount)
        return false;
    QSet<QUuid> ids;
    for (const DeskResource &resource : desk.resources) {
        if (ids.contains(resource.id) || !resource.isValid())
            return false;
        ids.insert(resource.id);
    }
    if (desk.spaceID && hasMoreCharactersThan(*desk.spaceID, drafts::maxSpaceIDCharacters))
        return false;
    if (base && (base->id != desk.id || !base->isValid()))
        return false;
    if (replacingLinkID) {
        const bool found = std::any_of(desk.resources.cbegin(), desk.resources.cend(),
            [&](const DeskResource &r) { return r.id == *replacingLinkID && r.kind == DeskResourceKind::link; });
        if (!found)
            return false;
    }
    return true;
}

bool DraftEnvelope::isValid() const
{
    if (version != 1 || pocket.size() > drafts::maxPocketDrafts || desks.size() > drafts::maxDeskDrafts)
        return false;
    QSet<QUuid> pocketIDs;
    bool kindSeen[2] = {false, false}; // text, link
    for (const PocketDraft &draft : pocket) {
        if (!draft.isValid() || draft.revision < 1 || trimWhitespace(draft.text).isEmpty())
            return false;
        bool &seen = kindSeen[draft.kind == PocketKind::text ? 0 : 1];
        if (pocketIDs.contains(draft.id) || seen)
            return false;
        pocketIDs.insert(draft.id);
        seen = true;
    }
    QSet<QUuid> draftIDs;
    QSet<QUuid> deskIDs;
    int newDesks = 0;
    for (const DeskDraft &draft : desks) {
        if (draftIDs.contains(draft.id) || deskIDs.contains(draft.desk.id))
            return false;
        draftIDs.insert(draft.id);
        deskIDs.insert(draft.desk.id);
        if (!draft.base && ++newDesks > 1)
            return false;
        if (draft.revision < 1 || !draft.isValid() || !draft.hasChanges())
            return false;
    }
    return true;
}

bool DraftEnvelope::fitsStorage() const
{
    if (!isValid())
        return false;
    const auto bytes = encodeDraftEnvelope(*this);
    return bytes && bytes->size() <= drafts::maxFileBytes;
}

std::optional<QByteArray> encodeDraftEnvelope(const DraftEnvelope &envelope)
{
    QCborArray pocketList;
    for (const PocketDraft &draft : envelope.pocket) {
        if (!std::isfinite(draft.createdAt) || !std::isfinite(draft.updatedAt))
            return std::nullopt;
        pocketList.append(encodePocketDraft(draft));
    }
    QCborArray deskList;
    for (const DeskDraft &draft : envelope.desks) {
        if (!finiteDates(draft))
            return std::nullopt;
        deskList.append(encodeDeskDraft(draft));
    }
    QCborMap root;
    root.insert(u"version"_s, envelope.version);
    root.insert(u"pocket"_s, pocketList);
    root.insert(u"desks"_s, deskList);
    return platform::toJson(root);
}

std::optional<DraftEnvelope> decodeDraftEnvelope(const QByteArray &bytes)
{
    const auto parsed = platform::parseJson(bytes);
    if (!parsed || !parsed->isMap())
        return std::nullopt;
    const QCborMap root = parsed->toMap();
    const auto version = jsonInteger(root, u"version"_s);
    const QCborValue pocketList = root.value(u"pocket"_s);
    const QCborValue deskList = root.value(u"desks"_s);
    if (!version || !pocketList.isArray() || !deskList.isArray())
        return std::nullopt;
    DraftEnvelope envelope {*version, {}, {}};
    for (const QCborValue &element : pocketList.toArray()) {
        auto draft = decodePocketDraft(element);
        if (!draft)
            return std::nullopt;
        envelope.pocket.append(std::move(*draft));
    }
    for (const QCborValue &element : deskList.toArray()) {
        auto draft = decodeDeskDraft(element);
        if (!draft)
            return std::nullopt;
        envelope.desks.append(std::move(*draft));
    }
    return envelope;
}

} // namespace plenk
