/*
 * Turns a module into the widget that shows it, handing each screen the parts of the store it
 * works with. A request is first mapped to the module whose screen is shown, then a new widget is
 * built under the given parent; nothing is cached here. Screens navigate through callbacks that
 * hold the store by reference, so the store must outlive every screen and every factory. Spaces
 * and Home also carry a living scene, which gets its starting values by hand and later changes
 * through signals.
 */
#include "app/views/ModuleContainer.h"

#include "focus/views/FocusModule.h"
#include "games/minesweeper/views/MinesweeperModule.h"
#include "home/views/DashboardCustomizationView.h"
#include "home/views/HomeModule.h"
#include "games/solitaire/views/SolitaireModule.h"
#include "shelf/views/AppShelfModule.h"
#include "settings/views/SettingsModule.h"
#include "sound/views/SoundsModule.h"
#include "utilities/views/CoffeeMugModule.h"
#include "utilities/health/views/SystemModule.h"
#include "space/views/SpacesModule.h"
#include "utilities/views/UtilityDrawerModule.h"

#include "app/DeferredServices.h"
#include "app/PlenkStore.h"
#include "app/ShellRules.h"
#include "focus/FocusSession.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroPanel.h"
#include "ui/views/ThemeBinding.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plenk {

namespace {

QString eyebrow(PlenkModule module)
{
    // The first group that lists the module gives the small heading. A module in no group falls
    // through to the shelf test below, and the application's name is the last resort, so the
    // heading is never missing.
    for (const ModuleNavigationGroup &group : ModuleNavigationGroup::all()) {
        for (const ModuleDescriptor &descriptor : group.modules) {
            if (descriptor.id == module)
                return group.title;
        }
    }
    if (highlightedModule(module) == PlenkModule::shelf)
        return title(PlenkModule::shelf);
    return QStringLiteral("Plenk");
}

LivingSpaceFocus livingFocus(FocusSession::Phase phase)
{
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // phase. Idle breaks out to the final return, which also catches a value outside the enum.
    switch (phase) {
    case FocusSession::Phase::running:
        return LivingSpaceFocus::running;
    case FocusSession::Phase::paused:
        return LivingSpaceFocus::paused;
    case FocusSession::Phase::completed:
        return LivingSpaceFocus::completed;
    case FocusSession::Phase::idle:
        break;
    }
    return LivingSpaceFocus::idle;
}

// The Spaces screen follows the store's Space, the welcome sheet and the Focus phase.
QWidget *makeSpacesModule(PlenkStore &store, QWidget *parent)
{
    auto *module = new SpacesModule(store.sound(), store.livingSpace(), store.selectedSpace(),
        {.selectSpace = [&store](SpacePreset space) { store.selectSpace(space); },
            .openSounds = [&store] { store.select(PlenkModule::sounds); }},
        {220, 16}, LivingSceneTiming(), parent);
    LivingSpaceScene *scene = module->scene();
    // The signals connected below report only later changes, so the scene is given the present
    // welcome state and phase here. Without these two calls a screen opened in the middle of a
    // session would wait for the next change before showing it.
    scene->setShowingWelcome(store.isShowingWelcome());
    scene->setFocusPhase(livingFocus(store.focus().phase()));
    QObject::connect(&store, &PlenkStore::selectedSpaceChanged, module, &SpacesModule::setSelectedSpace);
    QObject::connect(&store, &PlenkStore::isShowingWelcomeChanged, scene, &LivingSpaceScene::setShowingWelcome);
    // The phase is read again from the session when the signal arrives, so nothing depends on the
    // signal's arguments. With the scene as context object, Qt drops the connection when the scene
    // is destroyed; this matters because a new screen is built on each visit while the session
    // lives on.
    QObject::connect(&store.focus(), &FocusSession::phaseChanged, scene,
        [&store, scene] { scene->setFocusPhase(livingFocus(store.focus().phase())); });
    return module;
}

// Home follows the store's Space and the welcome sheet; it navigates through the store.
QWidget *makeHomeModule(PlenkStore &store, QWidget *parent)
{
    // The today entry is a callback, so the deferred service is asked for when Home calls it and
    // not while the screen is being built. Its written return type is needed too: a plain lambda
    // would deduce a value, not a reference to the store's controller.
    auto *module = new HomeModule({.focus = store.focus(),
                                      .focusPreferences = store.focusPreferences(),
                                      .sound = store.sound(),
                                      .dashboard = store.dashboard(),
                                      .health = store.healthService(),
                                      .shelf = store.shelf(),
                                      .livingSpace = store.livingSpace(),
                                      .navigate = [&store](PlenkModule target) { store.select(target); },
                                      .today = [&store]() -> TodayController & { return store.deferred().today(); }},
        store.selectedSpace(), LivingSceneTiming(), parent);
    module->scene()->setShowingWelcome(store.isShowingWelcome());
    QObject::connect(&store, &PlenkStore::selectedSpaceChanged, module, &HomeModule::setSpace);
    QObject::connect(
        &store, &PlenkStore::isShowingWelcomeChanged, module->scene(), &LivingSpaceScene::setShowingWelcome);
    return module;
}

} // namespace

ModulePlaceholder::ModulePlaceholder(PlenkModule module, QWidget *parent)
    : QWidget(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("module.") + rawValue(module));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(new PageHeading(eyebrow(module), title(module), subtitle(module), this));

    auto *panel = new RetroPanel(title(module), symbol(module), this);
    auto *note = new QLabel(QStringLiteral("This screen is still being made. Everything else keeps working."), panel);
    note->setWordWrap(true);
    ui::bindFont(note, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(note, PaletteRole::mutedInk);
    panel->addContent(note);
    layout->addWidget(panel);
    // The stretch takes up the spare height, which keeps the heading and the panel together at the
    // top.
    layout->addStretch(1);
}

QWidget *ModuleContainer::makeScreen(
    PlenkStore &store, PlenkModule module, QWidget *parent, const ModuleScreenActions &actions)
{
    // From here on only the mapped module counts, in the switch and in the placeholder alike. A
    // module without a screen of its own therefore gets the widget, and the object name, of the
    // one that stands in for it.
    const PlenkModule shown = screenModule(module);
    switch (shown) {
    case PlenkModule::home:
        return makeHomeModule(store, parent);
    case PlenkModule::focus:
        return new FocusModule(
            store.focus(), store.focusPreferences(), store.focusNotifications(), store.focusSettings(), parent);
    case PlenkModule::sounds:
        return new SoundsModule(
            store.sound(), [&store] { store.select(PlenkModule::spaces); }, {}, parent);
    // The callback leads back to the shelf, as it does for the two games and the utility drawer;
    // Sounds leads to Spaces instead.
    case PlenkModule::coffee:
        return new CoffeeMugModule(
            store.coffee(), store.sound(), [&store] { store.select(PlenkModule::shelf); }, parent);
    case PlenkModule::system:
        return new SystemModule(store.healthService(), store.sound(), parent);
    case PlenkModule::spaces:
        return makeSpacesModule(store, parent);
    case PlenkModule::shelf:
        return new AppShelfModule(
            store.shelf(), store.sound(), [&store](const QString &itemID) { store.openShelfItem(itemID); }, {}, parent);
    case PlenkModule::minesweeper:
        return new MinesweeperModule(
            store.minesweeper(), store.sound(), [&store] { store.select(PlenkModule::shelf); }, parent);
    case PlenkModule::solitaire:
        return new SolitaireModule(
            store.solitaire(), store.sound(), [&store] { store.select(PlenkModule::shelf); }, parent);
    case PlenkModule::utilities:
        return new UtilityDrawerModule(
            store.utility(), store.sound(), [&store] { store.select(PlenkModule::shelf); }, {}, parent);
    // Settings takes two bundles: the services it edits, then the callbacks for what lies outside
    // the screen. Opening feedback comes from the caller's actions and may be empty, since
    // makeScreen has an empty default for them.
    case PlenkModule::settings:
        return new SettingsModule(
            {
                .reading = store.reading(),
                .sound = store.sound(),
                .focus = store.focus(),
                .focusPreferences = store.focusPreferences(),
                .focusNotifications = store.focusNotifications(),
                .focusSettings = store.focusSettings(),
                .livingSpace = store.livingSpace(),
                .feedback = store.feedback(),
            },
            {
                .chooseSpace = [&store] { store.select(PlenkModule::spaces); },
                .revisitWelcome = [&store] { store.revisitWelcome(); },
                .openFeedbackWindow = actions.openFeedbackWindow,
                .makeCustomization = [&store](QWidget *over) -> QDialog * {
                    return new DashboardCustomizationView(store.dashboard(), store.sound(), over);
                },
            },
            parent);
    default:
        // Screens still to come show their page heading.
        return new ModulePlaceholder(shown, parent);
    }
}

ModuleScreenFactory ModuleContainer::factory(PlenkStore &store, ModuleScreenActions actions)
{
    // The lambda owns its copy of the actions because the parameter is gone once factory returns,
    // while the factory may be called at any later time. The store is held by reference only.
    return [&store, actions = std::move(actions)](
               PlenkModule module, QWidget *parent) { return makeScreen(store, module, parent, actions); };
}

} // namespace plenk
