/*
 * Pins down which recovery snapshots count as valid and how they travel to and from JSON. One
 * helper builds a good record and the other builds the same record as text; the tests damage one
 * of them and check which error comes back. Struct cases run through validate() and encode(), text
 * cases through decode(), which applies the same rules once the JSON is read. Three errors are
 * told apart: a broken record, an unsupported version and input over the size limit. The tests
 * share no state, so their order does not matter.
 */
#include "focus/FocusRecoverySnapshot.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace plenk;
using namespace Qt::StringLiterals;

// QTest table columns hold their values in a QVariant, and addColumn() refuses to compile for a
// type that is not declared as a metatype.
Q_DECLARE_METATYPE(FocusRecoveryPhase)
Q_DECLARE_METATYPE(std::optional<FocusRecoveryError>)

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares false with everything, so a check written as "reject if above the maximum" would
// let it through. The NaN row guards against that.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds a record that passes validate() for the given phase, so a test can break one rule at a
// time. It leaves completionAcknowledged at its default, which has to be true because a running
// record without it is refused.
FocusRecoverySnapshot valid(FocusRecoveryPhase phase = FocusRecoveryPhase::running)
{
    FocusRecoverySnapshot s;
    s.sessionID = QUuid::fromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s);
    s.generationID = QUuid::fromString(u"ABCDEF01-2345-6789-ABCD-EF0123456789"_s);
    s.phase = phase;
    s.duration = 1500.0;
    // The time left depends on the phase: idle needs the whole duration (1500), completed needs 0,
    // and running or paused need something above 0 and up to the duration.
    s.remaining = phase == FocusRecoveryPhase::idle ? 1500.0 : phase == FocusRecoveryPhase::completed ? 0.0 : 900.25;
    s.savedAt = 787000000.5;
    s.continuousAtSave = 12345.678;
    s.bootID = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
    return s;
}

// The JSON of valid(running) with one member replaced textually.
QByteArray json(const QByteArray &member = {}, const QByteArray &replacement = {})
{
    // The generationID is in lower case here while valid() spells it in upper case, so each
    // decoding row built on this text also shows that UUID case is ignored.
    QByteArray text = R"({"version":1,"sessionID":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",)"
                      R"("generationID":"abcdef01-2345-6789-abcd-ef0123456789","phase":"running","duration":1500,)"
                      R"("remaining":900.25,"savedAt":787000000.5,"continuousAtSave":12345.678,)"
                      R"("bootID":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","completionAcknowledged":true})";
    if (!member.isEmpty()) {
        const qsizetype start = text.indexOf(member);
        // A member that does not occur in the text would leave the row testing something other
        // than its name says, so it stops here when assertions are enabled.
        Q_ASSERT(start >= 0);
        // Replaces the first match only. To drop a member, pass it with its trailing comma and an
        // empty replacement, otherwise the rest is no longer valid JSON.
        text.replace(start, member.size(), replacement);
    }
    return text;
}

} // namespace

class tst_FocusRecoverySnapshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validation_data();
    void validation();
    void encodesKeysInOrderAndRoundTrips();
    void decoding_data();
    void decoding();
    void sizeLimit();
};

void tst_FocusRecoverySnapshot::validation_data()
{
    using P = FocusRecoveryPhase;
    QTest::addColumn<P>("phase");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<double>("continuousAtSave");
    QTest::addColumn<QString>("bootID"); // "-" for absent
    QTest::addColumn<bool>("ok");
    const QString boot = u"B"_s;
    QTest::newRow("duration one day") << P::running << 86400.0 << 10.0 << true << 0.0 << boot << true;
    QTest::newRow("duration over a day") << P::running << 86400.5 << 10.0 << true << 0.0 << boot << false;
    // The time left of 0.25 fits inside the duration, so it is the duration itself that is too
    // short: being above zero is not enough.
    QTest::newRow("duration half") << P::running << 0.5 << 0.25 << true << 0.0 << boot << false;
    QTest::newRow("duration zero") << P::running << 0.0 << 0.0 << true << 0.0 << boot << false;
    QTest::newRow("duration infinite") << P::running << inf << 10.0 << true << 0.0 << boot << false;
    QTest::newRow("duration nan") << P::running << notANumber << 10.0 << true << 0.0 << boot << false;
    // A countdown that has just started has its full duration left, so equality is allowed, while
    // 0 is refused for running and paused because that state is called completed.
    QTest::newRow("running full") << P::running << 1500.0 << 1500.0 << true << 0.0 << boot << true;
    QTest::newRow("running zero") << P::running << 1500.0 << 0.0 << true << 0.0 << boot << false;
    QTest::newRow("paused zero") << P::paused << 1500.0 << 0.0 << true << 0.0 << boot << false;
    QTest::newRow("running over duration") << P::running << 1500.0 << 1500.5 << true << 0.0 << boot << false;
    QTest::newRow("running unacknowledged") << P::running << 1500.0 << 10.0 << false << 0.0 << boot << false;
    QTest::newRow("remaining negative") << P::completed << 1500.0 << -1.0 << true << 0.0 << boot << false;
    // Completed is the one phase that may be unacknowledged; the running and idle rows with the
    // same flag are refused.
    QTest::newRow("completed unacknowledged") << P::completed << 1500.0 << 0.0 << false << 0.0 << boot << true;
    QTest::newRow("completed with time left") << P::completed << 1500.0 << 1.0 << true << 0.0 << boot << false;
    QTest::newRow("idle unacknowledged") << P::idle << 1500.0 << 1500.0 << false << 0.0 << boot << false;
    // Idle demands the exact duration, so even a millisecond less is refused.
    QTest::newRow("idle remaining differs") << P::idle << 1500.0 << 1499.999 << true << 0.0 << boot << false;
    // Negative zero equals zero in floating point, so it passes a "not below zero" rule. A test of
    // the sign bit would wrongly refuse it.
    QTest::newRow("continuous negative zero") << P::idle << 1500.0 << 1500.0 << true << -0.0 << boot << true;
    QTest::newRow("continuous negative") << P::idle << 1500.0 << 1500.0 << true << -0.001 << boot << false;
    QTest::newRow("continuous infinite") << P::idle << 1500.0 << 1500.0 << true << inf << boot << false;
    QTest::newRow("bootID absent") << P::idle << 1500.0 << 1500.0 << true << 0.0 << u"-"_s << true;
    // A null QString still arrives as a present but empty ID, which is refused, unlike the absent
    // ID in the row above.
    QTest::newRow("bootID empty") << P::idle << 1500.0 << 1500.0 << true << 0.0 << QString() << false;
    QTest::newRow("bootID 128 bytes") << P::idle << 1500.0 << 1500.0 << true << 0.0 << QString(128, u'x') << true;
    QTest::newRow("bootID 129 bytes") << P::idle << 1500.0 << 1500.0 << true << 0.0 << QString(129, u'x') << false;
    // 64 two-byte characters are 128 bytes; one more ASCII byte breaks the limit.
    QTest::newRow("bootID 128 utf-8 bytes") << P::idle << 1500.0 << 1500.0 << true << 0.0 << QString(64, u'é') << true;
    // 64 × 2 + 1 = 129 bytes, yet only 65 UTF-16 units, so a limit measured with QString::size()
    // would let this one pass.
    QTest::newRow("bootID 129 utf-8 bytes")
        << P::idle << 1500.0 << 1500.0 << true << 0.0 << QString(64, u'é') + u'x' << false;
}

void tst_FocusRecoverySnapshot::validation()
{
    QFETCH(FocusRecoveryPhase, phase);
    QFETCH(QString, bootID);
    QFETCH(bool, ok);
    FocusRecoverySnapshot s = valid(phase);
    QFETCH(double, duration);
    QFETCH(double, remaining);
    QFETCH(double, continuousAtSave);
    QFETCH(bool, acknowledged);
    s.duration = duration;
    s.remaining = remaining;
    s.continuousAtSave = continuousAtSave;
    s.completionAcknowledged = acknowledged;
    // A table cell cannot be left out, so "-" stands for no boot ID; any other text, the empty
    // string included, becomes a present value.
    s.bootID = bootID == u"-" ? std::nullopt : std::optional(bootID);
    const auto result = s.validate();
    QCOMPARE(result.has_value(), ok);
    if (!ok) {
        QCOMPARE(result.error(), FocusRecoveryError::invalidSnapshot);
        // Encoding refuses the same record with the same error and produces no bytes.
        QCOMPARE(s.encode().error(), FocusRecoveryError::invalidSnapshot);
    }
}

// Checks the written form itself (compact, fixed key order, upper-case UUIDs without braces) and
// that decoding it gives back an equal record, with and without a boot ID.
void tst_FocusRecoverySnapshot::encodesKeysInOrderAndRoundTrips()
{
    const FocusRecoverySnapshot s = valid();
    const QByteArray bytes = s.encode().value();
    QVERIFY(!bytes.contains(' '));
    QVERIFY(!bytes.contains('\n'));
    const QList<QByteArray> keys = {"version", "sessionID", "generationID", "phase", "duration", "remaining", "savedAt",
        "continuousAtSave", "bootID", "completionAcknowledged"};
    qsizetype last = -1;
    for (const QByteArray &key : keys) {
        // The quotes and the colon make sure that a key is found and not a value. A missing key
        // gives -1, which is never above last, so it fails the same check as a key out of order.
        const qsizetype at = bytes.indexOf(QByteArray('"' + key + "\":"));
        QVERIFY2(at > last, key.constData());
        last = at;
    }
    QVERIFY(bytes.contains(R"("sessionID":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")"));
    QCOMPARE(FocusRecoverySnapshot::decode(bytes).value(), s);

    // Uses the completed phase because no other phase may be saved unacknowledged, so the false
    // flag can make the round trip too.
    FocusRecoverySnapshot noBoot = valid(FocusRecoveryPhase::completed);
    noBoot.bootID.reset();
    noBoot.completionAcknowledged = false;
    const QByteArray noBootBytes = noBoot.encode().value();
    QVERIFY(!noBootBytes.contains("bootID"));
    QCOMPARE(FocusRecoverySnapshot::decode(noBootBytes).value(), noBoot);

    FocusRecoverySnapshot wrongVersion = valid();
    // The record is otherwise valid, and the version has an error of its own instead of counting
    // as an invalid snapshot.
    wrongVersion.version = 2;
    QCOMPARE(wrongVersion.encode().error(), FocusRecoveryError::unsupportedVersion);
}

// Each row is a byte string and the error it must give; an empty optional means that decoding
// succeeds.
void tst_FocusRecoverySnapshot::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<FocusRecoveryError>>("error");
    const auto invalid = std::optional(FocusRecoveryError::invalidSnapshot);
    const auto version = std::optional(FocusRecoveryError::unsupportedVersion);
    const std::optional<FocusRecoveryError> none;
    QTest::newRow("valid, lower-case uuid accepted") << json() << none;
    QTest::newRow("bootID null") << json(R"("1B4E28BA-2FA1-11D2-883F-0016D3CCA427")", "null") << none;
    QTest::newRow("bootID missing") << json(R"("bootID":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427",)", "") << none;
    QTest::newRow("bootID number") << json(R"("1B4E28BA-2FA1-11D2-883F-0016D3CCA427")", "5") << invalid;
    QTest::newRow("unknown key ignored") << json(R"("version":1,)", R"("version":1,"extra":[1,2],)") << none;
    // The phase is nonsense and most members are missing, yet the version error wins. The version
    // must be judged before the rest, so that a newer format is not reported as damage.
    QTest::newRow("version 2, rest invalid") << QByteArray(R"({"version":2,"phase":"nonsense"})") << version;
    QTest::newRow("version 0") << json(R"("version":1)", R"("version":0)") << version;
    QTest::newRow("version string") << json(R"("version":1)", R"("version":"1")") << invalid;
    // 1.0 equals 1 as a number, so the decoder has to look at how the version is written, not just
    // at its value.
    QTest::newRow("version fraction") << json(R"("version":1)", R"("version":1.0)") << invalid;
    QTest::newRow("version missing") << json(R"("version":1,)", "") << invalid;
    QTest::newRow("phase capitalised") << json(R"("running")", R"("Running")") << invalid;
    QTest::newRow("phase unknown") << json(R"("running")", R"("stopped")") << invalid;
    QTest::newRow("duration string") << json(R"("duration":1500)", R"("duration":"1500")") << invalid;
    QTest::newRow("savedAt string") << json(R"("savedAt":787000000.5)", R"("savedAt":"2025")") << invalid;
    QTest::newRow("acknowledged number") << json(R"(:true})", R"(:1})") << invalid;
    QTest::newRow("session not a uuid") << json("0F1E2D3C-4B5A", "XF1E2D3C-4B5A") << invalid;
    QTest::newRow("remaining missing") << json(R"("remaining":900.25,)", "") << invalid;
    // Well-formed JSON with the right types, but a running countdown with 0 left breaks a
    // validation rule, so decode() must validate what it has read.
    QTest::newRow("rule broken after decoding") << json(R"("remaining":900.25)", R"("remaining":0)") << invalid;
    QTest::newRow("top level array") << QByteArray("[1]") << invalid;
    QTest::newRow("not json") << QByteArray("{\"version\":1,") << invalid;
    QTest::newRow("empty") << QByteArray() << invalid;
}

void tst_FocusRecoverySnapshot::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<FocusRecoveryError>, error);
    const auto result = FocusRecoverySnapshot::decode(bytes);
    if (error) {
        QVERIFY(!result);
        QCOMPARE(result.error(), *error);
    } else {
        QVERIFY2(result.has_value(), bytes.constData());
        // None of the accepted rows changes this member, so one fixed value shows that the numbers
        // came through.
        QCOMPARE(result->remaining, 900.25);
    }
    // The opening quote after the colon occurs only when the ID is a string, so a null and a
    // missing member both have to decode to no boot ID.
    if (result)
        QCOMPARE(result->bootID.has_value(), bytes.contains("\"bootID\":\""));
}

void tst_FocusRecoverySnapshot::sizeLimit()
{
    // Padding with whitespace keeps the JSON valid at exactly the limit.
    QByteArray atLimit = json();
    // Fills up to the limit of 16384 bytes, counting the JSON already there.
    atLimit.append(QByteArray(FocusRecoverySnapshot::sizeLimit - atLimit.size(), ' '));
    QCOMPARE(atLimit.size(), 16384);
    QVERIFY(FocusRecoverySnapshot::decode(atLimit).has_value());
    QCOMPARE(FocusRecoverySnapshot::decode(atLimit + ' ').error(), FocusRecoveryError::tooLarge);
    // These bytes are not JSON at all, yet the answer is the size error, so the length is checked
    // before any parsing.
    QCOMPARE(FocusRecoverySnapshot::decode(QByteArray(16385, 'x')).error(), FocusRecoveryError::tooLarge);
}

// The guiless main sets up a QCoreApplication, so no display is needed. The moc include is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_FocusRecoverySnapshot)
#include "tst_focusrecoverysnapshot.moc"
