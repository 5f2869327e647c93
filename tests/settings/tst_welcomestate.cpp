/*
 * Tests how WelcomeState reads and writes one key, plenk.welcome.completed.v1, in an in-memory
 * UserDefaults. One test stores different values before the state is built and checks what it
 * makes of them; the other marks the welcome completed twice and watches the signal and the stored
 * key.
 */
#include "settings/WelcomeState.h"

#include "platform/UserDefaults.h"

#include <QCborValue>
#include <QSignalSpy>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_WelcomeState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOnlyAStoredTrue_data()
    {
        QTest::addColumn<QCborValue>("stored");
        QTest::addColumn<bool>("completed");
        QTest::newRow("nothing") << QCborValue() << false;
        QTest::newRow("true") << QCborValue(true) << true;
        QTest::newRow("false") << QCborValue(false) << false;
        // Only a CBOR true counts: the text "true" and the number 1 are not converted, so a value
        // of the wrong type reads as not completed.
        QTest::newRow("text true") << QCborValue(u"true"_s) << false;
        QTest::newRow("one") << QCborValue(1) << false;
    }
    void readsOnlyAStoredTrue()
    {
        QFETCH(QCborValue, stored);
        const auto defaults = platform::UserDefaults::inMemory();
        if (!stored.isUndefined())
            defaults->setValue(u"plenk.welcome.completed.v1"_s, stored);
        WelcomeState state(*defaults);
        QTEST(state.hasCompleted(), "completed");
        QCOMPARE(defaults->value(u"plenk.welcome.completed.v1"_s), stored); // nothing written
    }

    void markCompletedWritesTrueOnce()
    {
        const auto defaults = platform::UserDefaults::inMemory();
        WelcomeState state(*defaults);
        QSignalSpy changed(&state, &WelcomeState::hasCompletedChanged);
        state.markCompleted();
        QVERIFY(state.hasCompleted());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(defaults->boolValue(u"plenk.welcome.completed.v1"_s), std::optional(true));

        // Already completed: nothing is written again.
        defaults->remove(u"plenk.welcome.completed.v1"_s);
        // The key was removed first because a second write of the same value would not show; here
        // it would bring the key back.
        state.markCompleted();
        QCOMPARE(changed.size(), 1);
        QVERIFY(defaults->value(u"plenk.welcome.completed.v1"_s).isUndefined());
    }
};

QTEST_GUILESS_MAIN(tst_WelcomeState)
#include "tst_welcomestate.moc"
