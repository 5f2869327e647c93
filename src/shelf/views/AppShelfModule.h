#pragma once

#include "shelf/AppShelfItem.h"
#include "shelf/views/PersonalAppPicker.h"
#include "shelf/views/ShelfSurfaces.h"

#include <functional>
#include <memory>

namespace plenk {

class PersonalAppShelf;
class PersonalAppShelfSection;
class SoundService;

// The App shelf screen: under its page heading the user's own apps, the everyday tools and the
// two games, each tool and game a tile that opens its module. Every section and tile carries its
// shelf position as its scroll target (shelfScrollTargetProperty), so that the window can bring
// the tile that was used back into view; the screen itself scrolls nothing and keeps no state.
class AppShelfModule final : public ShelfShadowHost {
    Q_OBJECT
public:
    // `openItem` receives the catalogue id of a pressed tile (the store decides what follows).
    // Without a presenter, the personal section uses Qt's own file dialog.
    AppShelfModule(PersonalAppShelf &shelf, SoundService &sound, std::function<void(const QString &)> openItem,
        std::unique_ptr<PersonalAppPickerPresenter> picker = {}, QWidget *parent = nullptr);

    [[nodiscard]] PersonalAppShelfSection *personalSection() const { return m_personal; }

    // The action of every tool and game tile.
    void openItem(const AppShelfItem &item);

private:
    QWidget *buildSection(const QString &objectName, ShelfSection section, const QString &title,
        const QString &subtitle, const QList<AppShelfItem> &items, bool games);
    QWidget *buildTile(const AppShelfItem &item, bool game);

    std::function<void(const QString &)> m_openItem;
    PersonalAppShelfSection *m_personal = nullptr;
};

} // namespace plenk
