/*
 * Checks the rules AmbientMix applies to a set of sound layers and their levels, whether they come
 * from a constructor, from switching a layer or from a stored CBOR form. At most three distinct
 * tracks are enabled, in the order given, and levels are brought into 0 to 1 while those of
 * disabled tracks are kept. Reading a stored form has two degrees of failure: bad levels are
 * discarded, but a bad structure yields no mix at all. A last test covers cue file names and the
 * raw names of tracks.
 */
#include "sound/AmbientMix.h"
#include "sound/InteractionSound.h"

#include <QCborArray>
#include <QTest>

#include <cmath>
#include <limits>

using plenk::AmbientLevels;
using plenk::AmbientMix;
using plenk::AmbientTrack;
using Tracks = std::vector<AmbientTrack>;

// Lets a table column hold the optional itself, so a row can expect "unreadable" as distinct from
// an empty mix.
Q_DECLARE_METATYPE(std::optional<AmbientMix>)

namespace {

// The values that an ordinary range check can miss: NaN compares false with both bounds.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

QCborArray names(std::initializer_list<const char16_t *> raw)
{
    QCborArray result;
    for (const char16_t *name : raw)
        result.append(QString::fromUtf16(name));
    return result;
}

// An undefined argument leaves its key out altogether, which is how the rows produce a missing
// list; a default QCborValue is undefined.
QCborMap storedMix(const QCborValue &enabled, const QCborValue &volumes = QCborValue())
{
    QCborMap form;
    if (!enabled.isUndefined())
        form.insert(QStringLiteral("enabled"), enabled);
    if (!volumes.isUndefined())
        form.insert(QStringLiteral("volumes"), volumes);
    return form;
}

} // namespace

// Qt Test runs the private slots in order, except that a _data slot only fills the table for the
// test it is named after.
class tst_AmbientMix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalisingConstruction();
    void switchingLayersKeepsLevels();
    void storedFormRoundTrip();
    void readingStoredForm_data();
    void readingStoredForm();
    void cueFileNames();
};

void tst_AmbientMix::normalisingConstruction()
{
    // The second rain is dropped before counting, so waves and fire still fit and vinyl, the
    // fourth distinct track, is left out. Levels 1.7 and infinity become 1.0, -1.0 and minus
    // infinity become 0.0, and NaN falls back to 0.7.
    const AmbientMix mix(
        {AmbientTrack::rain, AmbientTrack::rain, AmbientTrack::waves, AmbientTrack::fire, AmbientTrack::vinyl},
        {{AmbientTrack::rain, 1.7}, {AmbientTrack::fire, -1.0}, {AmbientTrack::waves, notANumber},
            {AmbientTrack::thunder, inf}, {AmbientTrack::keyboard, -inf}});
    QCOMPARE(mix.enabledTracks(), (Tracks {AmbientTrack::rain, AmbientTrack::waves, AmbientTrack::fire}));
    // Keyboard and thunder are not enabled, yet their levels are kept for when they are switched
    // on.
    QCOMPARE(mix.volumes(),
        (AmbientLevels {{AmbientTrack::rain, 1.0}, {AmbientTrack::waves, 0.7}, {AmbientTrack::fire, 0.0},
            {AmbientTrack::keyboard, 0.0}, {AmbientTrack::thunder, 1.0}}));
    // Layers and gains carry the enabled tracks only, in order, 0.7 where no level is stored.
    const AmbientMix partly(
        {AmbientTrack::vinyl, AmbientTrack::cafeMurmur}, {{AmbientTrack::vinyl, 0.2}, {AmbientTrack::rain, 0.9}});
    QCOMPARE(partly.layers(),
        (std::vector<plenk::AmbientLayer> {{AmbientTrack::vinyl, 0.2}, {AmbientTrack::cafeMurmur, 0.7}}));
    // Rain has a stored level of 0.9 but is not enabled, so it must not show up among the gains.
    QCOMPARE(partly.gains(), (AmbientLevels {{AmbientTrack::cafeMurmur, 0.7}, {AmbientTrack::vinyl, 0.2}}));
    QCOMPARE(AmbientMix::defaultMix(plenk::SpacePreset::stillwater), AmbientMix({AmbientTrack::waves}, {}));
}

void tst_AmbientMix::switchingLayersKeepsLevels()
{
    AmbientMix mix({AmbientTrack::rain, AmbientTrack::fire}, {{AmbientTrack::rain, 0.3}});
    QVERIFY(mix.setEnabled(AmbientTrack::rain, false));
    QCOMPARE(mix.enabledTracks(), Tracks {AmbientTrack::fire});
    QVERIFY(mix.setEnabled(AmbientTrack::rain, true));
    // A layer switched back on joins at the end, behind fire, instead of returning to its old
    // first place; its level of 0.3 survived being off.
    QCOMPARE(mix.layers().back(), (plenk::AmbientLayer {AmbientTrack::rain, 0.3}));

    QVERIFY(mix.setEnabled(AmbientTrack::rain, true)); // already on: nothing changes
    QVERIFY(mix.setEnabled(AmbientTrack::vinyl, true));
    // Fire, rain and vinyl now fill the three places, so adding waves must return false and leave
    // the mix untouched.
    const AmbientMix full = mix;
    QVERIFY(!mix.setEnabled(AmbientTrack::waves, true));
    QCOMPARE(mix, full);
    QVERIFY(mix.setEnabled(AmbientTrack::keyboard, false)); // not enabled: still true
    QCOMPARE(mix, full);
}

void tst_AmbientMix::storedFormRoundTrip()
{
    const AmbientMix mix({AmbientTrack::fire}, {{AmbientTrack::fire, 0.4}, {AmbientTrack::rain, 0.9}});
    // QCborMap equality depends on insertion order, so rain has to go in before fire to match the
    // order storedForm writes.
    QCborMap volumes;
    volumes.insert(QStringLiteral("rain"), 0.9);
    volumes.insert(QStringLiteral("fire"), 0.4);
    QCOMPARE(mix.storedForm(), storedMix(names({u"fire"}), volumes));
    QCOMPARE(AmbientMix::fromStoredForm(mix.storedForm()), std::optional(mix));

    // A mix with no layers must read back as an empty mix, not as nullopt.
    const AmbientMix empty;
    QCOMPARE(AmbientMix::fromStoredForm(empty.storedForm()), std::optional(empty));
}

void tst_AmbientMix::readingStoredForm_data()
{
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<std::optional<AmbientMix>>("expected");

    QCborMap levels;
    levels.insert(QStringLiteral("rain"), 1.7);
    // An integer, unlike the other numbers here: whole-number levels must be accepted too, and
    // this one is clamped to 0.
    levels.insert(QStringLiteral("fire"), -1);
    levels.insert(QStringLiteral("waves"), notANumber);
    levels.insert(QStringLiteral("vinyl"), 0.25);
    // A level for an unknown track is ignored and does not spoil its neighbours, in contrast to a
    // level of the wrong type below.
    levels.insert(QStringLiteral("harp"), 0.5);
    QCborMap oneText;
    oneText.insert(QStringLiteral("rain"), 0.2);
    oneText.insert(QStringLiteral("waves"), QStringLiteral("loud"));
    QCborMap oneBool;
    oneBool.insert(QStringLiteral("rain"), 0.2);
    oneBool.insert(QStringLiteral("waves"), true);
    QCborMap valid;
    valid.insert(QStringLiteral("rain"), 0.2);
    // The form is valid apart from the integer key added next, so that key alone makes it
    // unreadable.
    QCborMap nonStringKey = storedMix(names({u"rain"}));
    nonStringKey.insert(QCborValue(7), 1);

    const auto mix = [](Tracks tracks, AmbientLevels volumes = {}) {
        return std::optional(AmbientMix(std::move(tracks), std::move(volumes)));
    };
    // An empty optional: the result expected when the form as a whole is rejected.
    const std::optional<AmbientMix> unreadable;

    QTest::newRow("repeats and a fourth layer")
        << QCborValue(storedMix(names({u"rain", u"rain", u"waves", u"fire", u"vinyl"})))
        << mix({AmbientTrack::rain, AmbientTrack::waves, AmbientTrack::fire});
    // If harp used up one of the three places, fire would be lost; only vinyl may be.
    QTest::newRow("unknown name skipped before the limit")
        << QCborValue(storedMix(names({u"harp", u"rain", u"waves", u"fire", u"vinyl"})))
        << mix({AmbientTrack::rain, AmbientTrack::waves, AmbientTrack::fire});
    QTest::newRow("levels clamped, level of a disabled track kept")
        << QCborValue(storedMix(names({u"rain", u"fire", u"waves"}), levels))
        << mix({AmbientTrack::rain, AmbientTrack::fire, AmbientTrack::waves},
               {{AmbientTrack::rain, 1.0}, {AmbientTrack::fire, 0.0}, {AmbientTrack::waves, 0.7},
                   {AmbientTrack::vinyl, 0.25}});
    // Rain's own 0.2 is valid but goes too, leaving rain enabled with no stored level.
    QTest::newRow("one text level drops every level")
        << QCborValue(storedMix(names({u"rain"}), oneText)) << mix({AmbientTrack::rain});
    QTest::newRow("one boolean level drops every level")
        << QCborValue(storedMix(names({u"rain"}), oneBool)) << mix({AmbientTrack::rain});
    QTest::newRow("volumes not a dictionary")
        << QCborValue(storedMix(names({u"rain"}), QCborValue(0.5))) << mix({AmbientTrack::rain});
    // Good levels cannot make up for a missing list of enabled tracks.
    QTest::newRow("no enabled list") << QCborValue(storedMix(QCborValue(), valid)) << unreadable;
    QTest::newRow("enabled not an array") << QCborValue(storedMix(QCborValue(QStringLiteral("rain")))) << unreadable;
    // A wrong type in the list rejects the whole form, whereas an unknown name is merely skipped.
    QTest::newRow("enabled holds a number")
        << QCborValue(storedMix(QCborArray {QStringLiteral("rain"), 3})) << unreadable;
    // The list may be empty but not absent: this row gives a mix without layers, the next gives
    // none.
    QTest::newRow("empty enabled list is readable") << QCborValue(storedMix(QCborArray())) << mix({});
    QTest::newRow("empty dictionary") << QCborValue(QCborMap()) << unreadable;
    QTest::newRow("not a dictionary") << QCborValue(names({u"rain"})) << unreadable;
    QTest::newRow("a key that is not a string") << QCborValue(nonStringKey) << unreadable;
}

void tst_AmbientMix::readingStoredForm()
{
    QFETCH(QCborValue, stored);
    QFETCH(std::optional<AmbientMix>, expected);
    QCOMPARE(AmbientMix::fromStoredForm(stored), expected);
}

void tst_AmbientMix::cueFileNames()
{
    using plenk::InteractionSound;
    using plenk::SpacePreset;
    // The space picks the suffix: rainyWindow adds "-rain", stillwater adds "-midnight", and
    // morningCafe uses the plain name.
    QCOMPARE(plenk::interactionCueFileName(InteractionSound::toggle, SpacePreset::rainyWindow),
        QStringLiteral("sound-toggle-rain"));
    QCOMPARE(plenk::interactionCueFileName(InteractionSound::panelOpen, SpacePreset::morningCafe),
        QStringLiteral("sound-panel-open"));
    QCOMPARE(plenk::interactionCueFileName(InteractionSound::success, SpacePreset::stillwater),
        QStringLiteral("sound-success-midnight"));
    // Raw names must convert back to the same track, since the stored form identifies tracks by
    // name.
    for (const AmbientTrack track : plenk::allAmbientTracks)
        QCOMPARE(plenk::ambientTrackFromRawValue(plenk::rawValue(track)), std::optional(track));
    // Matching is case-sensitive; only "rain" names the track.
    QCOMPARE(plenk::ambientTrackFromRawValue(u"Rain"), std::nullopt);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_AmbientMix)
#include "tst_ambientmix.moc"
