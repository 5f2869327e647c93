/*
 * Checks the Focus settings kept in a UserDefaults store: typed reads with fallbacks, writes that
 * happen only on a real change, and the one-time takeover of an older intention text. Each test or
 * data row makes its own in-memory store, so nothing carries over between them. The tests look at
 * both sides, the preferences object and the raw keys, because a value that reads correctly may
 * still be missing from the store.
 */
#include "focus/FocusPreferences.h"

#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_FocusPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTypedValuesOrDefaults_data();
    void readsTypedValuesOrDefaults();
    void writesOnlyOnChange();
    void migration_data();
    void migration();
};

void tst_FocusPreferences::readsTypedValuesOrDefaults_data()
{
    QTest::addColumn<QCborValue>("intention");
    QTest::addColumn<QCborValue>("sound");
    QTest::addColumn<QCborValue>("alerts");
    QTest::addColumn<QString>("expectedIntention");
    QTest::addColumn<bool>("expectedSound");
    QTest::addColumn<bool>("expectedAlerts");
    // A default-constructed QCborValue is undefined and stands for "nothing stored" in the rows.
    const QCborValue none;
    QTest::newRow("empty defaults") << none << none << none << QString() << true << false;
    QTest::newRow("stored values") << QCborValue(u"Write"_s) << QCborValue(false) << QCborValue(true) << u"Write"_s
                                   << false << true;
    // No conversion takes place: the text "false" does not switch the sound off, and the number 1
    // does not switch alerts on. Both fall back to their defaults, true and false.
    QTest::newRow("wrong types") << QCborValue(3) << QCborValue(u"false"_s) << QCborValue(1) << QString() << true
                                 << false;
}

void tst_FocusPreferences::readsTypedValuesOrDefaults()
{
    QFETCH(QCborValue, intention);
    QFETCH(QCborValue, sound);
    QFETCH(QCborValue, alerts);
    auto defaults = platform::UserDefaults::inMemory();
    defaults->setValue(FocusPreferences::intentionKey, intention);
    defaults->setValue(FocusPreferences::completionSoundEnabledKey, sound);
    defaults->setValue(FocusPreferences::notificationsEnabledKey, alerts);
    // Built after the keys are set, so the test holds whether values are read on construction or
    // on access.
    const FocusPreferences preferences(*defaults);
    QTEST(preferences.intention(), "expectedIntention");
    QTEST(preferences.completionSoundEnabled(), "expectedSound");
    QTEST(preferences.notificationsEnabled(), "expectedAlerts");
    // Reading never writes: a wrongly typed value stays as it was.
    QCOMPARE(defaults->value(FocusPreferences::completionSoundEnabledKey), sound);
}

void tst_FocusPreferences::writesOnlyOnChange()
{
    auto defaults = platform::UserDefaults::inMemory();
    FocusPreferences preferences(*defaults);
    QSignalSpy soundSpy(&preferences, &FocusPreferences::completionSoundEnabledChanged);
    QSignalSpy intentionSpy(&preferences, &FocusPreferences::intentionChanged);

    // Both values equal the defaults, sound on and an empty intention. Setting them must neither
    // emit a signal nor create a key, so the store keeps showing that nothing was chosen.
    preferences.setCompletionSoundEnabled(true);
    preferences.setIntention(QString());
    QCOMPARE(soundSpy.count(), 0);
    QCOMPARE(intentionSpy.count(), 0);
    QVERIFY(!defaults->contains(FocusPreferences::completionSoundEnabledKey));
    QVERIFY(!defaults->contains(FocusPreferences::intentionKey));

    // These three differ from the defaults, so each must reach the store under its own key and
    // with its own type.
    preferences.setCompletionSoundEnabled(false);
    preferences.setNotificationsEnabled(true);
    preferences.setIntention(u"Draft chapter"_s);
    QCOMPARE(soundSpy.count(), 1);
    QCOMPARE(defaults->boolValue(FocusPreferences::completionSoundEnabledKey), std::optional(false));
    QCOMPARE(defaults->boolValue(FocusPreferences::notificationsEnabledKey), std::optional(true));
    QCOMPARE(defaults->stringValue(FocusPreferences::intentionKey), std::optional(u"Draft chapter"_s));
}

void tst_FocusPreferences::migration_data()
{
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no stored intention") << QCborValue() << u"Read"_s << u"Read"_s;
    // An empty legacy text is still written: the check below wants a stored empty string, not a
    // missing key.
    QTest::newRow("no stored intention, empty legacy") << QCborValue() << QString() << QString();
    QTest::newRow("stored string wins") << QCborValue(u"Mine"_s) << u"Read"_s << u"Mine"_s;
    // Presence decides, not content. A stored empty string counts as an intention already set, and
    // the legacy text must not replace it.
    QTest::newRow("stored empty string wins") << QCborValue(QString()) << u"Read"_s << QString();
    // A value of the wrong type counts as no intention, so the legacy text takes its place.
    QTest::newRow("stored non-string is replaced") << QCborValue(5) << u"Read"_s << u"Read"_s;
}

void tst_FocusPreferences::migration()
{
    QFETCH(QCborValue, stored);
    QFETCH(QString, legacy);
    QFETCH(QString, expected);
    auto defaults = platform::UserDefaults::inMemory();
    defaults->setValue(FocusPreferences::intentionKey, stored);
    FocusPreferences preferences(*defaults);
    preferences.migrateLegacyIntention(legacy);
    QCOMPARE(preferences.intention(), expected);
    QCOMPARE(defaults->stringValue(FocusPreferences::intentionKey), std::optional(expected));
    // The marker is set in every row, even where the stored string won and nothing was taken over.
    // It is what the repeated call below can rely on.
    QCOMPARE(defaults->boolValue(FocusPreferences::intentionMigratedKey), std::optional(true));

    // A second call does nothing, whatever it is given.
    preferences.migrateLegacyIntention(u"Something else"_s);
    QCOMPARE(preferences.intention(), expected);
    QCOMPARE(defaults->stringValue(FocusPreferences::intentionKey), std::optional(expected));
}

QTEST_GUILESS_MAIN(tst_FocusPreferences)
#include "tst_focuspreferences.moc"
