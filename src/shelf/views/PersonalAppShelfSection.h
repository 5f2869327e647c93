#pragma once

#include "shelf/views/PersonalAppPicker.h"
#include "shelf/views/ShelfSurfaces.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

class QLabel;

namespace plenk {

class PersonalAppShelf;
class PersonalAppShelfTile;
class RetroButton;
class SoundService;
struct PersonalShelfApp;
enum class InteractionSound;

// "YOUR APPS": the user's own apps on the shelf, with "Manage" (arrange and remove) and "Add
// apps", the open panel for adding apps or locating one that moved, the store's messages and
// the limit notice. Everything it shows belongs to the store; it keeps only two flags of its
// own, manage mode and whether a panel is up. While the store is busy or a panel is up, every
// action returns at once and the controls that would start one are disabled. Each time it is
// shown it checks the saved apps again.
class PersonalAppShelfSection final : public ShelfShadowHost {
    Q_OBJECT
public:
    // Without a presenter, Qt's own file dialog is used.
    PersonalAppShelfSection(PersonalAppShelf &shelf, SoundService &sound,
        std::unique_ptr<PersonalAppPickerPresenter> picker = {}, QWidget *parent = nullptr);
    ~PersonalAppShelfSection() override;

    [[nodiscard]] bool isManaging() const { return m_managing; }
    [[nodiscard]] bool isShowingPicker() const { return m_showingPicker; }
    // The tiles in shelf order.
    [[nodiscard]] QList<PersonalAppShelfTile *> tiles() const;

    // The soft shadows of the section's cards are painted by `host` (an ancestor) instead of
    // the section itself, so that they are not cut at the section's edges.
    void castShadowsOn(ShelfShadowHost *host);

    void toggleManaging();
    // Adds apps (no app) or locates `app` again through the open panel.
    void presentPicker(const std::optional<PersonalShelfApp> &app);
    void launch(const QUuid &id);
    void move(const QUuid &id, int offset);
    void remove(const QUuid &id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void handlePickerResult(const std::optional<PersonalShelfApp> &app, const std::optional<QStringList> &paths);
    void refresh();
    void syncTiles();
    void appsChanged();
    [[nodiscard]] bool isBusy() const;
    void play(InteractionSound cue);

    PersonalAppShelf &m_shelf;
    SoundService &m_sound;
    std::unique_ptr<PersonalAppPickerPresenter> m_picker;
    ShelfShadowHost *m_shadowHost = this;
    bool m_managing = false;
    bool m_showingPicker = false;
    qsizetype m_appCount = 0;

    RetroButton *m_manage = nullptr;
    RetroButton *m_add = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_explanation = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_success = nullptr;
    QWidget *m_status = nullptr;
    QLabel *m_limit = nullptr;
    QHash<QUuid, PersonalAppShelfTile *> m_tiles;
    QList<PersonalAppShelfTile *> m_order;
};

} // namespace plenk
