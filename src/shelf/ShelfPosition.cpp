#include "shelf/ShelfPosition.h"

#include <algorithm>

namespace plenk {

ShelfPosition ShelfPosition::forReturnContext(const QList<AppShelfItem> &rows, const ShelfReturnContext &context)
{
    // A row with the right id that opens another module is not the tile that was used.
    const bool itemShown = std::ranges::any_of(
        rows, [&](const AppShelfItem &row) { return row.id == context.itemID && row.module == context.module; });
    if (itemShown)
        return item(context.itemID);
    const bool sectionShown
        = std::ranges::any_of(rows, [&](const AppShelfItem &row) { return row.section() == context.section; });
    if (sectionShown)
        return ShelfPosition::section(context.section);
    return ShelfPosition::section(ShelfSection::personal);
}

QString shelfScrollTarget(const ShelfPosition &position)
{
    if (position.isItem())
        return QStringLiteral("item.") + position.itemID();
    return QStringLiteral("section.") + QString::number(static_cast<int>(position.sectionValue()));
}

} // namespace plenk
