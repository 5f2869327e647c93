#pragma once

#include "shelf/AppShelfItem.h"

#include <QHashFunctions>
#include <QString>

#include <variant>

namespace plenk {

// Recorded by the store when a shelf tile opens a module: which tile it was, so that going back
// to the shelf can scroll to it.
struct ShelfReturnContext {
    QString itemID;
    ShelfSection section = ShelfSection::tools;
    PlenkModule module = PlenkModule::home;

    friend bool operator==(const ShelfReturnContext &, const ShelfReturnContext &) = default;
};

// A place on the App shelf to scroll back to: a whole section or one catalogue tile. It is also
// the scroll identity of the matching tile or section on the shelf screen.
class ShelfPosition {
public:
    [[nodiscard]] static ShelfPosition section(ShelfSection value) { return ShelfPosition(value); }
    [[nodiscard]] static ShelfPosition item(const QString &itemID) { return ShelfPosition(itemID); }

    [[nodiscard]] bool isSection() const { return std::holds_alternative<ShelfSection>(m_value); }
    [[nodiscard]] bool isItem() const { return std::holds_alternative<QString>(m_value); }
    // Meaningful only for the matching kind.
    [[nodiscard]] ShelfSection sectionValue() const { return std::get<ShelfSection>(m_value); }
    [[nodiscard]] QString itemID() const { return std::get<QString>(m_value); }

    friend bool operator==(const ShelfPosition &, const ShelfPosition &) = default;

    // The way back to the tile that opened a module. Never fails: a tile that is not among `rows`
    // falls back to its section, and a section with no row to the user's own apps.
    [[nodiscard]] static ShelfPosition forReturnContext(
        const QList<AppShelfItem> &rows, const ShelfReturnContext &context);

private:
    explicit ShelfPosition(std::variant<ShelfSection, QString> value)
        : m_value(std::move(value))
    {
    }

    std::variant<ShelfSection, QString> m_value;
};

// Widgets on the App shelf screen carry this dynamic property with shelfScrollTarget() of the
// tile or section they show, so that the window can scroll back to them.
inline constexpr char shelfScrollTargetProperty[] = "plenkShelfScrollTarget";
[[nodiscard]] QString shelfScrollTarget(const ShelfPosition &position);

inline size_t qHash(const ShelfPosition &position, size_t seed = 0)
{
    if (position.isSection())
        return qHashMulti(seed, 0, static_cast<int>(position.sectionValue()));
    return qHashMulti(seed, 1, position.itemID());
}

} // namespace plenk
