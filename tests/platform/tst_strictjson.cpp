/*
 * Checks a strict JSON reader and writer that work on CBOR values, along with the UUID text
 * helpers. The reading tests fix which inputs are refused and how numbers are sorted into integers
 * and doubles. The writing tests compare exact bytes, with and without the options for escaping
 * slashes and sorting keys, and several parse the output again to show that nothing was lost. The
 * last test aims at the writer's block-wise copying of long strings.
 */
#include "platform/StrictJson.h"

#include <QTest>

using namespace plenk::platform;
using namespace Qt::StringLiterals;

class tst_StrictJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uuid_data();
    void uuid();
    void numberKinds_data();
    void numberKinds();
    void refusesMalformed_data();
    void refusesMalformed();
    void writesInOrderAndReadsBack();
    void escapesSlashesOnlyWhenAsked();
    void sortsKeysAtEveryDepthWhenAsked();
    void longStringsWrittenAsShortOnes_data();
    void longStringsWrittenAsShortOnes();
};

void tst_StrictJson::uuid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << "6F9619FF-8B86-D011-B42D-00C04FC964FF" << true;
    QTest::newRow("lower") << "6f9619ff-8b86-d011-b42d-00c04fc964ff" << true;
    QTest::newRow("braces") << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}" << false;
    QTest::newRow("short") << "6F9619FF-8B86-D011-B42D-00C04FC964F" << false;
    // 32 hex digits and four zeros make 36 characters, the length of a proper UUID, so a length
    // check alone would let this through.
    QTest::newRow("no dashes") << "6F9619FF8B86D011B42D00C04FC964FF0000" << false;
    QTest::newRow("not hex") << "6F9619FF-8B86-D011-B42D-00C04FC964FG" << false;
}

void tst_StrictJson::uuid()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Either case is accepted, but the text written back is upper case.
    const auto parsed = parseUuid(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(uuidText(*parsed), text.toUpper());
}

// Kinds follow the spelling, not the value: 1.0 and 1e2 are whole but do not count as integers. An
// integer does count as a number, so the first three rows are true in both columns.
void tst_StrictJson::numberKinds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<bool>("isNumber");
    QTest::newRow("integer") << QByteArray(R"({"v":1})") << true << true;
    QTest::newRow("negative") << QByteArray(R"({"v":-42})") << true << true;
    QTest::newRow("int64 max") << QByteArray(R"({"v":9223372036854775807})") << true << true;
    // This is 2^63, one more than a qint64 can hold. It is not an error and does not wrap; it can
    // only be read as a number.
    QTest::newRow("beyond int64") << QByteArray(R"({"v":9223372036854775808})") << false << true;
    QTest::newRow("fraction") << QByteArray(R"({"v":1.5})") << false << true;
    QTest::newRow("one point zero") << QByteArray(R"({"v":1.0})") << false << true;
    QTest::newRow("exponent") << QByteArray(R"({"v":1e2})") << false << true;
    // Too small for a double, yet still accepted as a number, unlike 1e400, which is refused as
    // malformed below.
    QTest::newRow("too close to zero") << QByteArray(R"({"v":1e-400})") << false << true;
    QTest::newRow("string") << QByteArray(R"({"v":"1"})") << false << false;
    QTest::newRow("bool") << QByteArray(R"({"v":true})") << false << false;
    QTest::newRow("null") << QByteArray(R"({"v":null})") << false << false;
}

void tst_StrictJson::numberKinds()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isInteger);
    QFETCH(bool, isNumber);
    const auto parsed = parseJson(json);
    QVERIFY(parsed && parsed->isMap());
    const QCborMap map = parsed->toMap();
    QCOMPARE(jsonInteger(map, QStringLiteral("v")).has_value(), isInteger);
    QCOMPARE(jsonNumber(map, QStringLiteral("v")).has_value(), isNumber);
}

void tst_StrictJson::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("trailing") << QByteArray(R"({"a":1} x)");
    QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})");
    QTest::newRow("leading zero") << QByteArray(R"({"a":01})");
    QTest::newRow("bad utf8") << QByteArray("{\"a\":\"\xff\"}");
    // In a raw string the backslash reaches the parser, which sees an escape for the first half of
    // a surrogate pair with no second half.
    QTest::newRow("lone surrogate") << QByteArray(R"({"a":"\ud800"})");
    QTest::newRow("raw control") << QByteArray("{\"a\":\"\x01\"}");
    // The brackets balance, so the nesting of 300 levels is the only reason to refuse.
    QTest::newRow("too deep") << QByteArray(300, '[') + QByteArray(300, ']');
    QTest::newRow("nan") << QByteArray(R"({"a":NaN})");
    // Beyond the range of a double: refused, never read as some other number.
    QTest::newRow("exponent beyond double") << QByteArray(R"({"a":1e400})");
    QTest::newRow("negative beyond double") << QByteArray(R"({"a":-1e400})");
    // A 1 with 400 zeros, written without an exponent. It goes past both qint64 and the largest
    // double, about 1.8e308, so falling back from integer to double must not let it through.
    QTest::newRow("digits beyond double") << QByteArray("{\"a\":1") + QByteArray(400, '0') + QByteArray("}");
}

void tst_StrictJson::refusesMalformed()
{
    QFETCH(QByteArray, json);
    QVERIFY(!parseJson(json).has_value());
}

void tst_StrictJson::writesInOrderAndReadsBack()
{
    // QCborMap keeps the order of insertion, which the expected start below relies on.
    QCborMap map;
    map.insert(QStringLiteral("version"), 1);
    map.insert(QStringLiteral("phase"), QStringLiteral("run\"ning\n"));
    map.insert(QStringLiteral("remaining"), 1500.0);
    map.insert(QStringLiteral("tiny"), 0.1);
    map.insert(QStringLiteral("bootID"), QCborValue(nullptr));
    map.insert(QStringLiteral("list"), QCborArray {true, QStringLiteral("é")});
    map.insert(QStringLiteral("beyond the basic plane"), QStringLiteral("tea 🍵 time"));
    const QByteArray json = toJson(map);
    const QByteArray expectedStart = R"({"version":1,"phase":"run\"ning\n","remaining":1500.0,"tiny":0.1,)";
    QVERIFY(json.startsWith(expectedStart));
    const auto back = parseJson(json);
    QVERIFY(back);
    QCOMPARE(back->toMap(), map); // kinds survive: 1500.0 stays a double, 1 an integer
}

void tst_StrictJson::escapesSlashesOnlyWhenAsked()
{
    // The slash is in both the key and the value because the option applies to both.
    const QCborMap map {{QStringLiteral("a/b"), QStringLiteral("/usr/share")}};
    QCOMPARE(toJson(map), QByteArray(R"({"a/b":"/usr/share"})"));
    const QByteArray escaped = toJson(map, {.escapeSlashes = true});
    QCOMPARE(escaped, QByteArray(R"({"a\/b":"\/usr\/share"})"));
    QCOMPARE(parseJson(escaped)->toMap(), map);
}

void tst_StrictJson::sortsKeysAtEveryDepthWhenAsked()
{
    QCborMap inner;
    inner.insert(QStringLiteral("z"), QStringLiteral("a\u0001\u00e9\U0001F375"));
    // Capital B (0x42) sorts before a (0x61), so the expected order is by code, not alphabetical
    // without regard to case.
    inner.insert(QStringLiteral("B"), 2);
    // Puts a map inside an array inside a map: sorting has to pass through arrays to reach its
    // keys.
    inner.insert(QStringLiteral("a"), QCborArray {QCborMap {{QStringLiteral("y"), 1}, {QStringLiteral("x"), 2}}});
    const QCborMap map {{QStringLiteral("version"), 1}, {QStringLiteral("items"), inner}};
    const QByteArray json = toJson(map, {.sortKeys = true});
    QCOMPARE(json,
        QByteArray("{\"items\":{\"B\":2,\"a\":[{\"x\":2,\"y\":1}],\"z\":\"a\\u0001\xc3\xa9\xf0\x9f\x8d\xb5\"},"
                   "\"version\":1}"));
    QCOMPARE(parseJson(json)->toMap().value(QStringLiteral("items")).toMap().value(QStringLiteral("z")),
        inner.value(QStringLiteral("z")));
}

void tst_StrictJson::longStringsWrittenAsShortOnes_data()
{
    // Plain runs are copied in blocks of 32 units: the unit that needs care sits before, on and
    // after a block's edge, and far into a long text.
    QTest::addColumn<qsizetype>("before");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("escapeSlashes");
    QTest::addColumn<QByteArray>("written");
    // DEL is written raw, as JSON only requires escapes below U+0020. U+0100 has a zero low byte
    // and U+8000 only its top bit set, so a block test that looked at part of a unit would
    // misjudge them. A lone surrogate cannot be UTF-8 and becomes U+FFFD, the bytes ef bf bd.
    const struct {
        const char *name;
        QString unit;
        bool escapeSlashes;
        QByteArray written;
    } units[] = {
        {"quote", u"\""_s, false, "\\\""},
        {"backslash", u"\\"_s, false, "\\\\"},
        {"slash", u"/"_s, false, "/"},
        {"escaped slash", u"/"_s, true, "\\/"},
        {"line feed", u"\n"_s, false, "\\n"},
        {"U+0001", QString(QChar(0x01)), false, "\\u0001"},
        {"DEL", QString(QChar(0x7F)), false, "\x7f"},
        {"e acute", u"\u00e9"_s, false, "\xc3\xa9"},
        {"U+0100", QString(QChar(0x100)), false, "\xc4\x80"},
        {"U+8000", QString(QChar(0x8000)), false, "\xe8\x80\x80"},
        {"pair", u"\U0001F375"_s, false, "\xf0\x9f\x8d\xb5"},
        {"lone surrogate", QString(QChar(0xD800)), false, "\xef\xbf\xbd"},
    };
    for (const auto &unit : units) {
        // After 31 letters the unit is the last of the first block, and the pair is split over the
        // edge. After 32 it opens the second block, and after 100,000 = 3,125 * 32 it again opens
        // one.
        for (const qsizetype before : {qsizetype(0), qsizetype(31), qsizetype(32), qsizetype(100000)}) {
            QTest::addRow("%s after %lld", unit.name, qint64(before))
                << before << unit.unit << unit.escapeSlashes << unit.written;
        }
    }
}

void tst_StrictJson::longStringsWrittenAsShortOnes()
{
    QFETCH(qsizetype, before);
    QFETCH(QString, unit);
    QFETCH(bool, escapeSlashes);
    QFETCH(QByteArray, written);
    // The 40 letters at the end exceed a block, so plain copying has to resume correctly after the
    // unit.
    const QString text = QString(before, u'a') + unit + QString(40, u'b');
    QByteArray out = "x";
    appendJsonString(out, text, {.escapeSlashes = escapeSlashes});
    QCOMPARE(out, QByteArray("x\"" + QByteArray(before, 'a') + written + QByteArray(40, 'b') + '"'));
    // A text made only of units that need care grows the output to its worst case.
    out.clear();
    // 70 quotes turn into 140 bytes before the unit and the enclosing quotes are added, so room
    // for one byte per character would not do.
    appendJsonString(out, QString(QString(70, u'"') + unit), {.escapeSlashes = escapeSlashes});
    QCOMPARE(out, QByteArray('"' + QByteArray("\\\"").repeated(70) + written + '"'));
}

QTEST_GUILESS_MAIN(tst_StrictJson)
#include "tst_strictjson.moc"
