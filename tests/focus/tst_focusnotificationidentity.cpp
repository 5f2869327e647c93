/*
 * Pins down the text form of a notification identity, the equality of intents and the mapping from
 * status numbers to authorization. The identifier is the link between the parts: it is built from
 * a session and a generation UUID, and parse() must take back exactly that spelling and refuse
 * near misses. The refusal rows each start from a valid identifier or its pieces and mostly spoil
 * one thing, so a failing row points to the check that is missing.
 */
#include "focus/FocusNotificationIdentity.h"

#include <QTest>

#include <cmath>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Written in upper case while the expected identifier is lower case, so the lower case cannot come
// from the input text.
const QUuid sessionA = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
const QUuid generationA = QUuid::fromString(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));

} // namespace

class tst_FocusNotificationIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identifierIsLowerCaseAndRoundTrips();
    void parseRefuses_data();
    void parseRefuses();
    void intentEquality();
    void authorizationFromStatus_data();
    void authorizationFromStatus();
};

void tst_FocusNotificationIdentity::identifierIsLowerCaseAndRoundTrips()
{
    const FocusNotificationIdentity fixed {sessionA, generationA};
    QCOMPARE(fixed.identifier(),
        QStringLiteral("plenk.focus.v1.0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.abcdef01-2345-6789-abcd-ef0123456789"));
    // The length is fixed: 14 for "plenk.focus.v1", a dot, 36 for the session, a dot and 36 for
    // the generation give 88.
    QCOMPARE(fixed.identifier().size(), 88);

    for (int i = 0; i < 50; ++i) {
        const FocusNotificationIdentity identity {QUuid::createUuid(), QUuid::createUuid()};
        QCOMPARE(identity.identifier().size(), 88);
        QCOMPARE(FocusNotificationIdentity::parse(identity.identifier()), std::optional(identity));
    }
}

void tst_FocusNotificationIdentity::parseRefuses_data()
{
    const QString s = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const QString g = QStringLiteral("abcdef01-2345-6789-abcd-ef0123456789");
    QTest::addColumn<QString>("text");
    // QUuid parses either case, so refusing these takes a check on the text itself. It keeps one
    // spelling for each identity.
    QTest::newRow("upper-case uuids") << u"plenk.focus.v1."_s + s.toUpper() + u'.' + g.toUpper();
    QTest::newRow("upper-case generation only") << u"plenk.focus.v1."_s + s + u'.' + g.toUpper();
    // Splitting at dots gives a sixth, empty part here, so a parser that skips empty parts would
    // wrongly accept it.
    QTest::newRow("trailing dot") << u"plenk.focus.v1."_s + s + u'.' + g + u'.';
    // Without the generation only four of the five dot-separated parts remain.
    QTest::newRow("four parts") << u"plenk.focus.v1."_s + s;
    QTest::newRow("empty") << QString();
    QTest::newRow("other version") << u"plenk.focus.v2."_s + s + u'.' + g;
    QTest::newRow("capitalised prefix") << u"Plenk.focus.v1."_s + s + u'.' + g;
    QTest::newRow("swapped first parts") << u"focus.plenk.v1."_s + s + u'.' + g;
    QTest::newRow("short session") << u"plenk.focus.v1."_s + s.chopped(1) + u'.' + g;
    // The first digit is replaced, not added, so the part keeps its 36 characters and a length
    // check alone would pass it.
    QTest::newRow("non-hex digit") << u"plenk.focus.v1."_s + u"g"_s + s.mid(1) + u'.' + g;
    // The first groups have 7 and 5 digits instead of 8 and 4. The total is still 36, so only the
    // hyphen positions give it away.
    QTest::newRow("misplaced hyphen") << u"plenk.focus.v1.0f1e2d3-c4b5a-6978-8796-a5b4c3d2e1f0."_s + g;
    QTest::newRow("braced") << u"plenk.focus.v1.{"_s + s + u"}."_s + g;
    QTest::newRow("doubled dot") << u"plenk.focus..v1."_s + s + u'.' + g;
}

void tst_FocusNotificationIdentity::parseRefuses()
{
    QFETCH(QString, text);
    QCOMPARE(FocusNotificationIdentity::parse(text), std::nullopt);
}

void tst_FocusNotificationIdentity::intentEquality()
{
    const FocusNotificationIdentity a {sessionA, generationA};
    // Shares its session with a, so the comparisons between them show that the generation counts
    // too.
    const FocusNotificationIdentity b {sessionA, QUuid::createUuid()};
    QVERIFY(FocusNotificationIntent::running(a, 100.0) != FocusNotificationIntent::running(a, 100.5));
    QVERIFY(FocusNotificationIntent::running(a, 100.0) == FocusNotificationIntent::running(a, 100.0));
    QVERIFY(FocusNotificationIntent::running(a, 100.0) != FocusNotificationIntent::running(b, 100.0));
    // NaN deadlines make two otherwise identical intents unequal, as with plain doubles.
    QVERIFY(FocusNotificationIntent::running(a, std::nan("")) != FocusNotificationIntent::running(a, std::nan("")));
    QVERIFY(FocusNotificationIntent::cancel() == FocusNotificationIntent::cancel());
    // The zero deadline shows that a completed intent, which has no deadline, is not confused with
    // a running one due at 0.
    QVERIFY(FocusNotificationIntent::liveCompleted(a) != FocusNotificationIntent::running(a, 0.0));
    QVERIFY(FocusNotificationIntent::liveCompleted(a) == FocusNotificationIntent::liveCompleted(a));
    QVERIFY(FocusNotificationIntent::liveCompleted(a) != FocusNotificationIntent::liveCompleted(b));
    QCOMPARE(FocusNotificationIntent::running(a, 7.0).continuousDeadline(), std::optional(7.0));
    QCOMPARE(FocusNotificationIntent::liveCompleted(a).continuousDeadline(), std::nullopt);
    QCOMPARE(FocusNotificationIntent::cancel().identity(), std::nullopt);
}

void tst_FocusNotificationIdentity::authorizationFromStatus_data()
{
    QTest::addColumn<qint64>("status");
    QTest::addColumn<FocusNotificationAuthorization>("expected");
    QTest::newRow("0") << qint64(0) << FocusNotificationAuthorization::notDetermined;
    QTest::newRow("1") << qint64(1) << FocusNotificationAuthorization::denied;
    QTest::newRow("2") << qint64(2) << FocusNotificationAuthorization::authorized;
    QTest::newRow("3") << qint64(3) << FocusNotificationAuthorization::provisional;
    // Numbers outside 0 to 3, above or below, fall back to denied, so an unknown status never
    // counts as permission.
    QTest::newRow("4") << qint64(4) << FocusNotificationAuthorization::denied;
    QTest::newRow("-1") << qint64(-1) << FocusNotificationAuthorization::denied;
}

void tst_FocusNotificationIdentity::authorizationFromStatus()
{
    QFETCH(qint64, status);
    QFETCH(FocusNotificationAuthorization, expected);
    QCOMPARE(focusNotificationAuthorizationFromStatus(status), expected);
}

QTEST_GUILESS_MAIN(tst_FocusNotificationIdentity)
#include "tst_focusnotificationidentity.moc"
