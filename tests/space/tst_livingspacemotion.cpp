/*
 * Checks the functions behind the living scene: where the mascot is at a given second, how high
 * the scene is, whether enough of it shows, where the floor runs and what the status says. These
 * functions are given their time, sizes and flags as arguments, so a table row can name any moment
 * directly without a clock or a window. Both sample tests start from the policy made by
 * wandering(), and the second one then changes flags to hold the mascot still.
 */
#include "space/LivingSpaceMotion.h"
#include "space/SpaceIllustration.h"

#include <QTest>

using namespace plenk;

// These three enums are used as table columns, which need a metatype.
Q_DECLARE_METATYPE(plenk::SpacePreset)
Q_DECLARE_METATYPE(plenk::MascotDirection)
Q_DECLARE_METATYPE(plenk::LivingSpaceFocus)

namespace {

// The base policy for both sample tests: shown, active and free to walk, with the remaining flags
// at their defaults.
LivingSpacePolicy wandering()
{
    return {.visible = true, .isActive = true, .wanderEnabled = true};
}

} // namespace

class tst_LivingSpaceMotion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stopsFaceTheNextStop();
    void sample_data();
    void sample();
    void sampleWithoutWandering_data();
    void sampleWithoutWandering();
    void sceneHeight_data();
    void sceneHeight();
    void visibility_data();
    void visibility();
    void floorLine();
    void status_data();
    void status();
};

void tst_LivingSpaceMotion::stopsFaceTheNextStop()
{
    for (SpacePreset space : allSpacePresets) {
        const auto &stops = LivingSpaceMotion::stops(space);
        // A walk begins in the middle of the scene, so a space that has just been chosen shows the
        // mascot there.
        QCOMPARE(stops.front().x, 0.5);
        for (size_t i = 0; i < stops.size(); ++i) {
            // The remainder wraps the last stop round to the first, since the walk is a loop and
            // its last leg must face the way back.
            const double next = stops.at((i + 1) % stops.size()).x;
            const auto towards = next > stops.at(i).x ? MascotDirection::right : MascotDirection::left;
            QCOMPARE(stops.at(i).directionToNext, towards);
        }
    }
    QCOMPARE(LivingSpaceMotion::floorFraction(SpacePreset::stillwater), 0.85);
    QCOMPARE(LivingSpaceMotion::floorFraction(SpacePreset::midnightDesk), 0.82);
}

void tst_LivingSpaceMotion::sample_data()
{
    QTest::addColumn<SpacePreset>("space");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("x");
    QTest::addColumn<MascotDirection>("direction");
    QTest::addColumn<bool>("traveling");
    QTest::addColumn<double>("bob");

    const auto cafe = SpacePreset::morningCafe;
    const auto rain = SpacePreset::rainyWindow;
    // The mascot faces front while it rests at a stop and turns sideways only while it travels.
    QTest::newRow("café at rest") << cafe << 0.0 << 0.5 << MascotDirection::front << false << 0.0;
    // The leg runs from 0.5 to 0.77 between 4 s and 10 s. At 7 s half of it is done: 0.5 + 0.27 /
    // 2 = 0.635.
    QTest::newRow("café halfway") << cafe << 7.0 << 0.635 << MascotDirection::right << true << 0.0;
    QTest::newRow("café at the second stop") << cafe << 10.0 << 0.77 << MascotDirection::front << false << 0.0;
    // At 40 s the loop has closed, and the sample equals the one at 0 s.
    QTest::newRow("café back at the start") << cafe << 40.0 << 0.5 << MascotDirection::front << false << 0.0;
    // The rest lasts until 4 s. At exactly that moment the mascot already counts as traveling,
    // though it has not left 0.5 yet.
    QTest::newRow("rain starts walking") << rain << 4.0 << 0.5 << MascotDirection::left << true << 0.0;
    // Just short of 10 s it still travels and faces left. At 10 s itself it would be at rest and
    // face front, as the café row above shows.
    QTest::newRow("rain arrives") << rain << 9.999999 << 0.25 << MascotDirection::left << true << 0.0;
    QTest::newRow("negative counts as zero") << cafe << -5.0 << 0.5 << MascotDirection::front << false << 0.0;
    QTest::newRow("not finite counts as zero") << cafe << qQNaN() << 0.5 << MascotDirection::front << false << 0.0;
    // Stillwater's far stop 0.82 stays inside the clamp; its 0.18 too.
    QTest::newRow("stillwater far right")
        << SpacePreset::stillwater << 10.0 << 0.82 << MascotDirection::front << false << 0.0;
}

void tst_LivingSpaceMotion::sample()
{
    QFETCH(SpacePreset, space);
    QFETCH(double, seconds);
    QFETCH(double, x);
    QFETCH(MascotDirection, direction);
    QFETCH(bool, traveling);
    QFETCH(double, bob);

    const LivingSpaceSample s = livingSpaceSample(space, seconds, wandering(), LivingSpaceFocus::idle);
    // The tolerance leaves room for the row at 9.999999 s, which is a hair away from its stop.
    QVERIFY2(qAbs(s.position.x() - x) < 1e-5, qPrintable(QString::number(s.position.x())));
    // This holds for Stillwater too, although its floor fraction is 0.85: the sample's height does
    // not follow the floor of the space.
    QCOMPARE(s.position.y(), 0.82);
    QCOMPARE(s.pose.direction, direction);
    QCOMPARE(s.pose.expression, MascotExpression::neutral);
    QCOMPARE(s.isTraveling, traveling);
    QVERIFY(qAbs(s.bobOffset - bob) < 1e-9);
}

void tst_LivingSpaceMotion::sampleWithoutWandering_data()
{
    QTest::addColumn<LivingSpaceFocus>("focus");
    QTest::addColumn<bool>("greeting");
    QTest::addColumn<bool>("wanderEnabled");
    QTest::addColumn<MascotExpression>("expression");
    QTest::addColumn<bool>("walks");

    // A running focus sets isFocusing, which stops the walk, so the mascot faces front.
    QTest::newRow("focus running thinks in place")
        << LivingSpaceFocus::running << false << true << MascotExpression::thinking << false;
    // A paused or completed focus changes only the face. The policy still wanders, so the mascot
    // keeps walking.
    QTest::newRow("focus paused walks sleepily")
        << LivingSpaceFocus::paused << false << true << MascotExpression::sleepy << true;
    QTest::newRow("focus completed walks happily")
        << LivingSpaceFocus::completed << false << true << MascotExpression::happy << true;
    QTest::newRow("greeting is happy") << LivingSpaceFocus::idle << true << true << MascotExpression::happy << false;
    QTest::newRow("wander off stays neutral")
        << LivingSpaceFocus::idle << false << false << MascotExpression::neutral << false;
}

void tst_LivingSpaceMotion::sampleWithoutWandering()
{
    QFETCH(LivingSpaceFocus, focus);
    QFETCH(bool, greeting);
    QFETCH(bool, wanderEnabled);
    QFETCH(MascotExpression, expression);
    QFETCH(bool, walks);

    LivingSpacePolicy policy = wandering();
    // Only the running phase sets the flag, which is why the paused and completed rows walk.
    policy.isFocusing = focus == LivingSpaceFocus::running;
    policy.isGreeting = greeting;
    policy.wanderEnabled = wanderEnabled;
    // 7 s is the halfway point of the café's first leg, so a mascot sent back to a stop would show
    // up at once as 0.5 or 0.77 instead of 0.635.
    const LivingSpaceSample s = livingSpaceSample(SpacePreset::morningCafe, 7.0, policy, focus);
    QCOMPARE(s.pose.expression, expression);
    QCOMPARE(s.isTraveling, walks);
    QCOMPARE(s.pose.direction, walks ? MascotDirection::right : MascotDirection::front);
    // A mascot stopped halfway keeps its place.
    QVERIFY(qAbs(s.position.x() - 0.635) < 1e-9);
}

void tst_LivingSpaceMotion::sceneHeight_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<double>("height");
    // 400 / 2.65 is about 151, which is raised to the lower limit of 320.
    QTest::newRow("400 regular") << 400.0 << false << 320.0;
    // About 339.6, the one regular row that lies between the limits and so shows the ratio itself.
    QTest::newRow("900 regular") << 900.0 << false << 900 / 2.65;
    // 1200 / 2.65 is about 453, which is cut to the upper limit of 360.
    QTest::newRow("1200 regular") << 1200.0 << false << 360.0;
    // The compact scene has narrower limits, 240 and 260, and these three rows land on them.
    QTest::newRow("400 compact") << 400.0 << true << 240.0;
    QTest::newRow("900 compact") << 900.0 << true << 260.0;
    QTest::newRow("1200 compact") << 1200.0 << true << 260.0;
}

void tst_LivingSpaceMotion::sceneHeight()
{
    QFETCH(double, width);
    QFETCH(bool, compact);
    QFETCH(double, height);
    QCOMPARE(livingSpaceSceneHeight(width, compact), height);
}

void tst_LivingSpaceMotion::visibility_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<bool>("hasViewport");
    QTest::addColumn<bool>("visible");
    // The viewport is 0,0 100x100; a 100x100 frame shifted down shows the rest of its area.
    QTest::newRow("10% inside") << QRectF(0, 90, 100, 100) << true << false;
    // Exactly 15% is already enough, so the threshold itself counts as visible.
    QTest::newRow("15% inside") << QRectF(0, 85, 100, 100) << true << true;
    // The overlap is 20 x 50 = 1000 of 10000, which is 10%. The share of the area decides, not the
    // share of the height.
    QTest::newRow("10% by area, 50% of its height") << QRectF(80, 50, 100, 100) << true << false;
    QTest::newRow("outside") << QRectF(0, 200, 100, 100) << true << false;
    // Without a viewport the position does not matter, even 5000 down.
    QTest::newRow("no viewport") << QRectF(0, 5000, 100, 100) << false << true;
    // A frame without area is never visible. The missing viewport does not override that, and
    // there is no area to take a share of.
    QTest::newRow("no viewport, empty frame") << QRectF(0, 0, 0, 100) << false << false;
    QTest::newRow("not finite") << QRectF(0, 0, qInf(), 100) << false << false;
}

void tst_LivingSpaceMotion::visibility()
{
    QFETCH(QRectF, frame);
    QFETCH(bool, hasViewport);
    QFETCH(bool, visible);
    const std::optional<QRectF> viewport = hasViewport ? std::optional(QRectF(0, 0, 100, 100)) : std::nullopt;
    QCOMPARE(meetsVisibilityThreshold(frame, viewport), visible);
}

void tst_LivingSpaceMotion::floorLine()
{
    const QSizeF size(700, 240);
    QCOMPARE(livingSpaceMascotSize(700), 150.0);
    // No illustration: 0.82 of the height.
    QCOMPARE(livingSpaceFloorLine(SpacePreset::morningCafe, size, std::nullopt), 0.82 * 240);
    // Wherever the illustration falls, the floor stays within 120 ... 221.5.
    for (double top : {-2000.0, -300.0, 0.0, 300.0}) {
        // The illustration is 394 high in a scene of 240, so its own floor can fall outside the
        // scene. The limits keep the mascot in the picture.
        const SpaceIllustrationLayout layout {size, QSizeF(700, 394), QPointF(0, top)};
        const double floor = livingSpaceFloorLine(SpacePreset::morningCafe, size, layout);
        QVERIFY2(floor >= 120 && floor <= 221.5, qPrintable(QString::number(floor)));
    }
    // The illustration starts at 300, below the bottom edge at 240, so the floor stops at its
    // lower limit.
    const SpaceIllustrationLayout low {size, QSizeF(700, 394), QPointF(0, 300)};
    QCOMPARE(livingSpaceFloorLine(SpacePreset::morningCafe, size, low), 221.5);
    // The illustration ends at -2000 + 394 = -1606, far above the scene, so the floor stops at its
    // upper limit.
    const SpaceIllustrationLayout high {size, QSizeF(700, 394), QPointF(0, -2000)};
    QCOMPARE(livingSpaceFloorLine(SpacePreset::morningCafe, size, high), 120.0);
    // The real placement of a 16:9 illustration: Stillwater stands lower than the café.
    const auto placed = SpaceIllustrationLayout::make(QSizeF(640, 360), QSizeF(900, 340));
    // Heights count downwards, so the greater value is the lower floor.
    QVERIFY(livingSpaceFloorLine(SpacePreset::stillwater, QSizeF(900, 340), placed)
        > livingSpaceFloorLine(SpacePreset::morningCafe, QSizeF(900, 340), placed));
}

void tst_LivingSpaceMotion::status_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("focusing");
    QTest::addColumn<bool>("wander");
    QTest::addColumn<QString>("badge");
    // Rows run from the strongest reason to the weakest. In the first three, weaker flags are set
    // as well, to show that the stronger one wins.
    QTest::newRow("reduce motion over paused") << true << true << true << true << QStringLiteral("Reduce Motion");
    QTest::newRow("paused over focus") << false << true << true << true << QStringLiteral("Paused");
    QTest::newRow("focus over wander") << false << false << true << true << QStringLiteral("Settled for Focus");
    QTest::newRow("wander") << false << false << false << true << QStringLiteral("Moving");
    QTest::newRow("staying close") << false << false << false << false << QStringLiteral("Wandering off");
}

void tst_LivingSpaceMotion::status()
{
    QFETCH(bool, reduceMotion);
    QFETCH(bool, paused);
    QFETCH(bool, focusing);
    QFETCH(bool, wander);
    QFETCH(QString, badge);
    const LivingSpaceStatus status = livingSpaceStatus(reduceMotion, paused, focusing, wander);
    QCOMPARE(status.badge, badge);
    // The full sentence is checked for this case alone. The other rows compare only the badge.
    if (reduceMotion)
        QCOMPARE(status.text, QStringLiteral("A still little world. Your computer’s Reduce Motion setting is on."));
}

QTEST_GUILESS_MAIN(tst_LivingSpaceMotion)
#include "tst_livingspacemotion.moc"
