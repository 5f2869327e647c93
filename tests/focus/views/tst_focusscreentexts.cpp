/*
 * Checks the caption for a session length: whole minutes from 60 seconds up, whole seconds below
 * that.
 */
#include "focus/views/FocusScreenTexts.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_FocusScreenTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void durationCaption_data();
    void durationCaption();
};

void tst_FocusScreenTexts::durationCaption_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("caption");
    QTest::newRow("default session") << 1500.0 << u"25 MINUTES, JUST FOR THIS"_s;
    QTest::newRow("90 seconds: no singular, fraction dropped") << 90.0 << u"1 MINUTES, JUST FOR THIS"_s;
    QTest::newRow("exactly a minute") << 60.0 << u"1 MINUTES, JUST FOR THIS"_s;
    // Cut down, not rounded: rounding 59.9 would give "60 SECONDS".
    QTest::newRow("just under a minute") << 59.9 << u"59 SECONDS, JUST FOR THIS"_s;
    QTest::newRow("30 seconds") << 30.0 << u"30 SECONDS, JUST FOR THIS"_s;
    // Converting NaN or infinity to an integer is undefined in C++, so such values need a fixed
    // caption, and it counts in minutes.
    QTest::newRow("not a number") << std::nan("") << u"0 MINUTES, JUST FOR THIS"_s;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"0 MINUTES, JUST FOR THIS"_s;
}

void tst_FocusScreenTexts::durationCaption()
{
    QFETCH(double, duration);
    QFETCH(QString, caption);
    QCOMPARE(focusDurationCaption(duration), caption);
}

// Only text is tested, so no GUI application is needed.
QTEST_GUILESS_MAIN(tst_FocusScreenTexts)
#include "tst_focusscreentexts.moc"
