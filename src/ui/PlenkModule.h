#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace plenk {

// The modules of the main window, in their fixed order. Five of them (files, desks, pocket,
// inbox, today) have services but no screen: nothing offers them and navigation refuses them.
enum class PlenkModule {
    home,
    spaces,
    focus,
    sounds,
    system,
    shelf,
    settings,
    files,
    solitaire,
    minesweeper,
    desks,
    pocket,
    inbox,
    today,
    utilities,
    coffee,
};

inline constexpr std::array<PlenkModule, 16> allPlenkModules {
    PlenkModule::home,
    PlenkModule::spaces,
    PlenkModule::focus,
    PlenkModule::sounds,
    PlenkModule::system,
    PlenkModule::shelf,
    PlenkModule::settings,
    PlenkModule::files,
    PlenkModule::solitaire,
    PlenkModule::minesweeper,
    PlenkModule::desks,
    PlenkModule::pocket,
    PlenkModule::inbox,
    PlenkModule::today,
    PlenkModule::utilities,
    PlenkModule::coffee,
};

// Also the value stored under "plenk.navigation.lastModule" and the suffix of sidebar row names.
[[nodiscard]] QString rawValue(PlenkModule module);
// Only an exact, case-sensitive raw value gives a module.
[[nodiscard]] std::optional<PlenkModule> plenkModuleFromRawValue(QStringView raw);
[[nodiscard]] QString title(PlenkModule module);
[[nodiscard]] QString symbol(PlenkModule module);
[[nodiscard]] QString subtitle(PlenkModule module);
// True for the modules without a screen of their own.
[[nodiscard]] bool isHidden(PlenkModule module);

inline size_t qHash(PlenkModule module, size_t seed = 0)
{
    return ::qHash(rawValue(module), seed);
}

// One module the navigation offers, with its display texts.
struct ModuleDescriptor {
    PlenkModule id = PlenkModule::home;
    QString title;
    QString symbol;
    QString subtitle;

    // The eleven offered modules in module order.
    [[nodiscard]] static const QList<ModuleDescriptor> &all();

    friend bool operator==(const ModuleDescriptor &, const ModuleDescriptor &) = default;
};

// A group of rows in the sidebar. Settings belongs to none: the sidebar shows it on its own.
struct ModuleNavigationGroup {
    QString id;
    QString title;
    QList<ModuleDescriptor> modules;

    // "everyday" (Your space) and "tools" (Your tools), in that order.
    [[nodiscard]] static const QList<ModuleNavigationGroup> &all();
    // The offered descriptor of each module in turn; modules that are not offered are skipped.
    [[nodiscard]] static QList<ModuleDescriptor> descriptors(const QList<PlenkModule> &modules);

    friend bool operator==(const ModuleNavigationGroup &, const ModuleNavigationGroup &) = default;
};

} // namespace plenk
