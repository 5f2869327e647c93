#pragma once

#include "ui/PlenkModule.h"

#include <QList>
#include <QString>

#include <optional>

namespace plenk {

// The parts of the App shelf, in screen order.
enum class ShelfSection { personal, tools, games, companions };

// One tile of the shelf's fixed catalogue of tools and games.
struct AppShelfItem {
    QString id;
    QString title;
    QString symbol;
    QString subtitle;
    std::optional<PlenkModule> module; // a row without a module opens nothing

    // Games for the two games, companions for a row without a module, tools for the rest.
    [[nodiscard]] ShelfSection section() const;

    // The rows this build shows: the catalogue in order, without the rows of modules that have
    // no screen and without rows that open nothing. Built once.
    [[nodiscard]] static const QList<AppShelfItem> &all();
    // all() without the games, in order.
    [[nodiscard]] static QList<AppShelfItem> tools();
    // The games of all(), in order.
    [[nodiscard]] static QList<AppShelfItem> games();
    // Every row of the catalogue, shown or not.
    [[nodiscard]] static const QList<AppShelfItem> &catalogue();

    friend bool operator==(const AppShelfItem &, const AppShelfItem &) = default;
};

} // namespace plenk
