/*
 * Checks which draft envelopes count as valid, how they are written to and read from JSON, and the
 * largest encoding that storage accepts. Small builders start from an envelope that passes and
 * change one part of it, so a refused row points at the rule it breaks. Decoding and validity are
 * tested as separate steps: JSON of the right shape decodes even when isValid then refuses its
 * content. fitsStorage is the stricter question, since it also needs the envelope to be encodable
 * and within the size limit. The last test pins the wording of two error messages.
 */
#include "collections/DraftEnvelope.h"

#include "collections/DraftFixtures.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace plenk;
using namespace draft_fixtures;
using namespace Qt::StringLiterals;

namespace {

// The highest accepted revision is one below this value, so adding one to an accepted revision
// cannot overflow.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Everything but the version comes from an envelope that passes, so a refusal can only be due to
// the version.
DraftEnvelope withVersion(qint64 version)
{
    DraftEnvelope e = envelope({textDraft()});
    e.version = version;
    return e;
}

// The callback edits a local draft before the envelope is built from it. The auto parameter makes
// this a template, so each row can pass its own lambda.
DraftEnvelope pocketWith(auto change)
{
    PocketDraft d = textDraft();
    change(d);
    return envelope({d});
}

// The draft from editDraft has a base, which is why callbacks may dereference d.base without
// testing it.
DraftEnvelope deskWith(auto change)
{
    DeskDraft d = editDraft(1);
    change(d);
    return envelope({}, {d});
}

} // namespace

// Qt Test runs a function ending in _data once to fill the table, then runs the function of the
// same name without that ending for each row.
class TstDraftEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validity_data();
    void validity();
    void encodesExactly();
    void roundTrip();
    void decoding_data();
    void decoding();
    void nonFiniteDatesAreNotEncoded();
    void sizeLimit();
    void messages();
};

// Rows come in groups: version, pocket drafts, blank or unchanged desk drafts, links being
// replaced, then limits on counts and repeated ids. Accepted neighbours stand beside refused ones
// to show where a rule begins.
void TstDraftEnvelope::validity_data()
{
    QTest::addColumn<DraftEnvelope>("envelope");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty") << envelope() << true;
    QTest::newRow("version 0") << withVersion(0) << false;
    QTest::newRow("version 2") << withVersion(2) << false;
    QTest::newRow("text and link") << envelope({textDraft(), linkDraft()}) << true;
    PocketDraft secondText = textDraft(u"Other"_s);
    // With an id of its own, the second draft shares only its kind with the first, so the row
    // cannot fail on a repeated id.
    secondText.id = uuid(3);
    QTest::newRow("two text drafts") << envelope({textDraft(), secondText}) << false;
    PocketDraft sameID = linkDraft();
    // The reverse of the row above: the kinds differ and only the id is shared.
    sameID.id = textDraft().id;
    QTest::newRow("text and link with one id") << envelope({textDraft(), sameID}) << false;
    QTest::newRow("three pocket drafts") << envelope({textDraft(), linkDraft(), secondText}) << false;
    QTest::newRow("image kind") << pocketWith([](PocketDraft &d) { d.kind = PocketKind::image; }) << false;
    QTest::newRow("blank text") << envelope({textDraft(u" \n\t "_s)}) << false;
    // Revisions in an envelope run from 1 to 2^63-2: -1, 0 and 2^63-1 are refused.
    QTest::newRow("revision -1") << envelope({textDraft(u"a"_s, -1)}) << false;
    QTest::newRow("revision 0 in a file") << envelope({textDraft(u"a"_s, 0)}) << false;
    QTest::newRow("revision 2^63-2") << envelope({textDraft(u"a"_s, int64Max - 1)}) << true;
    QTest::newRow("revision 2^63-1") << envelope({textDraft(u"a"_s, int64Max)}) << false;
    QTest::newRow("desk revision 2^63-1") << deskWith([](DeskDraft &d) { d.revision = int64Max; }) << false;
    QTest::newRow("text of 100,000") << envelope({textDraft(QString(100'000, u'a'))}) << true;
    QTest::newRow("text of 100,001") << envelope({textDraft(QString(100'001, u'a'))}) << false;
    // This length is well within what a text draft may hold, so the two kinds are not judged
    // alike.
    QTest::newRow("link of 8,193") << envelope({linkDraft(QString(8'193, u'a'))}) << false;
    QTest::newRow("NaN createdAt") << pocketWith([](PocketDraft &d) { d.createdAt = notANumber; }) << false;
    QTest::newRow("infinite updatedAt") << pocketWith([](PocketDraft &d) {
        d.updatedAt = std::numeric_limits<double>::infinity();
    }) << false;
    QTest::newRow("NaN desk draft date") << deskWith([](DeskDraft &d) { d.updatedAt = notANumber; }) << false;

    // A new desk with nothing in it is kept only for an address being typed. That needs both an
    // open entry and text that is not blank, so of these four rows only the third passes.
    QTest::newRow("blank new desk, entry closed") << envelope({}, {newDeskDraft()}) << false;
    QTest::newRow("blank new desk, entry open and blank") << envelope({}, {newDeskDraft(true, u"  "_s)}) << false;
    QTest::newRow("blank new desk, entry open with an address")
        << envelope({}, {newDeskDraft(true, u"https://example.com"_s)}) << true;
    QTest::newRow("blank new desk, address typed, entry closed")
        << envelope({}, {newDeskDraft(false, u"https://example.com"_s)}) << false;
    // The working desk is first made equal to its base, then given another lastOpenedAt. That
    // field does not count as an edit, so the draft holds nothing to keep and is refused.
    QTest::newRow("edit only in lastOpenedAt") << deskWith([](DeskDraft &d) {
        d.desk = *d.base;
        d.desk.lastOpenedAt = 5.0;
    }) << false;
    // Names and notes are compared without surrounding white space, so added spaces, tabs and line
    // breaks are no edit either.
    QTest::newRow("edit only in spaces around name and note") << deskWith([](DeskDraft &d) {
        d.desk = *d.base;
        d.desk.name = u"  "_s + d.desk.name + u"\n"_s;
        d.desk.note = u"\t"_s + d.desk.note;
    }) << false;
    const auto onExistingLink = [](const QString &pending) {
        return deskWith([pending](DeskDraft &d) {
            // The link goes into the base before the base is copied to the working desk. Both
            // desks are then equal, and the pending address is the only thing that can make the
            // draft an edit.
            d.base->resources = {linkResource(1, u"https://example.com/a"_s)};
            d.desk = *d.base;
            d.showsLinkEntry = true;
            d.replacingLinkID = d.desk.resources.first().id;
            d.pendingLinkText = pending;
        });
    };
    // Trimmed, the typed address equals the link's own, so nothing would change and the draft is
    // refused. Ending in b instead of a, it is an edit.
    QTest::newRow("entry on a link, same address") << onExistingLink(u" https://example.com/a "_s) << false;
    QTest::newRow("entry on a link, other address") << onExistingLink(u"https://example.com/b"_s) << true;
    // replacingLinkID must name a resource of the working desk, and that resource must be a link:
    // an app is refused here, an unknown id in the next row.
    QTest::newRow("replacing an app") << deskWith([](DeskDraft &d) {
        d.desk.resources = {appResource(1)};
        d.replacingLinkID = d.desk.resources.first().id;
    }) << false;
    QTest::newRow("replacing no resource") << deskWith([](DeskDraft &d) { d.replacingLinkID = uuid(77); }) << false;
    QTest::newRow("base of another desk") << deskWith([](DeskDraft &d) { d.base->id = uuid(78); }) << false;
    QTest::newRow("base not a valid desk") << deskWith([](DeskDraft &d) { d.base->name = u" "_s; }) << false;
    // A blank name spoils a base, as the row above shows, but not a working desk that differs from
    // its base: clearing the name is itself an edit worth keeping.
    QTest::newRow("working desk blank but changed") << deskWith([](DeskDraft &d) { d.desk.name = QString(); }) << true;
    QTest::newRow("name of 257") << deskWith([](DeskDraft &d) { d.desk.name = QString(257, u'n'); }) << false;
    QTest::newRow("13 resources") << deskWith([](DeskDraft &d) {
        for (int i = 0; i < 13; ++i)
            d.desk.resources.append(fileResource(i));
    }) << false;
    QTest::newRow("repeated resource id") << deskWith([](DeskDraft &d) {
        d.desk.resources = {fileResource(1), fileResource(1)};
    }) << false;

    // One new desk and twelve edits of existing desks make the largest accepted list here. One
    // more edit, the fourteenth draft, is refused.
    QList<DeskDraft> thirteen {newDeskDraft(true, u"https://example.com"_s)};
    for (int i = 0; i < 12; ++i)
        thirteen.append(editDraft(i));
    QTest::newRow("13 desk drafts") << envelope({}, thirteen) << true;
    QList<DeskDraft> fourteen = thirteen;
    fourteen.append(editDraft(12));
    QTest::newRow("14 desk drafts") << envelope({}, fourteen) << false;
    DeskDraft secondNew = newDeskDraft(true, u"https://example.com"_s);
    // Draft id and desk id are both changed, from the 599 and 499 that newDeskDraft gives, so
    // neither of them is a repeat.
    secondNew.id = uuid(598);
    secondNew.desk.id = uuid(498);
    QTest::newRow("two new desks") << envelope({}, {newDeskDraft(true, u"https://example.com"_s), secondNew}) << false;
    DeskDraft sameDesk = editDraft(1);
    // Only the draft id differs, so two drafts now claim the same desk.
    sameDesk.id = uuid(597);
    QTest::newRow("two drafts of one desk") << envelope({}, {editDraft(1), sameDesk}) << false;
}

void TstDraftEnvelope::validity()
{
    QFETCH(DraftEnvelope, envelope);
    QFETCH(bool, valid);
    QCOMPARE(envelope.isValid(), valid);
    // These envelopes are small and the valid ones can be encoded, so both answers agree. They
    // part in nonFiniteDatesAreNotEncoded and sizeLimit.
    QCOMPARE(envelope.fitsStorage(), valid);
}

// Fixes the stored form byte for byte: key order, slashes left unescaped, whole dates written with
// a fraction such as 10.0, revisions written as plain integers, and no base key for a new desk.
void TstDraftEnvelope::encodesExactly()
{
    DeskDraft desk = newDeskDraft(true, u"https://example.com/x"_s);
    desk.desk.resources = {linkResource(1)};
    desk.replacingLinkID = desk.desk.resources.first().id;
    const auto bytes = encodeDraftEnvelope(envelope({textDraft(u"Hi"_s, int64Max - 1)}, {desk}));
    QVERIFY(bytes);
    QCOMPARE(*bytes,
        QByteArray(R"({"version":1,"pocket":[{"id":"00000000-0000-4000-8000-000000000001","kind":"text","text":"Hi",)"
                   R"("createdAt":100.5,"updatedAt":200.25,"revision":9223372036854775806}],"desks":[{"id":)"
                   R"("00000000-0000-4000-8000-000000000599","desk":{"id":"00000000-0000-4000-8000-000000000499",)"
                   R"("name":"","note":"","resources":[{"id":"00000000-0000-4000-8000-000000001001","name":"Link",)"
                   R"("kind":"link","location":"https://example.com/"}]},"copyID":)"
                   R"("00000000-0000-4000-8000-000000000699","pendingLinkText":"https://example.com/x",)"
                   R"("showsLinkEntry":true,"replacingLinkID":"00000000-0000-4000-8000-000000001001",)"
                   R"("createdAt":10.0,"updatedAt":20.0,"revision":1}]})"));
}

void TstDraftEnvelope::roundTrip()
{
    DeskDraft edit = editDraft(3);
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty.
    edit.desk.resources = {fileResource(1, QByteArray("\x00\xff", 2)), linkResource(2), appResource(3)};
    edit.desk.spaceID = u"forest"_s;
    edit.desk.lastOpenedAt = -12.75;
    const DraftEnvelope original
        = envelope({textDraft(u"Line\nnext 🙂"_s, int64Max - 1), linkDraft()}, {newDeskDraft(true, u"x"_s), edit});
    QVERIFY(original.isValid());
    const auto decoded = decodeDraftEnvelope(*encodeDraftEnvelope(original));
    QVERIFY(decoded);
    QCOMPARE(*decoded, original);
    // A double cannot hold 2^63-2 and would round it to 2^63, so this fails if revisions ever pass
    // through floating point.
    QCOMPARE(decoded->pocket.first().revision, int64Max - 1);
}

// The column decodes tells whether the JSON has the right shape, and valid whether the result then
// passes isValid. A row that does not decode must have valid false.
void TstDraftEnvelope::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("valid");

    // The revision is put in as raw text, so rows can use numbers and types that the encoder would
    // never write.
    const QByteArray pocket = R"({"id":"00000000-0000-4000-8000-00000000000a","kind":"text","text":"t",)"
                              R"("createdAt":1,"updatedAt":2.5,"revision":%1})";
    const auto withRevision = [&](const char *revision) {
        QByteArray json = R"({"version":1,"desks":[],"pocket":[)" + pocket + "]}";
        return json.replace("%1", revision);
    };
    QTest::newRow("lower-case id, integer date, unknown key")
        << QByteArray(withRevision("3")).replace("\"desks\"", "\"extra\":0,\"desks\"") << true << true;
    QTest::newRow("revision 2^63-2") << withRevision("9223372036854775806") << true << true;
    // 2^63-1 still fits a qint64, so it decodes and is refused only by isValid. 2^63, two rows
    // down, does not fit and fails to decode.
    QTest::newRow("revision 2^63-1") << withRevision("9223372036854775807") << true << false;
    QTest::newRow("revision -1") << withRevision("-1") << true << false;
    QTest::newRow("revision past 64 bits") << withRevision("9223372036854775808") << false << false;
    // Revisions must be written as integers, even where the fraction is zero. Dates are looser:
    // the template's createdAt is a plain 1.
    QTest::newRow("revision as a fraction") << withRevision("1.0") << false << false;
    QTest::newRow("revision as text") << withRevision("\"1\"") << false << false;
    QTest::newRow("braced id") << QByteArray(withRevision("1")).replace("\"00000000", "\"{00000000") << false << false;
    // The comma in the pattern matters: it matches the value of kind but not the key text, which
    // is followed by a colon.
    QTest::newRow("unknown kind") << QByteArray(withRevision("1")).replace("\"text\",", "\"note\",") << false << false;
    QTest::newRow("missing desks") << QByteArray(R"({"version":1,"pocket":[]})") << false << false;
    QTest::newRow("version as text") << QByteArray(R"({"version":"1","pocket":[],"desks":[]})") << false << false;
    // The decoder lets a foreign version through and leaves it to isValid to refuse it.
    QTest::newRow("version 2") << QByteArray(R"({"version":2,"pocket":[],"desks":[]})") << true << false;
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,") << false << false;
    // The slot takes optional fields. The desk is blank, so the open entry and its address are
    // what make the draft valid.
    const QByteArray desk = R"({"version":1,"pocket":[],"desks":[{"id":"00000000-0000-4000-8000-000000000001",)"
                            R"("desk":{"id":"00000000-0000-4000-8000-000000000002","name":"","note":"",)"
                            R"("resources":[]},"copyID":"00000000-0000-4000-8000-000000000003",)"
                            R"("pendingLinkText":"https://a.example","showsLinkEntry":true,%1)"
                            R"("createdAt":0,"updatedAt":0,"revision":1}]})";
    // An explicit null is read as if the key were absent, while a value of the wrong type, as in
    // the next row, fails the whole envelope.
    QTest::newRow("null optionals") << QByteArray(desk).replace("%1", R"("base":null,"replacingLinkID":null,)") << true
                                    << true;
    QTest::newRow("base of the wrong type") << QByteArray(desk).replace("%1", R"("base":[],)") << false << false;
    QTest::newRow("showsLinkEntry as a number")
        << QByteArray(desk).replace("%1", "").replace("true", "1") << false << false;
}

void TstDraftEnvelope::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(bool, valid);
    const auto decoded = decodeDraftEnvelope(json);
    QCOMPARE(decoded.has_value(), decodes);
    QCOMPARE(decoded && decoded->isValid(), valid);
}

void TstDraftEnvelope::nonFiniteDatesAreNotEncoded()
{
    // The working desk's last opening may hold any date, but JSON has no NaN: refused, not null.
    DeskDraft draft = editDraft(1);
    draft.desk.lastOpenedAt = notANumber;
    const DraftEnvelope e = envelope({}, {draft});
    QVERIFY(e.isValid());
    QVERIFY(!encodeDraftEnvelope(e));
    // fitsStorage is false although isValid is true, because an envelope that cannot be encoded
    // cannot be stored.
    QVERIFY(!e.fitsStorage());
    QVERIFY(!encodeDraftEnvelope(pocketWith([](PocketDraft &d) { d.createdAt = notANumber; })));
}

void TstDraftEnvelope::sizeLimit()
{
    // The last size that fits and the first that does not: the limit itself is allowed. Size plays
    // no part in isValid, so both envelopes are valid and both can be encoded.
    for (const qsizetype size : {drafts::maxFileBytes, drafts::maxFileBytes + 1}) {
        const DraftEnvelope e = envelopeOfSize(size);
        QCOMPARE(encodeDraftEnvelope(e)->size(), size);
        QVERIFY(e.isValid());
        QCOMPARE(e.fitsStorage(), size == drafts::maxFileBytes);
    }
}

void TstDraftEnvelope::messages()
{
    QCOMPARE(draftErrorMessage(DraftError::storageFailure),
        u"This edit is still only in this window. Plenk could not protect its draft on this computer. Keep editing or "
        u"retry after checking storage access."_s);
    QCOMPARE(draftErrorMessage(DraftError::changedDraft),
        u"A newer version of this draft exists. Keep this editor open and return to the latest draft before saving or "
        u"discarding."_s);
}

QTEST_GUILESS_MAIN(TstDraftEnvelope)
#include "tst_draftenvelope.moc"
