/*
 * Exercises the pure functions that decide how ambience changes: trimming a target, planning the
 * phases towards it, ordering layers, crossfading gains and limiting their sum. Most slots come in
 * pairs, where a _data slot fills rows and its partner runs once per row. Planned phases are
 * compared whole and then replayed against a set of sounding tracks, so a plan must match both the
 * row and the general limit of three. No state is shared between the tests.
 */
#include "sound/AmbientTransitionPlanner.h"

#include <QTest>

#include <limits>

using plenk::AmbientLevels;
using plenk::AmbientTrack;
using plenk::AmbientTrackSet;
using plenk::AmbientTransitionPhase;
using Phases = std::vector<AmbientTransitionPhase>;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr auto cafe = AmbientTrack::cafeMurmur;
constexpr auto rain = AmbientTrack::rain;
constexpr auto waves = AmbientTrack::waves;
constexpr auto desk = AmbientTrack::deskHum;
constexpr auto fire = AmbientTrack::fire;
constexpr auto vinyl = AmbientTrack::vinyl;

// Reduces levels to their keys, so a track listed at level 0 would still count as sounding. plan()
// uses it for both the start and the end of its replay.
AmbientTrackSet tracksOf(const AmbientLevels &levels)
{
    AmbientTrackSet result;
    for (const auto &entry : levels)
        result.insert(entry.first);
    return result;
}

// Spells the phases out as text for a failed comparison. The result comes from qstrdup because
// QTest frees such strings with delete[].
char *describe(const Phases &phases)
{
    QString text;
    for (const AmbientTransitionPhase &phase : phases) {
        text += u"[start"_qs;
        for (const AmbientTrack track : phase.tracksToStart)
            text += u' ' + plenk::rawValue(track);
        text += u"; gains"_qs;
        for (const auto &[track, level] : phase.targetGains)
            text += u' ' + plenk::rawValue(track) + u'=' + QString::number(level);
        text += u"; stop"_qs;
        for (const AmbientTrack track : phase.tracksToStopAfterFade)
            text += u' ' + plenk::rawValue(track);
        text += u"] "_qs;
    }
    return qstrdup(text.toUtf8().constData());
}

} // namespace

namespace QTest {
// Must be declared before the first QCOMPARE on Phases, or a mismatch there would be reported
// without the phase contents.
template<> char *toString(const Phases &phases)
{
    return describe(phases);
}
} // namespace QTest

class tst_AmbientTransitionPlanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plan_data();
    void plan();
    void targetNormalisation_data();
    void targetNormalisation();
    void loudestFirstOrder();
    void crossfade_data();
    void crossfade();
    void gainNormalisation_data();
    void gainNormalisation();
};

void tst_AmbientTransitionPlanner::plan_data()
{
    QTest::addColumn<AmbientLevels>("playing");
    QTest::addColumn<AmbientLevels>("target");
    QTest::addColumn<Phases>("expected");

    // Fire is the loudest at 0.8 and is still cut, because the limit of three goes by case order.
    // Loudness only orders the starts: rain 0.5, waves 0.3, cafe 0.2.
    QTest::newRow("nothing playing, four targets: first three in case order, loudest first")
        << AmbientLevels {} << AmbientLevels {{cafe, 0.2}, {rain, 0.5}, {waves, 0.3}, {fire, 0.8}}
        << Phases {{{rain, waves, cafe}, {{cafe, 0.2}, {rain, 0.5}, {waves, 0.3}}, {}}};
    // With three sounding there is no slot for cafe. Waves at 0.3 is quieter than fire at 0.4, so
    // waves fades first, cafe starts in its slot, and fire leaves last.
    QTest::newRow("three playing, two targets: drop, start, settle")
        << AmbientLevels {{rain, 0.5}, {waves, 0.3}, {fire, 0.4}} << AmbientLevels {{cafe, 0.7}, {rain, 0.5}}
        << Phases {{{}, {{rain, 0.5}, {fire, 0.4}}, {waves}}, {{cafe}, {{cafe, 0.7}, {rain, 0.5}, {fire, 0.4}}, {}},
               {{}, {{cafe, 0.7}, {rain, 0.5}}, {fire}}};
    // Only one track has to make room for rain, so fire and vinyl keep 0.4 through the second
    // phase and stop together in the third.
    QTest::newRow("equal levels: the earliest non-target track drops")
        << AmbientLevels {{waves, 0.4}, {fire, 0.4}, {vinyl, 0.4}} << AmbientLevels {{rain, 0.6}}
        << Phases {{{}, {{fire, 0.4}, {vinyl, 0.4}}, {waves}}, {{rain}, {{rain, 0.6}, {fire, 0.4}, {vinyl, 0.4}}, {}},
               {{}, {{rain, 0.6}}, {fire, vinyl}}};
    // Rain takes the free slot ahead of vinyl at the same 0.4. Vinyl has to wait until waves has
    // faded out, which gives three phases.
    QTest::newRow("equal missing levels, one free slot: case order decides")
        << AmbientLevels {{cafe, 0.5}, {waves, 0.5}} << AmbientLevels {{cafe, 0.5}, {rain, 0.4}, {vinyl, 0.4}}
        << Phases {{{rain}, {{cafe, 0.5}, {rain, 0.4}, {waves, 0.5}}, {}}, {{}, {{cafe, 0.5}, {rain, 0.4}}, {waves}},
               {{vinyl}, {{cafe, 0.5}, {rain, 0.4}, {vinyl, 0.4}}, {}}};
    QTest::newRow("empty target stops what plays")
        << AmbientLevels {{rain, 0.5}} << AmbientLevels {} << Phases {{{}, {}, {rain}}};
    QTest::newRow("target equal to what plays: no phase")
        << AmbientLevels {{rain, 0.5}, {desk, 0.2}} << AmbientLevels {{rain, 0.5}, {desk, 0.2}} << Phases {};
    QTest::newRow("nothing playing, empty target: no phase") << AmbientLevels {} << AmbientLevels {} << Phases {};
    // The phase starts and stops nothing; it only carries the gain from 0.5 to 0.8.
    QTest::newRow("a new level only") << AmbientLevels {{rain, 0.5}} << AmbientLevels {{rain, 0.8}}
                                      << Phases {{{}, {{rain, 0.8}}, {}}};
}

void tst_AmbientTransitionPlanner::plan()
{
    QFETCH(AmbientLevels, playing);
    QFETCH(AmbientLevels, target);
    QFETCH(Phases, expected);
    const Phases phases = plenk::planAmbientTransition(tracksOf(playing), playing, target);
    QCOMPARE(phases, expected);

    // Whatever the plan, no more than three tracks ever sound and it ends at the target.
    AmbientTrackSet sounding = tracksOf(playing);
    // Replays the plan as a player would: starts join at once, stops leave only after the phase's
    // fade. The count is therefore taken between the two, when the tracks about to stop still
    // sound.
    for (const AmbientTransitionPhase &phase : phases) {
        sounding.insert(phase.tracksToStart.begin(), phase.tracksToStart.end());
        QVERIFY(sounding.size() <= 3 || phase.tracksToStart.empty());
        for (const AmbientTrack track : phase.tracksToStopAfterFade)
            sounding.erase(track);
    }
    // Compares with the normalised target, not the raw one: in the four-target row the plan ends
    // without fire.
    QCOMPARE(sounding, tracksOf(plenk::normalizeAmbientTarget(target)));
}

void tst_AmbientTransitionPlanner::targetNormalisation_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<std::optional<double>>("kept");
    QTest::newRow("zero") << 0.0 << std::optional<double>();
    QTest::newRow("negative") << -1.0 << std::optional<double>();
    QTest::newRow("not a number") << notANumber << std::optional<double>();
    // Infinity is dropped like other unusable levels, while the finite 1.5 in the next row is
    // clamped to 1 and kept.
    QTest::newRow("infinite") << inf << std::optional<double>();
    QTest::newRow("above one") << 1.5 << std::optional(1.0);
    QTest::newRow("inside") << 0.25 << std::optional(0.25);
}

void tst_AmbientTransitionPlanner::targetNormalisation()
{
    QFETCH(double, level);
    QFETCH(std::optional<double>, kept);
    // A track dropped from the target frees its slot for a later track in case order.
    const AmbientLevels target
        = plenk::normalizeAmbientTarget({{rain, level}, {waves, 0.1}, {fire, 0.2}, {vinyl, 0.3}});
    // Waves and fire are expected in each case, and one slot is left. A usable rain level takes
    // it; otherwise rain is absent, not stored as 0, and vinyl moves up.
    AmbientLevels expected {{waves, 0.1}, {fire, 0.2}};
    if (kept)
        expected[rain] = *kept;
    else
        expected[vinyl] = 0.3;
    QCOMPARE(target, expected);
}

void tst_AmbientTransitionPlanner::loudestFirstOrder()
{
    const AmbientLevels levels {{rain, 0.4}, {fire, 0.9}, {vinyl, 0.4}};
    QVERIFY(plenk::compareLayersLoudestFirst(fire, rain, levels));
    QVERIFY(plenk::compareLayersLoudestFirst(rain, vinyl, levels));
    QVERIFY(!plenk::compareLayersLoudestFirst(vinyl, rain, levels));
    // A track must not come before itself: std::sort and its relatives require a strict ordering.
    QVERIFY(!plenk::compareLayersLoudestFirst(rain, rain, levels));
    QVERIFY(plenk::compareLayersLoudestFirst(vinyl, cafe, levels)); // no level counts as 0
}

void tst_AmbientTransitionPlanner::crossfade_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("weightOfTo");
    QTest::newRow("start") << 0.0 << 0.0;
    // The curve eases in and out as 3p² - 2p³: at 0.25 that is 0.1875 - 0.03125 = 0.15625. A
    // linear fade would give 0.25 and fail here.
    QTest::newRow("a quarter") << 0.25 << 0.15625;
    QTest::newRow("half") << 0.5 << 0.5;
    QTest::newRow("end") << 1.0 << 1.0;
    QTest::newRow("below range") << -1.0 << 0.0;
    QTest::newRow("above range") << 2.0 << 1.0;
    // Unusable progress counts as the start, so the old gains stay in force.
    QTest::newRow("not a number") << notANumber << 0.0;
}

void tst_AmbientTransitionPlanner::crossfade()
{
    QFETCH(double, progress);
    QFETCH(double, weightOfTo);
    const AmbientLevels from {{rain, 0.8}, {fire, 0.4}};
    const AmbientLevels to {{rain, 0.2}, {vinyl, 1.0}};
    // Rain is on both sides, fire only in from, vinyl only in to, and cafe in neither. A missing
    // side counts as 0; halfway, rain is at 0.5, fire at 0.2 and vinyl at 0.5.
    const AmbientLevels result = plenk::crossfadeGains(from, to, progress);
    QCOMPARE(result.size(), plenk::allAmbientTracks.size());
    QCOMPARE(result.at(rain), 0.8 + (0.2 - 0.8) * weightOfTo);
    QCOMPARE(result.at(fire), 0.4 * (1.0 - weightOfTo));
    QCOMPARE(result.at(vinyl), weightOfTo);
    QCOMPARE(result.at(cafe), 0.0);
}

void tst_AmbientTransitionPlanner::gainNormalisation_data()
{
    QTest::addColumn<AmbientLevels>("gains");
    QTest::addColumn<AmbientLevels>("expected");
    // The gains add up to 4, so each is scaled by 3/4 to bring the sum down to three.
    QTest::newRow("four at full") << AmbientLevels {{cafe, 1}, {rain, 1}, {waves, 1}, {fire, 1}}
                                  << AmbientLevels {{cafe, 0.75}, {rain, 0.75}, {waves, 0.75}, {fire, 0.75}};
    // Clamping comes before the sum: 2 becomes 1, the sum is 1.5, and nothing is scaled. Scaling
    // the raw values would not show this limit.
    QTest::newRow("clamped, sum within three")
        << AmbientLevels {{rain, 2}, {waves, 0.5}} << AmbientLevels {{rain, 1}, {waves, 0.5}};
    // Unusable gains stay in the map as 0, unlike unusable target levels, which lose their entry.
    QTest::newRow("not finite and negative give zero") << AmbientLevels {{rain, notANumber}, {waves, -inf},
        {fire, -0.5}} << AmbientLevels {{rain, 0}, {waves, 0}, {fire, 0}};
}

void tst_AmbientTransitionPlanner::gainNormalisation()
{
    QFETCH(AmbientLevels, gains);
    QFETCH(AmbientLevels, expected);
    QCOMPARE(plenk::normalizeAmbientGains(gains), expected);
}

// The guiless main needs no display. The .moc include after it is required because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_AmbientTransitionPlanner)
#include "tst_ambienttransitionplanner.moc"
