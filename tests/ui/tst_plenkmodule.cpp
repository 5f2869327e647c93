/*
 * Checks how PlenkModule values turn into raw names and back, and how they are offered to the user
 * as descriptors and navigation groups. Table rows feed the parsing test, while the other tests
 * compare whole lists, so membership and order both count. The expected lists are written out by
 * hand, so adding, removing or moving a module means editing them too.
 */
#include "ui/PlenkModule.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plenk::ModuleDescriptor;
using plenk::ModuleNavigationGroup;
using plenk::PlenkModule;

class tst_PlenkModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromRawValue_data();
    void fromRawValue();
    void rawValuesRoundTripInOrder();
    void descriptorsOfferTheElevenReachableModules();
    void navigationGroups();
    void descriptorsSkipModulesNotOffered();
};

void tst_PlenkModule::fromRawValue_data()
{
    // Column names and types must match the QFETCH calls in fromRawValue, because the test library
    // looks values up by name and stops on a type mismatch.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<PlenkModule>>("expected");
    QTest::newRow("home") << u"home"_s << std::optional(PlenkModule::home);
    QTest::newRow("shelf") << u"shelf"_s << std::optional(PlenkModule::shelf);
    // Parsing accepts today although no descriptor is offered for it, so a known name is not proof
    // that the module can be reached.
    QTest::newRow("hidden today") << u"today"_s << std::optional(PlenkModule::today);
    QTest::newRow("coffee") << u"coffee"_s << std::optional(PlenkModule::coffee);
    // Matching is exact: another case, the display title or a trailing space gives an empty
    // optional, not the nearest module.
    QTest::newRow("upper case") << u"HOME"_s << std::optional<PlenkModule>();
    QTest::newRow("title, not raw value") << u"App shelf"_s << std::optional<PlenkModule>();
    QTest::newRow("trailing space") << u"focus "_s << std::optional<PlenkModule>();
    QTest::newRow("empty") << QString() << std::optional<PlenkModule>();
}

void tst_PlenkModule::fromRawValue()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<PlenkModule>, expected);
    QCOMPARE(plenk::plenkModuleFromRawValue(raw), expected);
}

void tst_PlenkModule::rawValuesRoundTripInOrder()
{
    QStringList raws;
    for (const PlenkModule module : plenk::allPlenkModules) {
        // The unqualified rawValue is found through the namespace of its PlenkModule argument, as
        // are title, symbol and subtitle below.
        raws.append(rawValue(module));
        QCOMPARE(plenk::plenkModuleFromRawValue(rawValue(module)), std::optional(module));
    }
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(raws,
        (QStringList {u"home"_s, u"spaces"_s, u"focus"_s, u"sounds"_s, u"system"_s, u"shelf"_s, u"settings"_s,
            u"files"_s, u"solitaire"_s, u"minesweeper"_s, u"desks"_s, u"pocket"_s, u"inbox"_s, u"today"_s,
            u"utilities"_s, u"coffee"_s}));
}

void tst_PlenkModule::descriptorsOfferTheElevenReachableModules()
{
    QList<PlenkModule> offered;
    for (const ModuleDescriptor &descriptor : ModuleDescriptor::all()) {
        offered.append(descriptor.id);
        QCOMPARE(descriptor.title, title(descriptor.id));
        QCOMPARE(descriptor.symbol, symbol(descriptor.id));
        QCOMPARE(descriptor.subtitle, subtitle(descriptor.id));
    }
    // Eleven of the sixteen modules, in the order of allPlenkModules; files, desks, pocket, inbox
    // and today are left out.
    QCOMPARE(offered,
        (QList<PlenkModule> {PlenkModule::home, PlenkModule::spaces, PlenkModule::focus, PlenkModule::sounds,
            PlenkModule::system, PlenkModule::shelf, PlenkModule::settings, PlenkModule::solitaire,
            PlenkModule::minesweeper, PlenkModule::utilities, PlenkModule::coffee}));
    // The loop only shows that descriptors agree with the free functions; these two literals pin
    // actual wording.
    QCOMPARE(title(PlenkModule::shelf), u"App shelf"_s);
    QCOMPARE(subtitle(PlenkModule::system), u"A quiet check-in for your computer."_s);
}

void tst_PlenkModule::navigationGroups()
{
    const auto &groups = ModuleNavigationGroup::all();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].id, u"everyday"_s);
    QCOMPARE(groups[0].title, u"Your space"_s);
    QCOMPARE(groups[0].modules,
        ModuleNavigationGroup::descriptors(
            {PlenkModule::home, PlenkModule::spaces, PlenkModule::focus, PlenkModule::sounds}));
    QCOMPARE(groups[1].id, u"tools"_s);
    QCOMPARE(groups[1].title, u"Your tools"_s);
    QCOMPARE(groups[1].modules, ModuleNavigationGroup::descriptors({PlenkModule::system, PlenkModule::shelf}));
}

void tst_PlenkModule::descriptorsSkipModulesNotOffered()
{
    const auto descriptors
        = ModuleNavigationGroup::descriptors({PlenkModule::today, PlenkModule::coffee, PlenkModule::files});
    // QCOMPARE leaves the test on a mismatch, so the index below is reached only when there is one
    // element.
    QCOMPARE(descriptors.size(), 1);
    QCOMPARE(descriptors[0].id, PlenkModule::coffee);
    QVERIFY(ModuleNavigationGroup::descriptors({}).isEmpty());
}

QTEST_GUILESS_MAIN(tst_PlenkModule)
#include "tst_plenkmodule.moc"
