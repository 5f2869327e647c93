/*
 * Checks that the palettes of the four Spaces are legible, can be told apart and carry the
 * expected scheme and texture. The helpers turn two colours into a contrast ratio, which the
 * readability test holds against a fixed minimum for each text and surface pair. The last two
 * tests cover what an object without its own setting gets and how palette roles map onto a
 * QPalette.
 */
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

using plenk::PlenkPalette;
using plenk::SpacePreset;

class tst_PlenkPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textIsReadable_data();
    void textIsReadable();
    void accentsAreDistinct();
    void schemeAndTexture_data();
    void schemeAndTexture();
    void defaultEnvironmentIsMorningCafe();
    void nativePaletteFollowsRoles();
};

namespace {

// Drives both the contrast rows and the accent pairs, so a preset left out of this list gets
// neither check.
const QList<SpacePreset> spaces {
    SpacePreset::morningCafe, SpacePreset::rainyWindow, SpacePreset::midnightDesk, SpacePreset::stillwater};

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Alpha plays no part in
// the result.
double relativeLuminance(const QColor &c)
{
    // Undoes the sRGB curve before weighting: a channel of 0.5 becomes (0.555 / 1.055) to the
    // power 2.4, about 0.21, not 0.5.
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The order of the arguments does not matter. Equal colours give 1, and black against white gives
// 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor above zero.
double contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void tst_PlenkPalette::textIsReadable_data()
{
    QTest::addColumn<SpacePreset>("space");
    for (const SpacePreset space : spaces)
        QTest::newRow(qPrintable(plenk::rawValue(space))) << space;
}

void tst_PlenkPalette::textIsReadable()
{
    QFETCH(SpacePreset, space);
    const PlenkPalette &p = PlenkPalette::forSpace(space);
    // Every text colour on every surface it is drawn on.
    const struct {
        const char *pair;
        QColor text, background;
    } pairs[] = {
        {"ink on paper", p.ink, p.paper},
        {"ink on panel", p.ink, p.panel},
        {"ink on casing", p.ink, p.casing},
        {"ink on backdrop", p.ink, p.backdropBottom},
        {"mutedInk on paper", p.mutedInk, p.paper},
        {"mutedInk on panel", p.mutedInk, p.panel},
        {"phosphor on screen", p.phosphor, p.screen},
        {"primaryLabel on green", p.primaryLabel, p.green},
        {"green on paper", p.green, p.paper},
    };
    for (const auto &[pair, text, background] : pairs) {
        // Opacity comes first because contrast() ignores alpha: a translucent colour would blend
        // with what lies beneath, and its ratio would mean nothing.
        QVERIFY2(text.alpha() == 255 && background.alpha() == 255, pair);
        // 4.5 is the WCAG AA minimum for text of normal size. The failure message carries the pair
        // and its measured ratio.
        QVERIFY2(contrast(text, background) >= 4.5,
            qPrintable(QString::fromLatin1(pair) + u" %1"_s.arg(contrast(text, background))));
    }
}

void tst_PlenkPalette::accentsAreDistinct()
{
    for (qsizetype i = 0; i < spaces.size(); ++i) {
        // Starting at i + 1 compares each pair once and no Space with itself: 3 + 2 + 1 = 6 pairs.
        for (qsizetype j = i + 1; j < spaces.size(); ++j) {
            const QColor a = PlenkPalette::forSpace(spaces[i]).green, b = PlenkPalette::forSpace(spaces[j]).green;
            // Far enough apart in hue or lightness to tell the Spaces apart at a glance.
            const int hueGap = std::abs(a.hslHue() - b.hslHue());
            // Hue is a circle, so 350 and 10 are 20 degrees apart, not 340. Such a pair passes
            // only if lightness, on a scale of 0 to 255, differs by at least 40.
            QVERIFY2(std::min(hueGap, 360 - hueGap) >= 30 || std::abs(a.lightness() - b.lightness()) >= 40,
                qPrintable(plenk::rawValue(spaces[i]) + u" / "_s + plenk::rawValue(spaces[j])));
        }
    }
}

void tst_PlenkPalette::schemeAndTexture_data()
{
    QTest::addColumn<SpacePreset>("space");
    QTest::addColumn<plenk::ColorScheme>("scheme");
    QTest::addColumn<PlenkPalette::Texture>("texture");
    QTest::newRow("morningCafe") << SpacePreset::morningCafe << plenk::ColorScheme::light
                                 << PlenkPalette::Texture::linen;
    QTest::newRow("rainyWindow") << SpacePreset::rainyWindow << plenk::ColorScheme::light
                                 << PlenkPalette::Texture::rain;
    QTest::newRow("midnightDesk") << SpacePreset::midnightDesk << plenk::ColorScheme::dark
                                  << PlenkPalette::Texture::night;
    QTest::newRow("stillwater") << SpacePreset::stillwater << plenk::ColorScheme::dark
                                << PlenkPalette::Texture::stillwater;
}

void tst_PlenkPalette::schemeAndTexture()
{
    QFETCH(SpacePreset, space);
    QFETCH(plenk::ColorScheme, scheme);
    QFETCH(PlenkPalette::Texture, texture);
    QCOMPARE(PlenkPalette::forSpace(space).scheme, scheme);
    QCOMPARE(PlenkPalette::forSpace(space).texture, texture);
}

void tst_PlenkPalette::defaultEnvironmentIsMorningCafe()
{
    // An object with no parent has nothing to inherit from, so of() has to fall back to the
    // defaults.
    QObject orphan;
    const auto &environment = plenk::ui::Environment::of(&orphan);
    QVERIFY(environment.palette() == PlenkPalette::morningCafe());
    QCOMPARE(environment.textSize(), plenk::PlenkTextSize::normal);
}

void tst_PlenkPalette::nativePaletteFollowsRoles()
{
    const PlenkPalette &p = PlenkPalette::midnightDesk();
    const QPalette q = plenk::toQPalette(p);
    QCOMPARE(q.color(QPalette::Active, QPalette::WindowText), p.ink);
    QCOMPARE(q.color(QPalette::Active, QPalette::Highlight), p.green);
    // Disabled text takes the muted ink while active text takes the full ink, so the colour groups
    // must be filled separately.
    QCOMPARE(q.color(QPalette::Disabled, QPalette::ButtonText), p.mutedInk);
}

QTEST_GUILESS_MAIN(tst_PlenkPalette)
#include "tst_plenkpalette.moc"
