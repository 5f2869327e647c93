#pragma once

#include "ui/PlenkModule.h"

#include <QWidget>

#include <functional>

namespace plenk {

class PlenkStore;

// Builds the screen of a module, fresh each time, so no screen keeps view state across visits.
using ModuleScreenFactory = std::function<QWidget *(PlenkModule module, QWidget *parent)>;

// What screens may ask of the application's windows.
struct ModuleScreenActions {
    std::function<void()> openFeedbackWindow {}; // open or raise the feedback window (Settings)
};

// The map from every module to its screen. Screens that are not built yet show a placeholder
// with the module's page heading; the five modules without a screen show Home.
class ModuleContainer final {
public:
    [[nodiscard]] static QWidget *makeScreen(
        PlenkStore &store, PlenkModule module, QWidget *parent, const ModuleScreenActions &actions = {});
    [[nodiscard]] static ModuleScreenFactory factory(PlenkStore &store, ModuleScreenActions actions = {});
};

// A screen on its way: the module's heading and a short note. Its object name is
// "module." followed by the module's raw value.
class ModulePlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit ModulePlaceholder(PlenkModule module, QWidget *parent = nullptr);

    [[nodiscard]] PlenkModule module() const { return m_module; }

private:
    PlenkModule m_module;
};

} // namespace plenk
