#include "ui/Environment.h"
#include "ui/PlenkPalette.h"

#include <QTest>

using namespace Qt::StringLiterals;

using plenk::PlenkPalette;
using plenk::SpacePreset;

class tst_PlenkPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colours_data();
    void colours();
    void schemeAndTexture_data();
    void schemeAndTexture();
    void defaultEnvironmentIsMorningCafe();
    void nativePaletteFollowsRoles();
};

namespace {

// One row per palette; the hex strings are the table every screen's colours come from.
const QStringList fieldNames {u"casing"_s, u"panel"_s, u"paper"_s, u"line"_s, u"ink"_s, u"mutedInk"_s, u"green"_s,
    u"screen"_s, u"phosphor"_s, u"primaryLabel"_s, u"backdropTop"_s, u"backdropBottom"_s, u"wash"_s, u"screenBottom"_s,
    u"shadowColor"_s};

QList<QColor> fields(const PlenkPalette &p)
{
    return {p.casing, p.panel, p.paper, p.line, p.ink, p.mutedInk, p.green, p.screen, p.phosphor, p.primaryLabel,
        p.backdropTop, p.backdropBottom, p.wash, p.screenBottom, p.shadowColor};
}

} // namespace

void tst_PlenkPalette::colours_data()
{
    QTest::addColumn<SpacePreset>("space");
    QTest::addColumn<QStringList>("hex");
    QTest::newRow("morningCafe") << SpacePreset::morningCafe
                                 << QStringList {u"DCCDAD"_s, u"EBE0CE"_s, u"FAF3E6"_s, u"B4A087"_s, u"382F28"_s,
                                        u"67533F"_s, u"85572F"_s, u"3A3028"_s, u"F4D899"_s, u"FFF8E9"_s, u"F9F1DF"_s,
                                        u"E5D2B1"_s, u"D8A75B"_s, u"493B2C"_s, u"463326"_s};
    QTest::newRow("rainyWindow") << SpacePreset::rainyWindow
                                 << QStringList {u"BECBD1"_s, u"D4DFE3"_s, u"EAF1F2"_s, u"849BA5"_s, u"263A46"_s,
                                        u"405765"_s, u"37667C"_s, u"253D4A"_s, u"C7E7E5"_s, u"F0FAFC"_s, u"E5EDF1"_s,
                                        u"B8CDD6"_s, u"7AA7BB"_s, u"2E4B59"_s, u"213E4C"_s};
    QTest::newRow("midnightDesk") << SpacePreset::midnightDesk
                                  << QStringList {u"242232"_s, u"302C42"_s, u"3A354E"_s, u"756B92"_s, u"F2EBFA"_s,
                                         u"C6BADB"_s, u"C0A2E8"_s, u"171523"_s, u"E5D5FF"_s, u"251C36"_s, u"292637"_s,
                                         u"1D1A2A"_s, u"8665AA"_s, u"252039"_s, u"000000"_s};
    QTest::newRow("stillwater") << SpacePreset::stillwater
                                << QStringList {u"242F36"_s, u"303E44"_s, u"35464B"_s, u"738B8C"_s, u"F6F0DE"_s,
                                       u"C4D4CB"_s, u"ABD8BF"_s, u"172D32"_s, u"C3E9CC"_s, u"172D32"_s, u"263D47"_s,
                                       u"1B3036"_s, u"D7B593"_s, u"284C49"_s, u"000000"_s};
}

void tst_PlenkPalette::colours()
{
    QFETCH(SpacePreset, space);
    QFETCH(QStringList, hex);
    const QList<QColor> colours = fields(PlenkPalette::forSpace(space));
    QCOMPARE(colours.size(), hex.size());
    for (qsizetype i = 0; i < hex.size(); ++i) {
        const QColor &c = colours.at(i);
        bool ok = false;
        const uint expected = hex.at(i).toUInt(&ok, 16);
        QVERIFY(ok);
        QVERIFY2(c.spec() == QColor::Rgb, qPrintable(fieldNames.at(i)));
        // n/255 exactly, fully opaque.
        QCOMPARE(c.rgba(), 0xFF000000u | expected);
        QCOMPARE(c.alphaF(), 1.0f);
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
    QCOMPARE(q.color(QPalette::Disabled, QPalette::ButtonText), p.mutedInk);
}

QTEST_GUILESS_MAIN(tst_PlenkPalette)
#include "tst_plenkpalette.moc"
