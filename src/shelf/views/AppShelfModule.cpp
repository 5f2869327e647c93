/*
 * Builds the whole App shelf screen once, in the constructor: a heading, the personal section,
 * then the tools and games from the catalogue. buildSection lays out a heading and a grid, and
 * buildTile wraps the content made by the helper functions in a button. A press travels from the
 * button through openItem to the function given by the owner. Sections and tiles are also marked
 * with scroll targets in the form that shelfScrollTarget gives for a return position.
 */
#include "shelf/views/AppShelfModule.h"

#include "shelf/views/PersonalAppPicker.h"
#include "shelf/views/PersonalAppShelfSection.h"
#include "shelf/views/ShelfCartridgeArtwork.h"

#include "shelf/ShelfPosition.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"
#include "ui/views/AdaptiveGridLayout.h"
#include "ui/views/KitLayout.h"
#include "ui/views/PageHeading.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// The tool tile's symbol: green on a small paper plate.
class ToolSymbolPlate final : public QWidget {
public:
    ToolSymbolPlate(const QString &symbol, QWidget *parent)
        : QWidget(parent)
    {
        ui::markDecorative(this);
        setFixedSize(36, 36);
        auto *view = new SymbolView(symbol, PaletteRole::green, 20, this);
        // Centres the 20 pixel symbol on the 36 pixel plate: 8 + 20 + 8 = 36.
        view->move(8, 8);
        // Painting reads only the stored palette, so a new one must be followed by update() to
        // show.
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
        // Drawn after the fill and with the same radius, so the paper does not cover the line.
        strokeRoundedRectInside(painter, rect(), 6, m_palette.line, 1);
    }

private:
    PlenkPalette m_palette;
};

// The title over the subtitle, both wrapping.
QVBoxLayout *tileTexts(const AppShelfItem &item, QWidget *parent)
{
    // The labels belong to `parent` from the start, but the layout has no owner yet: the caller
    // must nest it in another layout or set it on a widget.
    auto *texts = ui::stack(8);
    texts->addWidget(ui::wrappedLabel(item.title, Role::cardTitle, PaletteRole::ink, parent));
    texts->addWidget(ui::wrappedLabel(item.subtitle, Role::callout, PaletteRole::mutedInk, parent));
    return texts;
}

// The tool tile's content: symbol, texts and the arrow, at least 82 pixels high.
QWidget *toolTileContent(const AppShelfItem &item)
{
    auto *content = new QWidget;
    // A minimum, not a fixed height, so long wrapped texts can still make the tile taller.
    content->setMinimumHeight(82);
    auto *layout = ui::row(12, content);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(new ToolSymbolPlate(item.symbol, content), 0, Qt::AlignTop);
    QVBoxLayout *texts = tileTexts(item, content);
    texts->addStretch(1); // the texts keep to the top of a taller row
    layout->addLayout(texts, 1);
    auto *arrowColumn = ui::stack(0);
    // The space lowers the arrow by 4 pixels, and the stretch below keeps it there when the texts
    // make the row taller.
    arrowColumn->addSpacing(4);
    arrowColumn->addWidget(new SymbolView(QStringLiteral("arrow.up.right"), PaletteRole::green, 12, content));
    arrowColumn->addStretch(1);
    layout->addLayout(arrowColumn);
    return content;
}

// The game tile's content: the cartridge, the texts and the "OPEN GAME" plate.
QWidget *gameTileContent(const AppShelfItem &item)
{
    auto *content = new QWidget;
    auto *layout = ui::stack(16, content);
    // Every module other than solitaire gets the minesweeper cartridge, so a third game needs its
    // own case here.
    const auto game = item.module == PlenkModule::solitaire ? ShelfCartridgeArtwork::Game::solitaire
                                                            : ShelfCartridgeArtwork::Game::minesweeper;
    // The cartridge, centred, with 8 pixels above and below it.
    auto *stage = new QWidget(content);
    auto *stageLayout = ui::row(0, stage);
    stageLayout->setContentsMargins(0, 8, 0, 8);
    auto *cartridge = new ShelfCartridgeArtwork(game, stage);
    cartridge->setObjectName(QStringLiteral("shelf.cartridge.") + item.id);
    stageLayout->addWidget(cartridge, 0, Qt::AlignHCenter);
    layout->addWidget(stage);
    auto *texts = new QWidget(content);
    // A short subtitle still takes up 62 pixels with its title and does not pull the plate below
    // upwards; longer texts may need more.
    texts->setMinimumHeight(62);
    auto *textLayout = tileTexts(item, texts);
    textLayout->setAlignment(Qt::AlignTop);
    // Unlike the tool tile, which nests this layout in its row, the texts here have their own
    // widget, because the minimum height is set on it.
    texts->setLayout(textLayout);
    layout->addWidget(texts);
    auto *plate = ui::row(6);
    auto *openGame = new ThemedLabel(QStringLiteral("OPEN GAME"), Role::label, PaletteRole::green, content);
    // Inside a button a label would take the button's text colour; the plate keeps its own.
    openGame->setForegroundRole(QPalette::WindowText);
    plate->addWidget(openGame);
    // Takes the spare width, which keeps the words at the left edge and the arrow at the right.
    plate->addStretch(1);
    plate->addWidget(new SymbolView(QStringLiteral("arrow.up.right"), PaletteRole::green, 12, content));
    layout->addLayout(plate);
    return content;
}

} // namespace

AppShelfModule::AppShelfModule(PersonalAppShelf &shelf, SoundService &sound,
    std::function<void(const QString &)> openItem, std::unique_ptr<PersonalAppPickerPresenter> picker, QWidget *parent)
    : ShelfShadowHost(parent)
    , m_openItem(std::move(openItem))
{
    setObjectName(QStringLiteral("shelf.content"));
    auto *page = ui::stack(32, this);
    page->addWidget(new PageHeading(QStringLiteral("APP SHELF"), QStringLiteral("A few good little tools."),
        QStringLiteral("Your familiar apps, useful little tools and a place to play."), this));

    m_personal = new PersonalAppShelfSection(shelf, sound, std::move(picker), this);
    // This is the last resort of forReturnContext: when neither the used tile nor its section is
    // on the shelf, the way back leads here.
    m_personal->setProperty(
        shelfScrollTargetProperty, shelfScrollTarget(ShelfPosition::section(ShelfSection::personal)));
    // The section's shadows go to this screen, which is also the host for those of the game tiles.
    m_personal->castShadowsOn(this);
    page->addWidget(m_personal);

    page->addWidget(buildSection(QStringLiteral("shelf.section.tools"), ShelfSection::tools,
        QStringLiteral("Everyday tools"), QStringLiteral("Small things that make your computer feel more like yours."),
        AppShelfItem::tools(), false));
    page->addWidget(buildSection(QStringLiteral("shelf.section.games"), ShelfSection::games,
        QStringLiteral("A little time to play"), QStringLiteral("Two familiar games, made a little more Plenk."),
        AppShelfItem::games(), true));
    // Takes any height left over, so the sections stay together at the top of a tall window.
    page->addStretch(1);
}

void AppShelfModule::openItem(const AppShelfItem &item)
{
    // The store may replace this screen from inside the call: keep nothing of it in use.
    const auto open = m_openItem;
    // An empty function is allowed and makes a press do nothing. The call is the last step, since
    // this screen may be gone when it returns.
    if (open)
        open(item.id);
}

// `games` decides both the grid's columns and the kind of tile, so the two cannot disagree. The
// section is only built here; the constructor sets its place on the page by the order in which it
// adds the results.
QWidget *AppShelfModule::buildSection(const QString &objectName, ShelfSection section, const QString &title,
    const QString &subtitle, const QList<AppShelfItem> &items, bool games)
{
    auto *widget = new QWidget(this);
    widget->setObjectName(objectName);
    widget->setProperty(shelfScrollTargetProperty, shelfScrollTarget(ShelfPosition::section(section)));
    auto *layout = ui::stack(16, widget);

    auto *header = ui::stack(4);
    auto *heading = ui::wrappedLabel(title, Role::cardTitle, PaletteRole::ink, widget);
    ui::markHeading(heading);
    header->addWidget(heading);
    header->addWidget(ui::wrappedLabel(subtitle, Role::callout, PaletteRole::mutedInk, widget));
    layout->addLayout(header);

    // By the rule below, two tool columns need at least 2 × 228 = 456 pixels besides their gap; a
    // narrower grid shows one.
    auto *grid = new QWidget(widget);
    // Tools: as many columns of at least 228 as fit; games: always two equal columns.
    auto *gridLayout
        = new AdaptiveGridLayout(games ? AdaptiveColumns {10, 16, 2} : AdaptiveColumns {228, 16, 0}, 16, grid);
    // Tiles are added in the order of the list, so the catalogue decides their order on the
    // screen.
    for (const AppShelfItem &item : items)
        gridLayout->addWidget(buildTile(item, games));
    layout->addWidget(grid);
    return widget;
}

QWidget *AppShelfModule::buildTile(const AppShelfItem &item, bool game)
{
    // The screen is only the tile's first parent: adding the tile to the grid's layout moves it
    // under the grid widget.
    auto *tile = new ShelfTileButton(game ? gameTileContent(item) : toolTileContent(item), this);
    tile->setObjectName(QStringLiteral("shelf.item.") + item.id);
    tile->setAccessibleName(item.title);
    tile->setAccessibleDescription(item.subtitle);
    // An item with the id "notes" gets "item.notes", the same text that its return position gives.
    // A change to the id therefore changes the scroll target and the object name together.
    tile->setProperty(shelfScrollTargetProperty, shelfScrollTarget(ShelfPosition::item(item.id)));
    // The item is captured as a copy because the reference points into a list that need not
    // outlive the constructor. With `this` as context, the connection ends with the screen.
    connect(tile, &QAbstractButton::clicked, this, [this, item] { openItem(item); });
    if (game)
        castShadow(tile);
    return tile;
}

} // namespace plenk
