/*
 * Turns the drafts envelope into compact JSON and back, and decides which envelopes may be stored.
 * Encoding first walks the drafts to check their dates and estimate a size, then feeds one Writer
 * from the outer bracket inwards. Decoding builds the records member by member and gives up at the
 * first draft that does not fit, but it tests shape only, so isValid has to follow before the
 * result is relied on. Validity in turn depends on hasChanges, and fitsStorage encodes the whole
 * envelope to measure it.
 */
#include "collections/DraftEnvelope.h"

#include "collections/TextHelpers.h"
#include "platform/StrictBase64.h"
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

// Zero passes, as it is the revision a fresh DeskDraft starts with; DraftEnvelope::isValid
// separately demands at least 1.
bool revisionInRange(qint64 revision)
{
    return revision >= 0 && revision <= drafts::maxRevision;
}

// Normalises a copy so that plain == on SavedDesk can do the comparison. Only the name and note
// are trimmed; the space and the resources must match as they stand.
SavedDesk comparableContent(const SavedDesk &desk)
{
    SavedDesk copy = desk;
    copy.lastOpenedAt.reset();
    copy.name = trimWhitespace(copy.name);
    copy.note = trimWhitespace(copy.note);
    return copy;
}

// Covers the four places where a desk draft can carry a date, the base's last opening included.
// The encoder relies on this check, because Writer::number passes its value on untested.
bool finiteDates(const DeskDraft &draft)
{
    const auto finiteDesk
        = [](const SavedDesk &desk) { return !desk.lastOpenedAt || std::isfinite(*desk.lastOpenedAt); };
    return std::isfinite(draft.createdAt) && std::isfinite(draft.updatedAt) && finiteDesk(draft.desk)
        && (!draft.base || finiteDesk(*draft.base));
}

// A member without a string and a string that is no UUID both end as nullopt, so callers cannot
// tell the two apart.
std::optional<QUuid> uuidMember(const QCborMap &object, const QString &key)
{
    const auto text = jsonString(object, key);
    return text ? parseUuid(*text) : std::nullopt;
}

// A missing key arrives here as an undefined value, which is not a map, and so fails like a wrong
// type.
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
    // Every member is required. Testing them together here is what allows the dereferences below.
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
    // The values are positional and must follow the field order of DeskDraft; the two nullopts
    // stand for base and replacingLinkID, filled in below when present.
    DeskDraft draft {
        *id, *desk, std::nullopt, *copyID, *pending, *shows, std::nullopt, *createdAt, *updatedAt, *revision};
    // Optional members: missing or null is absent, anything else must have the right type.
    const QCborValue base = object.value(u"base"_s);
    if (!base.isUndefined() && !base.isNull()) {
        draft.base = deskMember(base);
        // A malformed base fails the whole draft. Left empty instead, it would turn an edit of an
        // existing desk into a new desk.
        if (!draft.base)
            return std::nullopt;
    }
    const QCborValue replacing = object.value(u"replacingLinkID"_s);
    if (!replacing.isUndefined() && !replacing.isNull()) {
        // The type is tested first because toString() gives an empty default for a value that is
        // not a string.
        draft.replacingLinkID = replacing.isString() ? parseUuid(replacing.toString()) : std::nullopt;
        if (!draft.replacingLinkID)
            return std::nullopt;
    }
    return draft;
}

// The encoder writes straight into one buffer: at 8 MiB a tree of values would copy every
// bookmark three times on the main thread. Keys in declared order, as the desks store writes them.
class Writer {
public:
    // The estimate only saves reallocations; a low one makes the buffer grow and changes nothing
    // in the output.
    explicit Writer(qsizetype estimate) { m_out.reserve(estimate); }
    // Moves the buffer out, so this is the last call on a writer.
    QByteArray take() { return std::move(m_out); }

    // Names go out unescaped, so they must be plain literals without quotes or backslashes.
    // Clearing the flag keeps a comma from landing between the colon and the value.
    void key(const char *name)
    {
        if (m_needsComma)
            m_out += ',';
        m_out += '"';
        m_out += name;
        m_out += "\":";
        m_needsComma = false;
    }
    // The comma here serves array elements: the second object of a list follows a finished one.
    // After key() the flag is already clear, so a member's bracket gets none.
    void open(char bracket)
    {
        if (m_needsComma)
            m_out += ',';
        m_out += bracket;
        m_needsComma = false;
    }
    // Commas are written only before an item, so a closing bracket never follows a stray one, and
    // an empty list comes out as [].
    void close(char bracket)
    {
        m_out += bracket;
        m_needsComma = true;
    }
    void text(const char *name, QStringView value)
    {
        key(name);
        platform::appendJsonString(m_out, value);
        m_needsComma = true;
    }
    void uuid(const char *name, const QUuid &value) { text(name, uuidText(value)); }
    void number(const char *name, double value)
    {
        key(name);
        platform::appendJsonNumber(m_out, value);
        m_needsComma = true;
    }
    void integer(const char *name, qint64 value)
    {
        key(name);
        m_out += QByteArray::number(value);
        m_needsComma = true;
    }
    void boolean(const char *name, bool value)
    {
        key(name);
        m_out += value ? "true" : "false";
        m_needsComma = true;
    }
    // Base64 is plain ASCII with nothing to escape.
    void bytes(const char *name, const QByteArray &value)
    {
        key(name);
        m_out += '"';
        platform::appendBase64(m_out, value);
        m_out += '"';
        m_needsComma = true;
    }

    // Writes an object without a key, so it belongs inside an open array.
    void resource(const DeskResource &resource)
    {
        open('{');
        uuid("id", resource.id);
        text("name", resource.name);
        text("kind", deskResourceKindText(resource.kind));
        text("location", resource.location);
        if (resource.bookmarkData)
            bytes("bookmarkData", *resource.bookmarkData);
        if (resource.bundleIdentifier)
            text("bundleIdentifier", *resource.bundleIdentifier);
        close('}');
    }
    void desk(const char *name, const SavedDesk &desk)
    {
        key(name);
        open('{');
        uuid("id", desk.id);
        text("name", desk.name);
        if (desk.spaceID)
            text("spaceID", *desk.spaceID);
        text("note", desk.note);
        key("resources");
        open('[');
        for (const DeskResource &resource : desk.resources)
            this->resource(resource);
        close(']');
        if (desk.lastOpenedAt)
            number("lastOpenedAt", *desk.lastOpenedAt);
        close('}');
    }
    void pocketDraft(const PocketDraft &draft)
    {
        open('{');
        uuid("id", draft.id);
        text("kind", pocketKindRawValue(draft.kind));
        text("text", draft.text);
        number("createdAt", draft.createdAt);
        number("updatedAt", draft.updatedAt);
        integer("revision", draft.revision);
        close('}');
    }
    void deskDraft(const DeskDraft &draft)
    {
        open('{');
        uuid("id", draft.id);
        desk("desk", draft.desk);
        if (draft.base)
            desk("base", *draft.base);
        uuid("copyID", draft.copyID);
        text("pendingLinkText", draft.pendingLinkText);
        boolean("showsLinkEntry", draft.showsLinkEntry);
        if (draft.replacingLinkID)
            uuid("replacingLinkID", *draft.replacingLinkID);
        number("createdAt", draft.createdAt);
        number("updatedAt", draft.updatedAt);
        integer("revision", draft.revision);
        close('}');
    }

private:
    QByteArray m_out;
    // True when a value has just ended at the current level. One flag is enough for all nesting
    // depths: after a close, the outer level holds at least the value just closed, whatever the
    // flag was before.
    bool m_needsComma = false;
};

// Three bytes per UTF-16 unit is the most UTF-8 needs before escaping, and Base64 grows data by a
// third: 300 bookmark bytes count as 400. The fixed 200s allow for keys, ids and punctuation.
qsizetype deskEstimate(const SavedDesk &desk)
{
    qsizetype size = 200 + 3 * (desk.name.size() + desk.note.size());
    for (const DeskResource &resource : desk.resources)
        size += 200 + 3 * (resource.name.size() + resource.location.size())
            + resource.bookmarkData.value_or(QByteArray()).size() * 4 / 3;
    return size;
}

} // namespace

bool hasSameDeskContent(const SavedDesk &a, const SavedDesk &b)
{
    return comparableContent(a) == comparableContent(b);
}

bool DeskDraft::hasChanges() const
{
    // The blank desk takes the draft's own id, because ids are part of the comparison; with
    // another id an untouched new desk would count as changed.
    const SavedDesk baseline = base.value_or(SavedDesk {desk.id, {}, std::nullopt, {}, {}, std::nullopt});
    if (!hasSameDeskContent(desk, baseline))
        return true;
    // Text left in a hidden link entry does not count as a change.
    if (!showsLinkEntry)
        return false;
    // Stays empty when the entry adds a link, so blank text is no change and other text is. When a
    // link is being replaced, its present location is the reference, and clearing the entry counts
    // as a change.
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
    // Resource ids must be unique, since replacingLinkID finds its link by id alone.
    QSet<QUuid> ids;
    for (const DeskResource &resource : desk.resources) {
        if (ids.contains(resource.id) || !resource.isValid())
            return false;
        ids.insert(resource.id);
    }
    if (desk.spaceID && hasMoreCharactersThan(*desk.spaceID, drafts::maxSpaceIDCharacters))
        return false;
    // The base must pass the full rules of a saved desk, while the desk being edited is held only
    // to the limits above. Equal ids tie the edit to the desk it began from.
    if (base && (base->id != desk.id || !base->isValid()))
        return false;
    // The link must still be among the draft's resources, so code that removes it or changes its
    // kind has to reset replacingLinkID too.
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
        // A reference, so setting it below marks the slot of this kind; a second draft of the same
        // kind then finds it true and fails.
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
        // Two separate rules: draft ids are unique, and no two drafts work on the same desk even
        // under different draft ids.
        if (draftIDs.contains(draft.id) || deskIDs.contains(draft.desk.id))
            return false;
        draftIDs.insert(draft.id);
        deskIDs.insert(draft.desk.id);
        // The counter moves only for drafts without a base: the first makes it 1 and passes, a
        // second makes it 2 and fails.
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
    // Encoding can still fail for a valid envelope, since isValid does not look at the last
    // opening time of the desk being edited; such an envelope does not fit.
    const auto bytes = encodeDraftEnvelope(*this);
    return bytes && bytes->size() <= drafts::maxFileBytes;
}

std::optional<QByteArray> encodeDraftEnvelope(const DraftEnvelope &envelope)
{
    // An empty envelope encodes to 36 bytes, so 64 covers the outer frame. The loops also finish
    // all date checks before the writer exists, so a refusal leaves no partial output.
    qsizetype estimate = 64;
    for (const PocketDraft &draft : envelope.pocket) {
        if (!std::isfinite(draft.createdAt) || !std::isfinite(draft.updatedAt))
            return std::nullopt;
        estimate += 200 + 3 * draft.text.size();
    }
    for (const DeskDraft &draft : envelope.desks) {
        if (!finiteDates(draft))
            return std::nullopt;
        estimate += 300 + 3 * draft.pendingLinkText.size() + deskEstimate(draft.desk)
            + (draft.base ? deskEstimate(*draft.base) : 0);
    }
    Writer out(estimate);
    out.open('{');
    out.integer("version", envelope.version);
    out.key("pocket");
    out.open('[');
    for (const PocketDraft &draft : envelope.pocket)
        out.pocketDraft(draft);
    out.close(']');
    out.key("desks");
    out.open('[');
    for (const DeskDraft &draft : envelope.desks)
        out.deskDraft(draft);
    out.close(']');
    out.close('}');
    return out.take();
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
    // Any integer version is accepted here; isValid is what refuses a version other than 1.
    if (!version || !pocketList.isArray() || !deskList.isArray())
        return std::nullopt;
    DraftEnvelope envelope {*version, {}, {}};
    for (const QCborValue &element : pocketList.toArray()) {
        auto draft = decodePocketDraft(element);
        // One bad draft rejects the whole envelope, so a caller never gets a shortened list that
        // it might then save over the rest.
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
