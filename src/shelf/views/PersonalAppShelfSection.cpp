/*
 * Shows the user's shelf of apps and turns clicks into calls on the store. Control runs in a
 * circle: a button or tile calls a method here, the method asks the store for a change, and the
 * store's signals lead back to refresh(), which sets the widgets from the store's present state.
 * syncTiles(), a part of refresh(), matches tiles to apps by id, so a tile survives moves and
 * state changes. Manage mode and the open picker are flags of this class, mixed into the state
 * that each tile is given.
 */
#include "shelf/views/PersonalAppShelfSection.h"

#include "shelf/views/PersonalAppPicker.h"
#include "shelf/views/PersonalAppShelfTile.h"

#include "shelf/PersonalAppShelf.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"
#include "ui/views/AdaptiveGridLayout.h"
#include "ui/views/KitLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// A message of the store under the grid: a symbol and a wrapping line of text.
class MessageLine final : public QWidget {
public:
    // The symbol stays at the top of the row, beside the first line of text when the message
    // wraps.
    MessageLine(const QString &objectName, QWidget *parent)
        : QWidget(parent)
        , m_symbol(new SymbolView(QStringLiteral("checkmark.circle"), PaletteRole::mutedInk, 14, this))
        , m_text(ui::wrappedLabel(QString(), Role::callout, PaletteRole::mutedInk, this))
    {
        setObjectName(objectName);
        auto *layout = ui::row(8, this);
        layout->addWidget(m_symbol, 0, Qt::AlignTop);
        layout->addWidget(m_text, 1);
    }
    // Hides QWidget::show(), which is not virtual, so a caller needs a MessageLine pointer to get
    // this one. Empty text hides the whole line, symbol included.
    void show(const QString &text, const QString &symbol)
    {
        m_text->setText(text);
        m_symbol->setSymbol(symbol);
        setVisible(!text.isEmpty());
    }

private:
    SymbolView *m_symbol;
    QLabel *m_text;
};

// The grid's stand-in while the shelf is empty: a small illustration beside three lines, read
// as one element.
class EmptyShelf final : public QWidget {
public:
    explicit EmptyShelf(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("shelf.empty"));
        const QString title = QStringLiteral("A little shelf, ready for you.");
        const QString body
            = QStringLiteral("Add a few apps you love, then open them from here whenever you need them.");
        const QString note = QStringLiteral("You choose what belongs here.");
        // The three sentences become one accessible name; the labels below are marked decorative
        // so that they are not read a second time.
        setAccessibleName(title + QLatin1Char(' ') + body + QLatin1Char(' ') + note);
        setMinimumHeight(142);
        auto *layout = ui::row(20, this);
        layout->setContentsMargins(20, 20, 20, 20);
        auto *illustration = new Illustration(this);
        layout->addWidget(illustration, 0, Qt::AlignVCenter);
        auto *texts = ui::stack(8);
        for (const auto &[text, role, colour] : {std::tuple {title, Role::cardTitle, PaletteRole::ink},
                 std::tuple {body, Role::body, PaletteRole::mutedInk},
                 std::tuple {note, Role::callout, PaletteRole::mutedInk}}) {
            QLabel *line = ui::wrappedLabel(text, role, colour, this);
            ui::markDecorative(line);
            texts->addWidget(line);
        }
        layout->addLayout(texts, 1);
        // The palette is copied because paintEvent() draws from the member; a theme change
        // therefore has to store it and ask for a repaint.
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintShelfCardGround(painter, rect(), m_palette);
    }

private:
    class Illustration final : public QWidget {
    public:
        explicit Illustration(QWidget *parent)
            : QWidget(parent)
            , m_symbol(new SymbolView(QStringLiteral("square.grid.2x2"), PaletteRole::green, 26, this))
        {
            ui::markDecorative(this);
            setFixedSize(76, 76);
            // Centres the 26 pixel symbol in the 76 pixel square: (76 - 26) / 2 leaves 25 on each
            // side. No layout does this, so the numbers here must follow the two sizes.
            m_symbol->move((76 - 26) / 2, (76 - 26) / 2);
            ui::Environment::follow(this, [this](ui::Environment &environment) {
                m_palette = environment.palette();
                update();
            });
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_palette.paper);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
            strokeRoundedRectInside(painter, rect(), 6, m_palette.line, 1);
        }

    private:
        SymbolView *m_symbol;
        PlenkPalette m_palette;
    };

    PlenkPalette m_palette;
};

} // namespace

// Builds the lasting widgets once and connects them; what they show is left to refresh(), called
// at the end. The app count is taken from the store at the start, so that appsChanged() can tell a
// shelf that has just become empty from one that already was.
PersonalAppShelfSection::PersonalAppShelfSection(
    PersonalAppShelf &shelf, SoundService &sound, std::unique_ptr<PersonalAppPickerPresenter> picker, QWidget *parent)
    : ShelfShadowHost(parent)
    , m_shelf(shelf)
    , m_sound(sound)
    , m_picker(picker ? std::move(picker) : makeSystemPersonalAppPickerPresenter())
    , m_appCount(shelf.apps().size())
{
    setObjectName(QStringLiteral("shelf.section.personal"));
    auto *layout = ui::stack(16, this);

    // Header: the title and its line, then Manage and Add apps at the trailing end.
    auto *header = ui::row(16);
    auto *titles = ui::stack(8);
    auto *title = new QLabel(QStringLiteral("YOUR APPS"), this);
    title->setTextFormat(Qt::PlainText);
    QFont eyebrow = PlenkTheme::eyebrow();
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    title->setFont(eyebrow);
    ui::bindTextColor(title, PaletteRole::mutedInk);
    ui::markHeading(title);
    titles->addWidget(title);
    titles->addWidget(ui::wrappedLabel(
        QStringLiteral("Keep your familiar little tools close."), Role::body, PaletteRole::mutedInk, this));
    header->addLayout(titles, 1);
    auto *buttons = ui::row(8);
    m_manage = new RetroButton(QStringLiteral("Manage"), false, this);
    m_manage->setObjectName(QStringLiteral("shelf.manage"));
    m_add = new RetroButton(QStringLiteral("Add apps"), true, this);
    m_add->setObjectName(QStringLiteral("shelf.addApps"));
    m_add->setSymbol(QStringLiteral("plus"));
    m_add->setAccessibleDescription(QStringLiteral("Choose apps already on your computer to keep on this shelf."));
    buttons->addWidget(m_manage);
    buttons->addWidget(m_add);
    header->addLayout(buttons);
    header->setAlignment(buttons, Qt::AlignVCenter);
    layout->addLayout(header);

    // Content: the empty state, or the explanation (while managing) and the grid.
    m_empty = new EmptyShelf(this);
    layout->addWidget(m_empty);
    // The section is its own shadow host until castShadowsOn() names another.
    castShadow(m_empty);
    m_explanation
        = ui::wrappedLabel(QStringLiteral("Use the arrows to arrange your apps. Removing one only takes it off "
                                          "this shelf; it stays on your computer."),
            Role::callout, PaletteRole::mutedInk, this);
    m_explanation->setObjectName(QStringLiteral("shelf.manageExplanation"));
    layout->addWidget(m_explanation);
    m_grid = new QWidget(this);
    new AdaptiveGridLayout({172, 16, 0}, 16, m_grid);
    layout->addWidget(m_grid);

    // Messages and the limit notice.
    m_success = new MessageLine(QStringLiteral("shelf.success"), this);
    layout->addWidget(m_success);
    m_status = new MessageLine(QStringLiteral("shelf.status"), this);
    layout->addWidget(m_status);
    m_limit = ui::wrappedLabel(QStringLiteral("Your shelf has room for %1 apps. Remove one to make room for another.")
                                   .arg(personalShelfCapacity),
        Role::callout, PaletteRole::mutedInk, this);
    layout->addWidget(m_limit);

    connect(m_manage, &QAbstractButton::clicked, this, &PersonalAppShelfSection::toggleManaging);
    // No app in the call means adding; a tile's locate action passes its app instead.
    connect(m_add, &QAbstractButton::clicked, this, [this] { presentPicker(std::nullopt); });
    // The app list has a slot of its own because manage mode may have to end before the redraw.
    // The signals in the loop below go straight to refresh().
    connect(&m_shelf, &PersonalAppShelf::appsChanged, this, &PersonalAppShelfSection::appsChanged);
    // The braces deduce one element type, so a signal added here must have the same signature as
    // the others.
    for (const auto signal : {&PersonalAppShelf::isBusyChanged, &PersonalAppShelf::errorMessageChanged,
             &PersonalAppShelf::lastActionMessageChanged, &PersonalAppShelf::statusesChanged,
             &PersonalAppShelf::iconsChanged})
        connect(&m_shelf, signal, this, &PersonalAppShelfSection::refresh);
    refresh();
}

PersonalAppShelfSection::~PersonalAppShelfSection() = default;

QList<PersonalAppShelfTile *> PersonalAppShelfSection::tiles() const
{
    return m_order;
}

// Moves the shadows of the existing cards to another host; null makes the section its own host
// again. The choice is kept in m_shadowHost because syncTiles() registers tiles made later with
// the same host.
void PersonalAppShelfSection::castShadowsOn(ShelfShadowHost *host)
{
    m_shadowHost = host ? host : this;
    // The section lets go of its own shadows before the other host takes the cards, so that they
    // are not cast twice.
    if (m_shadowHost != this)
        releaseShadows();
    m_shadowHost->castShadow(m_empty);
    for (PersonalAppShelfTile *tile : std::as_const(m_order))
        m_shadowHost->castShadow(tile);
}

void PersonalAppShelfSection::showEvent(QShowEvent *event)
{
    ShelfShadowHost::showEvent(event);
    // A window coming back from the tray or the taskbar is not the section being opened.
    if (!event->spontaneous())
        m_shelf.refresh(); // runs to its end on its own; the store outlives the section
}

// An open panel counts as busy even when the store is idle. The tiles get this combined value, and
// launch, move and remove test it as well.
bool PersonalAppShelfSection::isBusy() const
{
    return m_shelf.isBusy() || m_showingPicker;
}

void PersonalAppShelfSection::play(InteractionSound cue)
{
    m_sound.playInteractionCue(cue);
}

// Flips a flag of the section and leaves the store alone. refresh() then passes the new mode on to
// the tiles, the Add button and the explanation.
void PersonalAppShelfSection::toggleManaging()
{
    play(InteractionSound::toggle);
    m_managing = !m_managing;
    refresh();
}

// Opens the panel for one of two jobs, told apart by whether an app is given. The request carries
// the wording and whether several files may be chosen; the app itself travels in the callback, to
// be used when the answer comes.
void PersonalAppShelfSection::presentPicker(const std::optional<PersonalShelfApp> &app)
{
    if (m_showingPicker || m_shelf.isBusy())
        return;
    // Set before present() is called, because a presenter may answer at once, as one in a test
    // can. Set afterwards, the flag would undo the reset in handlePickerResult() and leave the
    // section busy for good.
    m_showingPicker = true;
    refresh();
    play(InteractionSound::panelOpen);

    PersonalAppPickerRequest request;
    request.startFolder = personalAppPickerStartFolder();
    if (app) {
        request.title = QStringLiteral("Locate ") + app->name;
        request.message = QStringLiteral("Choose ") + app->name
            + QStringLiteral(" on your computer to reconnect it to your shelf.");
        request.prompt = QStringLiteral("Locate app");
        request.allowsMultiple = false;
    } else {
        request.title = QStringLiteral("Add apps to your shelf");
        request.message = QStringLiteral("Choose the apps you would like to keep close.");
        request.prompt = QStringLiteral("Add apps");
        request.allowsMultiple = true;
    }
    // The answer may come after the section is gone, so the callback holds a QPointer and drops
    // the result when it is null. The app is captured by value, since the caller's copy ends with
    // the call.
    m_picker->present(this, request, [self = QPointer(this), app](std::optional<QStringList> paths) {
        if (self)
            self->handlePickerResult(app, paths);
    });
}

// Sorts the answer into three cases: no paths means cancelled, an app with a path means reconnect,
// and the rest is an add. Locating uses the first path and ignores further ones.
void PersonalAppShelfSection::handlePickerResult(
    const std::optional<PersonalShelfApp> &app, const std::optional<QStringList> &paths)
{
    // Cleared ahead of refresh(), which would otherwise draw the controls as still disabled.
    m_showingPicker = false;
    refresh();
    if (!paths) {
        play(InteractionSound::panelClose);
        return;
    }
    // first() needs an element, so an accepted but empty list does not take this branch.
    if (app && !paths->isEmpty()) {
        // The section is the context of the connection: if it is destroyed before the task ends,
        // the lambda is not run and touches no dead object.
        QCoro::connect(m_shelf.reconnect(app->id, paths->first()), this, [this](bool reconnected) {
            if (reconnected)
                play(InteractionSound::success);
        });
        return;
    }
    // Read before add() is called, since the task may change the list before it first waits. The
    // sound follows the count and not the number of paths: a shelf going from 3 to 5 apps plays
    // it, one that stays at 3 does not.
    const qsizetype before = m_shelf.apps().size();
    QCoro::connect(m_shelf.add(*paths), this, [this, before] {
        if (m_shelf.apps().size() > before)
            play(InteractionSound::success);
    });
}

// The tiles are disabled while busy, but this method is public, so it tests the state itself. The
// press sound marks the attempt and says nothing about its outcome.
void PersonalAppShelfSection::launch(const QUuid &id)
{
    if (isBusy())
        return;
    play(InteractionSound::buttonPress);
    m_shelf.launch(id); // the store reports the outcome; the task runs to its end on its own
}

// The offset is relative to the app's present place: the tile's arrows send -1 for earlier and 1
// for later.
void PersonalAppShelfSection::move(const QUuid &id, int offset)
{
    if (isBusy())
        return;
    play(InteractionSound::buttonPress);
    m_shelf.move(id, offset);
}

// Usually reached from a click inside the tile that is about to go, which is why syncTiles()
// deletes tiles late.
void PersonalAppShelfSection::remove(const QUuid &id)
{
    if (isBusy())
        return;
    play(InteractionSound::buttonPress);
    m_shelf.remove(id);
}

// Compares the new count with the remembered one. Going from 1 to 0 ends manage mode; 0 to 0
// leaves the flag as it was. The flag has to be settled before refresh() reads it.
void PersonalAppShelfSection::appsChanged()
{
    // Manage mode ends with the last app; it is never switched on by the list alone.
    const qsizetype count = m_shelf.apps().size();
    if (m_appCount > 0 && count == 0)
        m_managing = false;
    m_appCount = count;
    refresh();
}

// Sets the whole section from the store and the two flags, with no memory of what was shown
// before. It can therefore run after any signal, in any order and as often as needed.
void PersonalAppShelfSection::refresh()
{
    const QList<PersonalShelfApp> &apps = m_shelf.apps();
    const bool empty = apps.isEmpty();
    // Tested with >= so that a list longer than the capacity also counts as full.
    const bool full = apps.size() >= personalShelfCapacity;

    m_manage->setVisible(!empty);
    m_manage->setText(m_managing ? QStringLiteral("Done") : QStringLiteral("Manage"));
    m_manage->setAccessibleName(m_managing ? QStringLiteral("Done managing shelf") : QStringLiteral("Manage shelf"));
    // Adding needs an idle section, manage mode off and a free place.
    m_add->setEnabled(!isBusy() && !m_managing && !full);

    m_empty->setVisible(empty);
    m_explanation->setVisible(!empty && m_managing);
    m_grid->setVisible(!empty);
    syncTiles();

    const QString error = m_shelf.errorMessage();
    const QString action = m_shelf.lastActionMessage();
    // The success line is used just when an error and an action message exist together. With no
    // error and the action "Added", this line hides and the status line shows "Added" with a
    // checkmark. With an error as well, "Added" stands here and the error below it with an
    // exclamation mark. With neither, both lines hide. The casts are needed because the header
    // knows these members as plain widgets.
    static_cast<MessageLine *>(m_success)->show(
        !error.isEmpty() ? action : QString(), QStringLiteral("checkmark.circle"));
    static_cast<MessageLine *>(m_status)->show(error.isEmpty() ? action : error,
        error.isEmpty() ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.circle"));
    m_limit->setVisible(full);
}

// Brings the tiles in line with the store's list. Known ids keep their widget and get a new state,
// unknown ids get a new tile, and tiles without an app are removed. Keeping the widget keeps its
// focus and any running fade.
void PersonalAppShelfSection::syncTiles()
{
    const QList<PersonalShelfApp> &apps = m_shelf.apps();
    // m_tiles starts again empty while the old tiles wait in leftover. The loop takes out those
    // still in use, so what is left at the end belongs to apps no longer on the shelf.
    QHash<QUuid, PersonalAppShelfTile *> leftover = std::exchange(m_tiles, {});
    QList<PersonalAppShelfTile *> order;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const PersonalShelfApp &app = apps.at(i);
        // The ends of the list limit the moves: of three apps, the first can go only later, the
        // last only earlier, and the middle one both ways. A single app can go neither way.
        PersonalAppTileState state {
            .app = app,
            .icon = m_shelf.icon(app.id),
            .status = m_shelf.status(app.id),
            .isManaging = m_managing,
            .isBusy = isBusy(),
            .canMoveEarlier = i > 0,
            .canMoveLater = i < apps.size() - 1,
        };
        // take() also removes the entry, and gives a null pointer for an id it does not hold.
        PersonalAppShelfTile *tile = leftover.take(app.id);
        if (tile) {
            tile->setState(state);
        } else {
            // Copied for the callbacks: app refers into the store's list, which may have changed
            // by the time of a click.
            const QUuid id = app.id;
            tile = new PersonalAppShelfTile(state,
                {
                    .onLaunch = [this, id] { launch(id); },
                    .onLocate =
                        [this, id] {
                            // The app is looked up again at the click, so that the panel uses its
                            // present name. If the id has left the list, no panel opens.
                            for (const PersonalShelfApp &entry : m_shelf.apps()) {
                                if (entry.id == id)
                                    presentPicker(entry);
                            }
                        },
                    .onMove = [this, id](int offset) { move(id, offset); },
                    .onRemove = [this, id] { remove(id); },
                },
                m_grid);
            m_shadowHost->castShadow(tile);
        }
        m_tiles.insert(app.id, tile);
        order.append(tile);
    }
    // A tile may be going away from inside its own click: let it finish first.
    for (PersonalAppShelfTile *gone : std::as_const(leftover)) {
        // deleteLater() waits for the event loop, so the tile is hidden now to keep it from
        // lingering on screen.
        gone->hide();
        gone->deleteLater();
    }
    // Compares the widgets, not their contents. A refresh that changed just states ends here and
    // leaves the layout untouched.
    if (order == m_order && leftover.isEmpty())
        return;
    m_order = order;
    QLayout *grid = m_grid->layout();
    // takeAt() gives up ownership of the layout item, so it is deleted here. The tile inside is
    // not deleted with it; it remains a child of m_grid and is added again below in the new order.
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    for (PersonalAppShelfTile *tile : std::as_const(order)) {
        grid->addWidget(tile);
        // A child created under a parent that is already visible starts out hidden.
        tile->show();
    }
}

} // namespace plenk
