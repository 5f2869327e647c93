/*
 * Holds the fixed texts of the modules and builds the navigation lists from them. One table,
 * reached through textsOf(), feeds the raw value, title, symbol and subtitle functions.
 * ModuleDescriptor::all() turns the modules that are not hidden into descriptors, and the
 * navigation groups pick theirs from that list, so isHidden() decides for both. Both lists are
 * built on first use and then kept.
 */
#include "ui/PlenkModule.h"

#include <algorithm>

namespace plenk {

namespace {

// Points at string literals, which live as long as the program. Fields left out of a row would be
// null.
struct ModuleTexts {
    const char16_t *raw;
    const char16_t *title;
    const char16_t *symbol;
    const char16_t *subtitle;
};

// Indexed by the enumeration's order.
constexpr std::array<ModuleTexts, 16> moduleTexts {{
    {u"home", u"Home", u"desktopcomputer", u"A little room for your day."},
    {u"spaces", u"Spaces", u"square.grid.2x2", u"Settle into a space that feels like you."},
    {u"focus", u"Focus", u"timer", u"Make room for one thing at a time."},
    {u"sounds", u"Sounds", u"waveform", u"Find your background rhythm."},
    {u"system", u"System", u"cpu", u"A quiet check-in for your computer."},
    {u"shelf", u"App shelf", u"square.stack.3d.up", u"Your apps, a few useful tools and two little games."},
    {u"settings", u"Settings", u"slider.horizontal.3", u"Make yourself at home."},
    {u"files", u"Files", u"folder", u"Your files, with access you choose."},
    {u"solitaire", u"Solitaire", u"suit.spade", u"A quiet little game, one card at a time."},
    {u"minesweeper", u"Minesweeper", u"square.grid.3x3", u"A patch of pixels. Take your time."},
    {u"desks", u"Saved desks", u"rectangle.and.pencil.and.ellipsis",
        u"Group apps, files, folders and links, then open them together."},
    {u"pocket", u"Pocket", u"tray", u"Keep notes, links and local file copies close."},
    {u"inbox", u"Inbox", u"tray.full", u"Review original files in your chosen Downloads and Screenshots folders."},
    {u"today", u"Today", u"calendar", u"A gentle look at the day ahead."},
    {u"utilities", u"Utility drawer", u"wand.and.rays", u"A few small jobs, gently done."},
    {u"coffee", u"Coffee mug", u"mug.fill", u"A little coffee to keep your computer awake."},
}};

const ModuleTexts &textsOf(PlenkModule module)
{
    // The enumerator's value is the row number, so a new module needs its row at the same position
    // and a larger array. A value beyond the table makes at() throw.
    return moduleTexts.at(static_cast<size_t>(module));
}

} // namespace

QString rawValue(PlenkModule module)
{
    return QString::fromUtf16(textsOf(module).raw);
}

std::optional<PlenkModule> plenkModuleFromRawValue(QStringView raw)
{
    // The match is exact and case-sensitive: "home" is found, "Home" gives nullopt. Hidden modules
    // are not filtered out here.
    for (const PlenkModule module : allPlenkModules) {
        if (raw == QStringView(textsOf(module).raw))
            return module;
    }
    return std::nullopt;
}

QString title(PlenkModule module)
{
    return QString::fromUtf16(textsOf(module).title);
}
QString symbol(PlenkModule module)
{
    return QString::fromUtf16(textsOf(module).symbol);
}
QString subtitle(PlenkModule module)
{
    return QString::fromUtf16(textsOf(module).subtitle);
}

bool isHidden(PlenkModule module)
{
    switch (module) {
    case PlenkModule::files:
    case PlenkModule::desks:
    case PlenkModule::pocket:
    case PlenkModule::inbox:
    case PlenkModule::today:
        return true;
    // A module not listed above is visible by default.
    default:
        return false;
    }
}

const QList<ModuleDescriptor> &ModuleDescriptor::all()
{
    // The order follows allPlenkModules. The list is never changed after it is built, so callers
    // may keep the reference.
    static const QList<ModuleDescriptor> descriptors = [] {
        QList<ModuleDescriptor> list;
        for (const PlenkModule module : allPlenkModules) {
            if (!isHidden(module))
                list.append({module, plenk::title(module), plenk::symbol(module), plenk::subtitle(module)});
        }
        return list;
    }();
    return descriptors;
}

const QList<ModuleNavigationGroup> &ModuleNavigationGroup::all()
{
    // Modules named in neither list, such as settings and coffee, do not appear in the navigation
    // groups.
    static const QList<ModuleNavigationGroup> groups {
        {QStringLiteral("everyday"), QStringLiteral("Your space"),
            descriptors({PlenkModule::home, PlenkModule::spaces, PlenkModule::focus, PlenkModule::sounds})},
        {QStringLiteral("tools"), QStringLiteral("Your tools"), descriptors({PlenkModule::system, PlenkModule::shelf})},
    };
    return groups;
}

QList<ModuleDescriptor> ModuleNavigationGroup::descriptors(const QList<PlenkModule> &modules)
{
    QList<ModuleDescriptor> result;
    for (const PlenkModule module : modules) {
        const auto &all = ModuleDescriptor::all();
        const auto found = std::find_if(all.cbegin(), all.cend(), [module](const auto &d) { return d.id == module; });
        // A hidden module has no descriptor and is skipped silently, so {home, files} yields only
        // home. The result otherwise keeps the order of the argument, repeats included.
        if (found != all.cend())
            result.append(*found);
    }
    return result;
}

} // namespace plenk
