/*
 * Pins down the rules for saved desks: which web addresses and paths are accepted, when a resource
 * or a desk is valid, and how a desk is written to and read from JSON. Helpers build valid values,
 * and the table rows change them until a rule breaks. The rules build on each other, since a link
 * resource must already hold a normalised address and a desk must hold valid resources. The round
 * trip and decoding tests then cover the same desk as JSON text.
 */
#include "collections/DeskModel.h"
#include "platform/StrictJson.h"

#include <QCborArray>
#include <QTest>

#include <limits>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The one-byte bookmark matters, since a file without a bookmark or with an empty one is invalid.
// Each call makes a new id, so two resources clash only where a row makes them.
DeskResource fileResource(const QString &path, DeskResourceKind kind = DeskResourceKind::file)
{
    return {QUuid::createUuid(), u"Item"_s, kind, path, QByteArray("b"), std::nullopt};
}

DeskResource appResource(const QString &path, const QString &id)
{
    return {QUuid::createUuid(), u"App"_s, DeskResourceKind::app, path, QByteArray("b"), id};
}

// A link has neither bookmark nor bundle identifier; adding a bookmark makes it invalid.
DeskResource linkResource(const QString &address)
{
    return {QUuid::createUuid(), u"Link"_s, DeskResourceKind::link, address, std::nullopt, std::nullopt};
}

// Valid as it stands, even with no resources, so a row that changes one member tests that member
// alone.
SavedDesk desk(QList<DeskResource> resources = {})
{
    return {QUuid::createUuid(), u"Desk"_s, std::nullopt, u"note"_s, std::move(resources), std::nullopt};
}

} // namespace

class TstDeskModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void webAddress_data();
    void webAddress();
    void absolutePath_data();
    void absolutePath();
    void resourceValidity_data();
    void resourceValidity();
    void deskValidity_data();
    void deskValidity();
    void jsonRoundTrip();
    void jsonDecoding_data();
    void jsonDecoding();
    void messages();
};

// Normalising lowers the scheme and host, drops the default port and trims the ends. Path, query
// and fragment keep their letters and escapes.
void TstDeskModel::webAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: invalidLink

    QTest::newRow("upper scheme, host, default port") << u"HTTPS://Example.COM:443/x"_s << u"https://example.com/x"_s;
    QTest::newRow("http default port") << u"http://h.org:80/"_s << u"http://h.org/"_s;
    QTest::newRow("other port kept") << u"https://h.org:8443/A?Q#F"_s << u"https://h.org:8443/A?Q#F"_s;
    // 443 is the default for https only, so with http it has to stay in the address.
    QTest::newRow("443 with http kept") << u"http://h.org:443"_s << u"http://h.org:443"_s;
    // The trimming covers the no-break space U+00A0 as well as plain spaces.
    QTest::newRow("spaces trimmed") << u"  https://h.org/p \u00a0"_s << u"https://h.org/p"_s;
    QTest::newRow("path case kept") << u"https://h.org/PaTh"_s << u"https://h.org/PaTh"_s;
    QTest::newRow("escape kept") << u"https://h.org/a%20b"_s << u"https://h.org/a%20b"_s;
    QTest::newRow("user") << u"https://me@h.org/"_s << QString();
    QTest::newRow("password") << u"https://me:pw@h.org/"_s << QString();
    QTest::newRow("ftp") << u"ftp://h.org/"_s << QString();
    QTest::newRow("no scheme") << u"h.org/x"_s << QString();
    QTest::newRow("no host") << u"https:///x"_s << QString();
    QTest::newRow("no authority") << u"https:x"_s << QString();
    QTest::newRow("space in host") << u"https://h .org/"_s << QString();
    // Ports run from 1 to 65535, so 0 and 65536 are refused and 65535 is kept.
    QTest::newRow("port 0") << u"https://h.org:0/"_s << QString();
    QTest::newRow("port 65536") << u"https://h.org:65536/"_s << QString();
    QTest::newRow("port 65535") << u"https://h.org:65535/"_s << u"https://h.org:65535/"_s;
    QTest::newRow("backslash") << u"https://h.org\\x"_s << QString();
    // An escape does not hide a forbidden character: %5C and %0A are refused like the backslash
    // and line feed they stand for, while %20 above is kept.
    QTest::newRow("escaped backslash") << u"https://h.org/%5C"_s << QString();
    QTest::newRow("escaped line feed") << u"https://h.org/%0A"_s << QString();
    QTest::newRow("malformed escape") << u"https://h.org/%G1"_s << QString();
    QTest::newRow("line feed") << u"https://h.org/\n"_s << QString();
    QTest::newRow("format character") << u"https://h.org/\u200e"_s << QString();
    QTest::newRow("empty") << u"   "_s << QString();
    const QString head = u"https://h.org/"_s;
    // The head is 14 characters long, so 4082 letters fill the address to 4096 bytes and 4083 make
    // it one too long.
    QTest::newRow("4096 bytes") << head + QString(4096 - head.size(), u'a') << head + QString(4096 - head.size(), u'a');
    QTest::newRow("4097 bytes") << head + QString(4097 - head.size(), u'a') << QString();
}

void TstDeskModel::webAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto result = normalizedWebAddress(text);
    if (expected.isEmpty()) {
        QVERIFY(!result);
        QCOMPARE(result.error(), DeskResourceError::invalidLink);
    } else {
        QVERIFY(result);
        QCOMPARE(*result, expected);
    }
}

// The check only answers yes or no and repairs nothing, so a trailing or double slash makes a path
// invalid.
void TstDeskModel::absolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("root") << u"/"_s << true;
    QTest::newRow("plain") << u"/home/a/b.txt"_s << true;
    QTest::newRow("relative") << u"home/a"_s << false;
    QTest::newRow("dot dot") << u"/home/../a"_s << false;
    QTest::newRow("dot") << u"/home/./a"_s << false;
    QTest::newRow("trailing slash") << u"/home/a/"_s << false;
    QTest::newRow("double slash") << u"/home//a"_s << false;
    QTest::newRow("control") << u"/home/a\tb"_s << false;
    QTest::newRow("4096 bytes") << u"/"_s + QString(4095, u'a') << true;
    QTest::newRow("4097 bytes") << u"/"_s + QString(4096, u'a') << false;
    // The limit counts UTF-8 bytes, not characters. The slash is 1 byte, 2047 letters of 2 bytes
    // make 4094 and ab adds 2, which gives 4097 bytes in only 2050 characters.
    QTest::newRow("4097 bytes of UTF-8") << u"/"_s + QString(2047, u'é') + u"ab"_s << false;
}

void TstDeskModel::absolutePath()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QCOMPARE(isNormalizedAbsolutePath(path), valid);
}

void TstDeskModel::resourceValidity_data()
{
    QTest::addColumn<DeskResource>("resource");
    QTest::addColumn<bool>("valid");

    QTest::newRow("file") << fileResource(u"/d/a.txt"_s) << true;
    QTest::newRow("folder") << fileResource(u"/d"_s, DeskResourceKind::folder) << true;
    // Streaming into a row stores a copy, so r can be changed for the next row. Its changes add up
    // until it is built afresh, so every other member must be valid when a row tests one.
    auto r = fileResource(u"/d/a.txt"_s);
    r.name = QString(180, u'n');
    QTest::newRow("name 180") << r << true;
    r.name = QString(181, u'n');
    QTest::newRow("name 181") << r << false;
    // Each letter becomes an e and a combining accent, 360 UTF-16 units in all. The row is valid,
    // so the limit of 180 counts whole characters as a reader sees them.
    r.name = QString(180, u'é').replace(u'é', u"e\u0301"_s);
    QTest::newRow("name 180 combined characters") << r << true;
    r.name = u"   "_s;
    QTest::newRow("name of spaces") << r << false;
    r.name = u"a\u0007"_s;
    QTest::newRow("name with control") << r << false;
    r = fileResource(u"/d/a.txt"_s);
    r.bookmarkData = QByteArray(65'536, 'x');
    QTest::newRow("bookmark 65536") << r << true;
    r.bookmarkData = QByteArray(65'537, 'x');
    QTest::newRow("bookmark 65537") << r << false;
    // An optional that holds empty bytes and an optional that holds nothing are different states,
    // and a file needs neither: both rows are invalid.
    r.bookmarkData = QByteArray();
    QTest::newRow("empty bookmark") << r << false;
    r.bookmarkData.reset();
    QTest::newRow("no bookmark") << r << false;
    r = fileResource(u"/d/a.txt"_s);
    r.bundleIdentifier = u"x.desktop"_s;
    QTest::newRow("file with bundle id") << r << false;
    QTest::newRow("file with relative path") << fileResource(u"d/a.txt"_s) << false;
    QTest::newRow("app") << appResource(u"/usr/share/applications/org.x.App.desktop"_s, u"org.x.App.desktop"_s) << true;
    QTest::newRow("app upper extension") << appResource(u"/a/X.DESKTOP"_s, u"X.DESKTOP"_s) << true;
    QTest::newRow("app other extension") << appResource(u"/a/X.app"_s, u"X.app"_s) << false;
    QTest::newRow("app without id") << appResource(u"/a/X.desktop"_s, QString()) << false;
    // The row above holds an empty identifier, this one none at all. An app is refused in both
    // cases.
    r = appResource(u"/a/X.desktop"_s, QString());
    r.bundleIdentifier.reset();
    QTest::newRow("app with no id") << r << false;
    QTest::newRow("app id with space") << appResource(u"/a/X.desktop"_s, u"a b"_s) << false;
    QTest::newRow("app id 256") << appResource(u"/a/X.desktop"_s, QString(256, u'a')) << false;
    QTest::newRow("link normalised") << linkResource(u"https://example.com/x"_s) << true;
    // The address could be normalised, but a resource must already hold the normal form; isValid
    // does not convert it.
    QTest::newRow("link not normalised") << linkResource(u"HTTPS://Example.COM:443/x"_s) << false;
    r = linkResource(u"https://example.com/x"_s);
    r.bookmarkData = QByteArray("b");
    QTest::newRow("link with bookmark") << r << false;
}

void TstDeskModel::resourceValidity()
{
    QFETCH(DeskResource, resource);
    QFETCH(bool, valid);
    QCOMPARE(resource.isValid(), valid);
}

void TstDeskModel::deskValidity_data()
{
    QTest::addColumn<SavedDesk>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty desk") << desk() << true;
    auto d = desk();
    d.name = QString(80, u'n');
    QTest::newRow("name 80") << d << true;
    d.name = QString(81, u'n');
    QTest::newRow("name 81") << d << false;
    d = desk();
    d.note = QString(4000, u'n');
    QTest::newRow("note 4000") << d << true;
    d.note = QString(4001, u'n');
    QTest::newRow("note 4001") << d << false;
    d.note = u"a\tb\nc"_s;
    QTest::newRow("note tab line feed") << d << true;
    // A line feed and a tab may stand in a note, but a carriage return may not, so CRLF text has
    // to be converted before it is stored.
    d.note = u"a\r\nb"_s;
    QTest::newRow("note with CR") << d << false;
    d = desk();
    // An absent space id is fine, as the empty desk shows, but one that is present must not be
    // empty.
    d.spaceID = QString();
    QTest::newRow("empty space id") << d << false;
    d.spaceID = u"space"_s;
    QTest::newRow("space id") << d << true;
    d = desk();
    // Infinity and NaN are refused; JSON has no number for either of them.
    d.lastOpenedAt = std::numeric_limits<double>::infinity();
    QTest::newRow("infinite date") << d << false;
    d.lastOpenedAt = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("NaN date") << d << false;
    d.lastOpenedAt = 1.5;
    QTest::newRow("date") << d << true;
    // Twelve different paths, so the thirteenth resource fails on the count and not as a
    // duplicate.
    QList<DeskResource> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(fileResource(u"/f%1"_s.arg(i)));
    QTest::newRow("12 resources") << desk(twelve) << true;
    twelve.append(fileResource(u"/f12"_s));
    QTest::newRow("13 resources") << desk(twelve) << false;
    // The kinds differ, yet the equal location is enough to make the desk invalid.
    QTest::newRow("same location") << desk({fileResource(u"/a"_s), fileResource(u"/a"_s, DeskResourceKind::folder)})
                                   << false;
    QTest::newRow("locations differing in case") << desk({fileResource(u"/a"_s), fileResource(u"/A"_s)}) << true;
    QTest::newRow("links differing in case")
        << desk({linkResource(u"https://h.org/a"_s), linkResource(u"https://h.org/A"_s)}) << true;
    // Paths and link addresses are compared with case, but bundle identifiers without it. The two
    // locations differ here, so only the identifiers can clash.
    QTest::newRow("bundle ids differing in case")
        << desk({appResource(u"/a/x.desktop"_s, u"x.desktop"_s), appResource(u"/b/X.desktop"_s, u"X.desktop"_s)})
        << false;
    // The locations differ, so the copied id is the only conflict.
    auto same = fileResource(u"/a"_s);
    auto again = fileResource(u"/b"_s);
    again.id = same.id;
    QTest::newRow("same resource id") << desk({same, again}) << false;
    QTest::newRow("invalid resource") << desk({linkResource(u"ftp://h.org/"_s)}) << false;
}

void TstDeskModel::deskValidity()
{
    QFETCH(SavedDesk, value);
    QFETCH(bool, valid);
    QCOMPARE(value.isValid(), valid);
}

// Writes a desk to JSON text and back, and it must come out equal. Going through text, and not
// just through the map, also shows that the values survive being parsed again.
void TstDeskModel::jsonRoundTrip()
{
    auto d = desk({appResource(u"/a/x.desktop"_s, u"x.desktop"_s), linkResource(u"https://h.org/"_s)});
    d.spaceID = u"space"_s;
    // 123.25 has an exact binary form, so the comparison after the round trip does not hinge on
    // rounding.
    d.lastOpenedAt = 123.25;
    const QCborMap object = d.toJsonObject();
    // Fixed wire forms: upper-case UUID, Base64 bytes, no absent optional members.
    QCOMPARE(object.value(u"id"_s).toString(), platform::uuidText(d.id));
    QVERIFY(object.value(u"id"_s).toString().toUpper() == object.value(u"id"_s).toString());
    const QCborMap link = object.value(u"resources"_s).toArray().at(1).toMap();
    QVERIFY(!link.contains(u"bookmarkData"_s));
    QVERIFY(!link.contains(u"bundleIdentifier"_s));
    // The helper's bookmark is the single byte b, which is Yg== in padded Base64.
    QCOMPARE(object.value(u"resources"_s).toArray().at(0).toMap().value(u"bookmarkData"_s).toString(), u"Yg=="_s);
    const auto parsed = platform::parseJson(platform::toJson(object));
    QVERIFY(parsed);
    QCOMPARE(SavedDesk::fromJsonObject(parsed->toMap()), d);
}

void TstDeskModel::jsonDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    const QByteArray id = "\"id\":\"0f5b3c4e-1a2b-4c3d-8e9f-0123456789ab\"";
    // Puts the given text between the brackets of the resources array, so an empty argument gives
    // a desk with no resources.
    const auto make = [&](const QByteArray &extra) -> QByteArray {
        return "{" + id + ",\"name\":\"D\",\"note\":\"\",\"resources\":[" + extra + "]}";
    };
    // Left without its closing brace, so that a row can add more members and then close the
    // object.
    const QByteArray res = "{" + id + ",\"name\":\"R\",\"kind\":\"file\",\"location\":\"/a\"";
    QTest::newRow("lower-case id") << make({}) << true;
    // A null spaceID reads as absent, and a key the decoder does not know is ignored.
    QTest::newRow("nulls and unknown keys")
        << QByteArray("{" + id + ",\"name\":\"D\",\"note\":\"\",\"resources\":[],\"spaceID\":null,\"x\":1}") << true;
    QTest::newRow("integer date") << QByteArray(
        "{" + id + ",\"name\":\"D\",\"note\":\"\",\"resources\":[],\"lastOpenedAt\":5}")
                                  << true;
    QTest::newRow("text date") << QByteArray(
        "{" + id + ",\"name\":\"D\",\"note\":\"\",\"resources\":[],\"lastOpenedAt\":\"5\"}")
                               << false;
    QTest::newRow("missing note") << QByteArray("{" + id + ",\"name\":\"D\",\"resources\":[]}") << false;
    QTest::newRow("bad id") << QByteArray("{\"id\":\"x\",\"name\":\"D\",\"note\":\"\",\"resources\":[]}") << false;
    QTest::newRow("resource") << make(res + ",\"bookmarkData\":\"YWI=\"}") << true;
    // Kind names are matched with case, so App is not app. One resource that cannot be read makes
    // the whole desk fail.
    QTest::newRow("unknown kind") << make("{" + id + ",\"name\":\"R\",\"kind\":\"App\",\"location\":\"/a\"}") << false;
    QTest::newRow("unpadded Base64") << make(res + ",\"bookmarkData\":\"YWI\"}") << false;
    QTest::newRow("Base64 with garbage") << make(res + ",\"bookmarkData\":\"YW*=\"}") << false;
    QTest::newRow("number resource") << make("1") << false;
}

void TstDeskModel::jsonDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const auto parsed = platform::parseJson(json);
    // The text has to parse as an object first. A row that expects failure therefore shows a
    // refusal by fromJsonObject, not a slip in the JSON.
    QVERIFY(parsed && parsed->isMap());
    QCOMPARE(SavedDesk::fromJsonObject(parsed->toMap()).has_value(), decodes);
}

void TstDeskModel::messages()
{
    QCOMPARE(deskResourceErrorMessage(DeskResourceError::unsupportedFile),
        u"Choose a document. Scripts, executable files and installers cannot be saved as documents."_s);
    QCOMPARE(deskResourceErrorMessage(DeskResourceError::openFailed),
        u"The system could not open this item. Edit the desk to replace it, or check that it opens in the file manager."_s);
    // Goes through the errors by number from 0 to openFailed. An error placed after openFailed in
    // the enum would not be reached, so the bound has to move with it.
    for (int e = 0; e <= int(DeskResourceError::openFailed); ++e)
        QVERIFY(deskResourceErrorMessage(DeskResourceError(e)).endsWith(u'.'));
}

QTEST_GUILESS_MAIN(TstDeskModel)
#include "tst_deskmodel.moc"
