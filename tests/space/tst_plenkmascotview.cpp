/*
 * Drives the mascot view without real time: sprites come from small temporary bundles, waits are
 * fired by hand, and the blink test supplies its own clock and delays. A pose is resolved to a
 * sprite, then the view runs up to two waits, which the tests reach by creation order: index 0
 * steps the frames and index 1 runs the blink. Two tests read the real resources instead. The
 * plugin test has to run before the others, because a library once loaded shows in the process's
 * memory map.
 */
#include "ManualSceneWait.h"

#include "space/Mascot.h"
#include "space/SpaceIllustration.h"
#include "space/views/PlenkMascotView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;

namespace {

// A bundle holding only the named sprites (solid 8 x 8 squares).
struct FixtureBundle {
    // The folder is deleted together with this object, so the fixture has to outlive everything
    // that still reads from its bundle.
    QTemporaryDir dir;
    explicit FixtureBundle(const QStringList &names)
    {
        // QImage::save does not create folders, so this one has to exist before the first sprite
        // is written.
        QDir(dir.path()).mkpath(QStringLiteral("Sprites"));
        for (const QString &name : names) {
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::red);
            image.save(dir.filePath(QStringLiteral("Sprites/") + name + QStringLiteral(".png")));
        }
    }
    platform::ResourceBundle bundle() const { return platform::ResourceBundle(dir.path()); }
};

QString name(MascotDirection d, MascotExpression e)
{
    return QStringLiteral("plenk-") + rawValue(d) + QLatin1Char('-') + rawValue(e) + QStringLiteral("-00");
}

QStringList allSprites()
{
    // The closed-eyes image belongs to no direction and expression pair, so the loops below would
    // not produce it.
    QStringList names {mascotBlinkClosedAsset};
    for (auto d : allMascotDirections)
        for (auto e : allMascotExpressions)
            names << name(d, e);
    return names;
}

// Works on its own copy, so the caller's list stays whole. A name that is not in the list is
// ignored without notice, so a misspelt one would leave the full set.
QStringList without(QStringList names, const QStringList &removed)
{
    for (const QString &r : removed)
        names.removeAll(r);
    return names;
}

} // namespace

// Lets the data tables carry a pose as a column type. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(plenk::MascotPose)

class tst_PlenkMascotView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownImagesLoadNoFormatPlugins(); // first: a later test may load the plugins
    void catalogue();
    void fallback_data();
    void fallback();
    void blinkCycle();
    void noBlinkWhenStill();
    void playbackRestartsAtFrameZero();
    void shippedSprites();
};

void tst_PlenkMascotView::catalogue()
{
    const auto &catalog = MascotSpriteCatalog::shared();
    QCOMPARE(catalog.clips.size(), 28);
    // A missing pose would give an empty clip here, which is why the size is checked before
    // front() is called.
    const auto clip = catalog.clips.value({MascotDirection::back, MascotExpression::annoyed});
    QCOMPARE(clip.size(), size_t(1));
    QCOMPARE(clip.front(), (MascotFrame {QStringLiteral("plenk-back-annoyed-00"), 2.8}));
    QCOMPARE(mascotExpressionFromRawValue(u"sleepy"), MascotExpression::sleepy);
    // Raw values are matched by case: a capital letter is enough to get no direction.
    QVERIFY(!mascotDirectionFromRawValue(u"Front"));
}

// The rows walk down the fallback chain: the pose's own sprite, the neutral one of its direction,
// the front neutral one, then nothing. Blinking follows the sprite that is shown, not the pose
// asked for: back and sleepy blinks once it has fallen through to front neutral.
void tst_PlenkMascotView::fallback_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<MascotPose>("pose");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("blinks");

    const MascotPose backSleepy {MascotDirection::back, MascotExpression::sleepy};
    QTest::newRow("own sprite, no blink for other poses")
        << allSprites() << MascotPose {MascotDirection::left, MascotExpression::thinking}
        << QStringLiteral("plenk-left-thinking-00") << false;
    QTest::newRow("direction's neutral") << without(allSprites(), {QStringLiteral("plenk-back-sleepy-00")})
                                         << backSleepy << QStringLiteral("plenk-back-neutral-00") << false;
    QTest::newRow("front neutral, which blinks")
        << without(allSprites(), {QStringLiteral("plenk-back-sleepy-00"), QStringLiteral("plenk-back-neutral-00")})
        << backSleepy << mascotFrontNeutralAsset << true;
    QTest::newRow("front neutral without the closed image")
        << without(allSprites(), {mascotBlinkClosedAsset}) << MascotPose {} << mascotFrontNeutralAsset << false;
    QTest::newRow("no sprite at all") << QStringList() << backSleepy << QString() << false;
}

void tst_PlenkMascotView::fallback()
{
    QFETCH(QStringList, present);
    QFETCH(MascotPose, pose);
    QFETCH(QString, shown);
    QFETCH(bool, blinks);

    // Locals are destroyed in reverse order, so the view goes before the waits, sprites and folder
    // it was given.
    FixtureBundle fixture(present);
    MascotSprites sprites(fixture.bundle());
    ManualSceneWaits waits;
    PlenkMascotView view(MascotSpriteCatalog::shared(), sprites, {.makeWait = waits.factory()});
    view.setPose(pose);
    // Motion is on, so that a false in the blink column comes from the sprites and not from a view
    // at rest.
    view.setMotionEnabled(true);
    QCOMPARE(view.currentAssetName(), shown);
    QCOMPARE(view.isShowingFallback(), shown.isEmpty());
    QCOMPARE(view.isBlinkAllowed(), blinks);
}

void tst_PlenkMascotView::blinkCycle()
{
    FixtureBundle fixture(allSprites());
    MascotSprites sprites(fixture.bundle());
    ManualSceneWaits waits;
    double now = 100;
    // One entry is taken each time a random wait begins: 5.0 at the start and 12.0 after the first
    // full blink. takeFirst() needs a list with something in it, so a second full blink would need
    // a third entry.
    QList<double> delays {5.0, 12.0};
    PlenkMascotView view(MascotSpriteCatalog::shared(), sprites,
        {.makeWait = waits.factory(), .blinkDelay = [&] { return delays.takeFirst(); }, .now = [&] { return now; }});
    view.setMotionEnabled(true);
    QCOMPARE(waits.made.size(), 2);
    auto *blink = waits.made.at(1).data();
    QVERIFY(blink->isActive());
    QCOMPARE(blink->seconds(), 5.0);
    QCOMPARE(view.blinkOpacity(), 0.0);

    blink->fire(); // the eyes start to close
    QCOMPARE(view.blinkOpacity(), 0.0);
    // The lid image fades in over 0.055 s, stays opaque until 0.12 s and fades out over the next
    // 0.095 s. The second step therefore lands at 0.12 + 0.0475 = 0.1675 s, half way through
    // opening, where the opacity is 0.5.
    now += 0.055;
    QCOMPARE(view.blinkOpacity(), 1.0);
    now += 0.12 - 0.055 + 0.095 / 2;
    QVERIFY(qAbs(view.blinkOpacity() - 0.5) < 1e-9);
    // One wait serves both phases: firing it during a pause arms it for the length of a blink, and
    // firing it again arms it for the next pause.
    QCOMPARE(blink->seconds(), PlenkMascotView::blinkSeconds);
    blink->fire(); // open again; the next wait is a new random one
    QCOMPARE(view.blinkOpacity(), 0.0);
    QCOMPARE(blink->seconds(), 12.0);

    // A new pose ends the blinking with the eyes open.
    blink->fire();
    view.setPose({MascotDirection::left, MascotExpression::neutral});
    QVERIFY(!blink->isActive());
    QCOMPARE(view.blinkOpacity(), 0.0);
}

void tst_PlenkMascotView::noBlinkWhenStill()
{
    FixtureBundle fixture(allSprites());
    MascotSprites sprites(fixture.bundle());
    ManualSceneWaits waits;
    PlenkMascotView view(MascotSpriteCatalog::shared(), sprites, {.makeWait = waits.factory()});
    view.setMotionEnabled(true);
    QVERIFY(waits.made.at(1)->isActive());
    // An armed blink has to be cancelled here, not just the next one refused. The sprite stays
    // front neutral, so the pose is not what stops it.
    view.setSceneActive(false);
    QCOMPARE(view.currentAssetName(), mascotFrontNeutralAsset);
    QVERIFY(!view.isBlinkAllowed());
    QVERIFY(!waits.made.at(1)->isActive());
    QCOMPARE(view.blinkOpacity(), 0.0);
}

void tst_PlenkMascotView::playbackRestartsAtFrameZero()
{
    FixtureBundle fixture({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    MascotSprites sprites(fixture.bundle());
    MascotSpriteCatalog catalog;
    // The view starts in the default pose, so a clip stored under it plays without a call to
    // setPose().
    const MascotPose pose {};
    catalog.clips.insert(pose, {{QStringLiteral("a"), 0.5}, {QStringLiteral("b"), 0.5}, {QStringLiteral("c"), 0.5}});
    ManualSceneWaits waits;
    PlenkMascotView view(catalog, sprites, {.makeWait = waits.factory()});
    auto *frames = waits.made.at(0).data();
    QVERIFY(!frames->isActive()); // not animated yet
    view.setMotionEnabled(true);
    QCOMPARE(frames->seconds(), 0.5);
    // Frame a is already showing, so the first fire moves on to b, and the third wraps round. Four
    // fires end on index 1, which makes the return to 0 below a real change.
    for (const char *expected : {"b", "c", "a", "b"}) {
        frames->fire();
        QCOMPARE(view.currentAssetName(), QString::fromLatin1(expected));
    }
    view.setMotionEnabled(false);
    QCOMPARE(view.frameIndex(), 0);
    QVERIFY(!frames->isActive());
}

// Our sprites and illustrations are PNG files and are read as such: asking every image format
// plugin about them would load TIFF, WebP, SVG and the rest, with their libraries, at start-up.
void tst_PlenkMascotView::ownImagesLoadNoFormatPlugins()
{
    const platform::ResourceBundle bundle(QStringLiteral(PLENK_RESOURCES_DIR));
    MascotSprites sprites(bundle);
    QVERIFY(sprites.image(mascotFrontNeutralAsset));
    const SpaceIllustrations illustrations(bundle);
    QVERIFY(illustrations.layout(SpacePreset::morningCafe, QSizeF(400, 300)));
    QVERIFY(illustrations.exists(SpacePreset::morningCafe));
    // Linux lists each mapped file here, so a loaded plugin shows up by the folder in its path.
    // The images have to be requested before this is read.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image format plugin was loaded");
}

// The shipped closed-eyes sprite changes only the eyes, and the open eyes lie inside the regions.
void tst_PlenkMascotView::shippedSprites()
{
    MascotSprites sprites(platform::ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR)));
    for (const QString &n : allSprites())
        QVERIFY2(sprites.exists(n), qPrintable(n));
    const QImage open = sprites.image(mascotFrontNeutralAsset)->convertToFormat(QImage::Format_ARGB32);
    const QImage closed = sprites.image(mascotBlinkClosedAsset)->convertToFormat(QImage::Format_ARGB32);
    // The loops below use the bounds of the open image to read both, so the sizes have to agree
    // first.
    QCOMPARE(closed.size(), open.size());
    const double w = open.width();
    const double h = open.height();
    auto insideEyes = [&](int x, int y) {
        // The regions are fractions of the image, so the pixel's centre is scaled to 0 to 1: in a
        // 100 wide image, x = 0 becomes 0.005.
        const QPointF unit((x + 0.5) / w, (y + 0.5) / h);
        return std::ranges::any_of(mascotEyeRegions, [&](const QRectF &r) { return r.contains(unit); });
    };
    int differing = 0;
    int darkInEyes = 0;
    for (int y = 0; y < open.height(); ++y)
        for (int x = 0; x < open.width(); ++x) {
            if (open.pixel(x, y) != closed.pixel(x, y)) {
                QVERIFY2(insideEyes(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                ++differing;
            }
            if (insideEyes(x, y) && qGray(open.pixel(x, y)) < 80)
                ++darkInEyes;
        }
    // An exact copy of the open sprite would pass the loop above, so at least one pixel has to
    // differ.
    QVERIFY(differing > 0);
    // Both open eyes (dark pixels) show inside the regions.
    QVERIFY(darkInEyes > 2 * 8 * 8);
}

QTEST_MAIN(tst_PlenkMascotView)
#include "tst_plenkmascotview.moc"
