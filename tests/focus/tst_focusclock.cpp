/*
 * Checks which time source SystemFocusClock settles on and when it reports a boot id, by handing
 * it reader lambdas in place of the system. The lambdas capture locals by reference, so a test
 * moves time by assigning to a variable and reading the clock again. A clock built without readers
 * is then tried against the running kernel.
 */
#include "focus/FocusClock.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_FocusClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesBootTimeAndNormalisesBootId_data();
    void choosesBootTimeAndNormalisesBootId();
    void fallbackCountsFromCreationWithoutBootId();
    void sampleEquality();
};

void tst_FocusClock::choosesBootTimeAndNormalisesBootId_data()
{
    QTest::addColumn<QString>("kernelText");
    QTest::addColumn<QString>("expected"); // empty: no boot id
    QTest::newRow("lower case") << u"1b4e28ba-2fa1-11d2-883f-0016d3cca427"_s
                                << u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
    QTest::newRow("upper case") << u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s
                                << u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
    QTest::newRow("not a uuid") << u"hello"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    // QUuid's own parser accepts braces, so this row asks for a stricter check than parsing alone.
    QTest::newRow("braced") << u"{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"_s << QString();
}

void tst_FocusClock::choosesBootTimeAndNormalisesBootId()
{
    QFETCH(QString, kernelText);
    QFETCH(QString, expected);
    double now = 42.5;
    // Readers go in as boot time, fallback time, boot id text. The constant 7.0 would show up in
    // readContinuous() if the fallback were chosen by mistake.
    SystemFocusClock clock({[&] { return std::optional(now); }, [] { return std::optional(7.0); },
        [&] { return std::optional(kernelText); }});
    QVERIFY(!clock.usesFallback());
    QCOMPARE(clock.bootID(), expected.isEmpty() ? std::nullopt : std::optional(expected));
    QCOMPARE(clock.readContinuous(), 42.5);
    now = 100.25;
    QCOMPARE(clock.readContinuous(), 100.25);
}

void tst_FocusClock::fallbackCountsFromCreationWithoutBootId()
{
    double fallback = 1000.0;
    // The boot-time reader yields nothing, which forces the fallback. The id text is valid on
    // purpose: bootID() must still be empty, because the id is only given alongside boot time.
    SystemFocusClock clock({[] { return std::optional<double>(); }, [&] { return std::optional(fallback); },
        [] { return std::optional(u"1b4e28ba-2fa1-11d2-883f-0016d3cca427"_s); }});
    QVERIFY(clock.usesFallback());
    QCOMPARE(clock.bootID(), std::nullopt);
    QCOMPARE(clock.readContinuous(), 0.0);
    // The fallback counts from its starting value: 1001.5 - 1000.0 = 1.5.
    fallback = 1001.5;
    QCOMPARE(clock.readContinuous(), 1.5);

    // The real clock reads CLOCK_BOOTTIME and the kernel's boot id.
    SystemFocusClock real;
    QVERIFY(!real.usesFallback());
    QVERIFY(std::isfinite(real.readContinuous()));
    QVERIFY(real.bootID().has_value());
    const FocusClockSample sample = sampleFocusClock(real);
    QCOMPARE(sample.bootID, real.bootID());
    QVERIFY(sample.wallDate > 7e8); // after 2023, in seconds since 2001
}

void tst_FocusClock::sampleEquality()
{
    const FocusClockSample a {10.0, 5.0, u"A"_s};
    QCOMPARE(a, (FocusClockSample {10.0, 5.0, u"A"_s}));
    QVERIFY(a != (FocusClockSample {10.0, 5.0, std::nullopt}));
    QVERIFY(a != (FocusClockSample {10.0, 5.0, u"B"_s}));
    // NaN never equals itself, so a sample holding one differs even from itself.
    const FocusClockSample nan {10.0, std::numeric_limits<double>::quiet_NaN(), std::nullopt};
    QVERIFY(!(nan == nan));
}

QTEST_GUILESS_MAIN(tst_FocusClock)
#include "tst_focusclock.moc"
