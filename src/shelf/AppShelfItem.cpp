/*
 * Holds the fixed table of built-in tools and games and derives the shelf's lists from it.
 * catalogue owns the rows, all filters them once and keeps the result, and tools and games split
 * that result into new lists. Both use isGame, so each shown row lands in exactly one of the two,
 * in catalogue order, and section agrees with them.
 */
#include "shelf/AppShelfItem.h"

namespace plenk {

namespace {

// An empty optional equals no module, so a row without one is not a game. A new game module has to
// be named here, or its row is listed among the tools.
bool isGame(const std::optional<PlenkModule> &module)
{
    return module == PlenkModule::solitaire || module == PlenkModule::minesweeper;
}

} // namespace

ShelfSection AppShelfItem::section() const
{
    // Tested first, because isGame is also false for a row without a module and would send it to
    // the tools.
    if (!module)
        return ShelfSection::companions;
    return isGame(module) ? ShelfSection::games : ShelfSection::tools;
}

const QList<AppShelfItem> &AppShelfItem::catalogue()
{
    // The order here is the order of every derived list. The values follow the member order of
    // AppShelfItem: id, title, symbol, subtitle, module. The list lives until the program ends, so
    // the returned reference stays valid.
    static const QList<AppShelfItem> rows {
        {QStringLiteral("focus"), QStringLiteral("Focus"), QStringLiteral("timer"),
            QStringLiteral("A little room for one thing."), PlenkModule::focus},
        {QStringLiteral("sounds"), QStringLiteral("Sounds"), QStringLiteral("waveform"),
            QStringLiteral("Find your background rhythm."), PlenkModule::sounds},
        {QStringLiteral("system"), QStringLiteral("System"), QStringLiteral("desktopcomputer"),
            QStringLiteral("A quiet check-in for your computer."), PlenkModule::system},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("slider.horizontal.3"),
            QStringLiteral("The small things, your way."), PlenkModule::settings},
        {QStringLiteral("files"), QStringLiteral("Files"), QStringLiteral("folder"),
            QStringLiteral("Your files, your choice of access."), PlenkModule::files},
        {QStringLiteral("desks"), QStringLiteral("Saved desks"), QStringLiteral("rectangle.and.pencil.and.ellipsis"),
            QStringLiteral("Group apps, files, folders and links, then open them together."), PlenkModule::desks},
        {QStringLiteral("pocket"), QStringLiteral("Pocket"), QStringLiteral("tray"),
            QStringLiteral("Keep notes, links and local file copies close."), PlenkModule::pocket},
        {QStringLiteral("inbox"), QStringLiteral("Inbox"), QStringLiteral("tray.full"),
            QStringLiteral("Review original files in your chosen Downloads and Screenshots folders."),
            PlenkModule::inbox},
        {QStringLiteral("utilities"), QStringLiteral("Utility drawer"), QStringLiteral("wand.and.rays"),
            QStringLiteral("A new size, a fresh image copy."), PlenkModule::utilities},
        {QStringLiteral("coffee"), QStringLiteral("Coffee mug"), QStringLiteral("mug.fill"),
            QStringLiteral("Keep your computer awake for a little while."), PlenkModule::coffee},
        {QStringLiteral("solitaire"), QStringLiteral("Solitaire"), QStringLiteral("suit.spade"),
            QStringLiteral("A quiet little game, one card at a time."), PlenkModule::solitaire},
        {QStringLiteral("minesweeper"), QStringLiteral("Minesweeper"), QStringLiteral("square.grid.3x3"),
            QStringLiteral("A patch of pixels. Take your time."), PlenkModule::minesweeper},
    };
    return rows;
}

const QList<AppShelfItem> &AppShelfItem::all()
{
    // A function-local static is initialised exactly once, even under concurrent first use.
    static const QList<AppShelfItem> shown = [] {
        // isHidden is asked only on the first call; a later change in its answer would not reach
        // the list. The module test has to stand before the dereference.
        QList<AppShelfItem> list;
        for (const AppShelfItem &row : catalogue()) {
            if (row.module && !isHidden(*row.module))
                list.append(row);
        }
        return list;
    }();
    return shown;
}

QList<AppShelfItem> AppShelfItem::tools()
{
    QList<AppShelfItem> list;
    for (const AppShelfItem &row : all()) {
        // all() has already dropped the rows without a module, so whatever is not a game here is a
        // tool.
        if (!isGame(row.module))
            list.append(row);
    }
    return list;
}

// Returns a new list on each call, unlike all(), so a caller may change it freely.
QList<AppShelfItem> AppShelfItem::games()
{
    QList<AppShelfItem> list;
    for (const AppShelfItem &row : all()) {
        if (isGame(row.module))
            list.append(row);
    }
    return list;
}

} // namespace plenk
