/*
 * Tests boot id parsing, the clock readings, and the timer and coroutine sleep that run on boot
 * time. Timer tests attach a spy before starting the timer and then run the event loop, while the
 * sleep tests poll variables that a coroutine sets through its captures.
 */
#include "platform/BootTimeTimer.h"
#include "platform/Clocks.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace plenk::platform;

class tst_Clocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bootId_data();
    void bootId();
    void clocksRead();
    void timerFires();
    void stoppedTimerNeverFires();
    void pastDeadlineFiresAtOnce();
    void coroutineSleep();
    void coroutineSleepEndsWithContext();
};

void tst_Clocks::bootId_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected"); // empty: refused
    // The trailing newline is dropped and the letters are raised to upper case.
    QTest::newRow("kernel form") << QByteArray("8a3e6c1f-2b4d-4e5f-9a0b-1c2d3e4f5a6b\n")
                                 << QStringLiteral("8A3E6C1F-2B4D-4E5F-9A0B-1C2D3E4F5A6B");
    QTest::newRow("upper already") << QByteArray("8A3E6C1F-2B4D-4E5F-9A0B-1C2D3E4F5A6B")
                                   << QStringLiteral("8A3E6C1F-2B4D-4E5F-9A0B-1C2D3E4F5A6B");
    // Each refused row breaks one rule. The garbage row has the right length and dashes but no hex
    // digits; the misplaced dash row still has 36 characters, so a length check alone would let it
    // through.
    QTest::newRow("braces") << QByteArray("{8a3e6c1f-2b4d-4e5f-9a0b-1c2d3e4f5a6b}") << QString();
    QTest::newRow("short") << QByteArray("8a3e6c1f-2b4d-4e5f-9a0b-1c2d3e4f5a6") << QString();
    QTest::newRow("long") << QByteArray("8a3e6c1f-2b4d-4e5f-9a0b-1c2d3e4f5a6bb") << QString();
    QTest::newRow("garbage") << QByteArray("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz") << QString();
    QTest::newRow("dash misplaced") << QByteArray("8a3e6c1f2-b4d-4e5f-9a0b-1c2d3e4f5a6b") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_Clocks::bootId()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const auto parsed = parseBootId(text);
    if (expected.isEmpty())
        QVERIFY(!parsed);
    else
        QCOMPARE(parsed, std::optional(expected));
}

void tst_Clocks::clocksRead()
{
    const auto a = bootTimeSeconds();
    const auto b = bootTimeSeconds();
    // Equality is allowed because two quick reads can give the same value.
    QVERIFY(a && b && *b >= *a);
    QVERIFY(bootSessionId().has_value()); // every Linux kernel has boot_id
    QVERIFY(realTimeSeconds() > 1.7e9);
}

void tst_Clocks::timerFires()
{
    BootTimeTimer timer;
    QSignalSpy fired(&timer, &BootTimeTimer::timeout);
    QVERIFY(timer.startAfter(0.05));
    QVERIFY(timer.isActive());
    // Returns at the first timeout, within two seconds at most for a 50 ms timer. The inactive
    // state checked below shows that the timer does not rearm itself.
    QVERIFY(fired.wait(2000));
    QCOMPARE(fired.count(), 1);
    QVERIFY(!timer.isActive());
}

void tst_Clocks::stoppedTimerNeverFires()
{
    BootTimeTimer timer;
    QSignalSpy fired(&timer, &BootTimeTimer::timeout);
    QVERIFY(timer.startAfter(0.0));
    // The expiry is already pending in the descriptor; stopping must still swallow it.
    QTest::qSleep(20);
    // The sleep above blocks without running the event loop, so the expiry has not been delivered
    // yet. The wait below does run the loop, and would deliver a timeout that survived the stop.
    timer.stop();
    QTest::qWait(100);
    QCOMPARE(fired.count(), 0);
}

void tst_Clocks::pastDeadlineFiresAtOnce()
{
    BootTimeTimer timer;
    QSignalSpy fired(&timer, &BootTimeTimer::timeout);
    QVERIFY(timer.startAt(1.0)); // long ago on the boot clock
    // The spy waits for a new signal, so the timeout has to arrive through the event loop; one
    // emitted inside startAt would be missed here.
    QVERIFY(fired.wait(1000));
    QVERIFY(!timer.startAt(std::numeric_limits<double>::quiet_NaN()));
}

void tst_Clocks::coroutineSleep()
{
    QObject context;
    bool result = false;
    bool done = false;
    // The closure must outlive the coroutine, which reaches its captures through it.
    auto body = [&]() -> QCoro::Task<> {
        result = co_await sleepBootTime(&context, 0.05);
        done = true;
    };
    auto task = body();
    QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    QVERIFY(result);
}

void tst_Clocks::coroutineSleepEndsWithContext()
{
    auto context = std::make_unique<QObject>();
    // Empty means the coroutine has not finished, which a plain bool could not tell apart from a
    // sleep that returned false.
    std::optional<bool> result;
    auto body = [&]() -> QCoro::Task<> { result = co_await sleepBootTime(context.get(), 10.0); };
    auto task = body();
    QCoreApplication::processEvents();
    context.reset();
    // The sleep asks for ten seconds but the limit is two, so finishing in time must come from
    // destroying the context.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 2000);
    QCOMPARE(*result, false);
}

QTEST_GUILESS_MAIN(tst_Clocks)
#include "tst_clocks.moc"
