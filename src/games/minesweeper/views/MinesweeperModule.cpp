/*
 * Builds the playing page of a mine-finding game and turns clicks, focus moves and menu choices
 * into calls on a session that holds the game. The page itself holds interface state such as the
 * click mode, the guidance text and a size awaiting confirmation. A click on a square goes through
 * primaryClick() to a session call, after which finish() clears the guidance and picks a sound;
 * the session's gameChanged signal leads to refresh(), which rewrites the widgets from the game.
 * The board widget derives its height from its width and places the square buttons, which must
 * match the game's size before they are refreshed.
 */
#include "games/minesweeper/views/MinesweeperModule.h"

#include "games/minesweeper/views/MinesweeperCellButton.h"
#include "games/minesweeper/views/MinesweeperFaceView.h"

#include "games/minesweeper/MinesweeperSession.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/SymbolImages.h"
#include "ui/views/AdaptiveRow.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/GameSaveRecoveryPanel.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>

#include <cmath>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// The margins are zeroed because a layout set on a widget otherwise takes the style's default
// ones. Without an owner the layout has no parent until addLayout() adopts it, as buildStatus()
// does with its inner columns.
QBoxLayout *box(QBoxLayout::Direction direction, int spacing, QWidget *owner = nullptr)
{
    auto *layout = new QBoxLayout(direction, owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The mode switch's ground: panel in a rounded rectangle with a hairline border.
class SegmentGround final : public QWidget {
public:
    explicit SegmentGround(QWidget *parent)
        : QWidget(parent)
    {
        // The callback keeps a copy of the palette, so painting reads m_palette and a change of
        // environment just needs a repaint.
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
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, m_palette.panel);
        strokeRoundedRectInside(painter, rect(), 6, m_palette.line, 1);
    }

private:
    PlenkPalette m_palette;
};

// One segment of the mode switch: its symbol and label, on the accent when selected.
class ModeSegment final : public QAbstractButton {
public:
    // Checkable, but in no exclusive group: which segment is on follows the module's m_mode,
    // through the toggle binding made in buildControls().
    ModeSegment(const QString &text, const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            setFont(environment.font(Role::callout));
            // sizeHint() is measured from the font, so the layout has to ask again once the font
            // changes.
            updateGeometry();
            update();
        });
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // The icon is as tall as the font, and paintEvent() uses the same 12, 6 and 12 spacing, so
        // the two must change together. With a font height of 16 and a text 40 wide this gives 12
        // + 16 + 6 + 40 + 12 = 86 by 32; the text is then drawn from x = 34.
        const QFontMetrics metrics(font());
        const int icon = metrics.height();
        return {12 + icon + 6 + metrics.horizontalAdvance(text()) + 12, 8 + metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor label = isChecked() ? m_palette.primaryLabel : m_palette.ink;
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 5, 5);
            painter.fillPath(shape, m_palette.green);
        }
        // The ring changes colour with the state: a selected segment is already filled with green,
        // and a green ring would vanish on it.
        if (hasFocus())
            strokeRoundedRectInside(painter, rect(), 5, isChecked() ? m_palette.primaryLabel : m_palette.green, 1.5);
        const QFontMetrics metrics(font());
        const int icon = metrics.height();
        painter.drawPixmap(QPoint(12, (height() - icon) / 2), symbolPixmap(m_symbol, label, icon, devicePixelRatioF()));
        painter.setPen(label);
        painter.drawText(
            QRect(12 + icon + 6, 0, width() - 12 - icon - 6, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    PlenkPalette m_palette;
};

ThemedLabel *paragraph(const QString &text, QWidget *parent)
{
    auto *label = new ThemedLabel(text, Role::callout, PaletteRole::mutedInk, parent);
    label->setWrapping();
    return label;
}

} // namespace

// The board: squares in rows on a panel-to-casing ground. Its inner width is what the squares
// are sized from; the squares are placed by hand, which costs far less than 256 layout items.
class MinesweeperBoardArea final : public QWidget {
public:
    static constexpr int padding = 12;

    explicit MinesweeperBoardArea(MinesweeperModule &module, QWidget *parent)
        : QWidget(parent)
        , m_module(module)
    {
        setObjectName(QStringLiteral("minesweeper.board"));
        // The width may vary, but the height is fixed to what heightForWidth() answers, so the
        // layout neither stretches nor squeezes the rows.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            update();
        });
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Works from the width it is asked about, not the stored m_boardWidth, because a layout tries
    // out widths before it applies one. With a side of 16, a cell of 33 and a spacing of 2, a
    // width of 584 gives 528 + 30 + 24 = 582. Only the gaps between squares count, hence side - 1.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const MinesweeperDifficulty difficulty = m_module.m_cellsDifficulty;
        const int side = sideLength(difficulty);
        const int cell = minesweeperCellSide(width - 2 * padding, difficulty);
        return side * cell + (side - 1) * minesweeperSpacing(difficulty) + 2 * padding;
    }
    [[nodiscard]] QSize sizeHint() const override { return {584, heightForWidth(584)}; }
    // A minimum width of 0 lets the board shrink below the 584 of its size hint; the squares
    // shrink with it.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

    // Sets each button's geometry from its index, counted row by row, and centres the grid
    // horizontally. Continuing with side 16, cell 33 and spacing 2 in a width of 584, the extent
    // is 558 and left is 13, so index 35 (row 2, column 3) lands at x = 13 + 3 × 35 = 118 and y =
    // 12 + 2 × 35 = 82. The measured width must be up to date, since cellSide() reads it.
    void placeCells()
    {
        const MinesweeperDifficulty difficulty = m_module.m_cellsDifficulty;
        const int side = sideLength(difficulty);
        const int spacing = minesweeperSpacing(difficulty);
        const int cell = m_module.cellSide();
        const int extent = side * cell + (side - 1) * spacing;
        const int left = (width() - extent) / 2;
        for (MinesweeperCellButton *button : m_module.m_cells) {
            const int row = static_cast<int>(button->index()) / side;
            const int column = static_cast<int>(button->index()) % side;
            button->setGeometry(left + column * (cell + spacing), padding + row * (cell + spacing), cell, cell);
        }
        // The layout is asked again just when the height is out of step with the width; an
        // unconditional request would follow every resize with another layout pass.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Measured first, because placeCells() takes the cell side from the width stored here.
        m_module.measureBoard(event->size().width() - 2 * padding);
        placeCells();
        QWidget::resizeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        QLinearGradient ground(0, 0, 0, height());
        ground.setColorAt(0, m_palette.panel);
        ground.setColorAt(1, m_palette.casing);
        painter.fillPath(shape, ground);
        strokeRoundedRectInside(painter, rect(), 12, m_palette.line, 1);
    }

private:
    MinesweeperModule &m_module;
    PlenkPalette m_palette;
};

// The order matters. The board must exist before rebuildCells() gives it buttons, and the
// controls, status and rules must exist before refresh() writes to them. The session is connected
// last, so its signals find a complete page.
MinesweeperModule::MinesweeperModule(
    MinesweeperSession &session, SoundService &sound, std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_sound(sound)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("minesweeper.module"));
    m_page = box(QBoxLayout::TopToBottom, 12, this);
    m_page->addWidget(buildHeader());
    m_controls = buildControls();
    m_page->addWidget(m_controls);
    m_status = buildStatus();
    m_page->addWidget(m_status);
    m_board = new MinesweeperBoardArea(*this, this);
    m_page->addWidget(m_board);
    m_rules = buildRules();
    m_page->addWidget(m_rules);
    m_page->addStretch(1);

    rebuildCells();
    refresh();
    connect(&m_session, &MinesweeperSession::gameChanged, this, &MinesweeperModule::refresh);
    connect(&m_session, &MinesweeperSession::recoveryMessageChanged, this, &MinesweeperModule::refresh);
}

MinesweeperModule::~MinesweeperModule() = default;

QWidget *MinesweeperModule::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = box(QBoxLayout::LeftToRight, 0, header);
    auto *title = new ThemedLabel(QStringLiteral("A little minesweeper."), Role::title, PaletteRole::ink, header);
    title->setObjectName(QStringLiteral("minesweeper.title"));
    title->setWordWrap(true);
    ui::markHeading(title);
    row->addWidget(title, 1, Qt::AlignBottom);
    row->addSpacing(16);

    auto *back = new QToolButton(header);
    back->setObjectName(QStringLiteral("minesweeper.back"));
    back->setText(QStringLiteral("App shelf"));
    back->setAccessibleName(QStringLiteral("App shelf"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    ui::bindFont(back, Role::callout);
    ui::bindTextColor(back, PaletteRole::green);
    // The icon is a pixmap with its colour and size already drawn in, so it has to be made anew
    // when the environment changes.
    ui::Environment::follow(back, [back](ui::Environment &environment) {
        const int size = QFontMetrics(back->font()).height();
        back->setIconSize({size, size});
        back->setIcon(symbolPixmap(QStringLiteral("arrow.left"), environment.palette().green, size, 2));
    });
    connect(back, &QToolButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_back)
            m_back();
    });
    row->addWidget(back, 0, Qt::AlignBottom);
    return header;
}

QWidget *MinesweeperModule::buildControls()
{
    auto *group = new QWidget(this);
    auto *groupRow = box(QBoxLayout::LeftToRight, 8, group);
    auto *newGame = new RetroButton(QStringLiteral("New game"), true, group);
    newGame->setObjectName(QStringLiteral("minesweeper.newGame"));
    connect(newGame, &QAbstractButton::clicked, this, [this] { requestNewGame(std::nullopt); });
    groupRow->addWidget(newGame, 0, Qt::AlignVCenter);

    m_difficulty = new QComboBox(group);
    m_difficulty->setObjectName(QStringLiteral("minesweeper.difficulty"));
    m_difficulty->setAccessibleName(QStringLiteral("Patch size"));
    m_difficulty->setMaximumWidth(205);
    ui::bindFont(m_difficulty, Role::callout);
    ui::bindNativePalette(m_difficulty);
    // Filled before the signal is connected: the first item added to an empty box becomes current
    // and emits, and refreshStatus() would then reach for status widgets that are not built yet.
    // The order also counts, because refreshStatus() selects little as index 0 and roomy as index
    // 1.
    for (const MinesweeperDifficulty difficulty : {MinesweeperDifficulty::little, MinesweeperDifficulty::roomy})
        m_difficulty->addItem(difficultyItem(difficulty), rawValue(difficulty));
    // Followed through the index, so the keyboard and assistive tools choose alike; the picker
    // always shows the game's size, so a change waiting for confirmation snaps back at once.
    connect(m_difficulty, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The choice is read from the signal's index, which stays the same when refreshStatus()
        // puts the box back. If the game is little and index 1 is picked, the box returns to 0,
        // chosen is still roomy, and requestNewGame() gets roomy. Picking the current size asks
        // for nothing.
        const auto chosen = minesweeperDifficultyFromRaw(m_difficulty->itemData(index).toString());
        refreshStatus();
        if (chosen && *chosen != m_session.game().difficulty)
            requestNewGame(*chosen);
    });
    groupRow->addWidget(m_difficulty, 0, Qt::AlignVCenter);
    m_newGameGroup = group;

    m_modeSwitch = new SegmentGround(this);
    m_modeSwitch->setObjectName(QStringLiteral("minesweeper.mode"));
    m_modeSwitch->setAccessibleName(QStringLiteral("Primary click action"));
    auto *segments = box(QBoxLayout::LeftToRight, 2, m_modeSwitch);
    segments->setContentsMargins(2, 2, 2, 2);
    for (const MinesweeperInputMode mode : {MinesweeperInputMode::reveal, MinesweeperInputMode::flag}) {
        const bool reveal = mode == MinesweeperInputMode::reveal;
        auto *segment = new ModeSegment(reveal ? QStringLiteral("Reveal") : QStringLiteral("Flag"),
            reveal ? QStringLiteral("cursorarrow") : QStringLiteral("flag"), m_modeSwitch);
        segment->setObjectName(QStringLiteral("minesweeper.mode.") + rawValue(mode));
        segment->setAccessibleName(segment->text());
        // The returned function is kept so that refreshStatus() can bring the segment back in line
        // with m_mode. Switching a segment off is ignored, so a mode is left by choosing the other
        // one and there is always exactly one mode.
        m_modeRefreshes.push_back(ui::bindToggle(
            segment, [this, mode] { return m_mode == mode; },
            [this, mode](bool on) {
                if (on)
                    setMode(mode);
            }));
        m_modeButtons.push_back(segment);
        segments->addWidget(segment);
    }

    auto *controls = new AdaptiveRow(m_newGameGroup, m_modeSwitch, this);
    controls->setObjectName(QStringLiteral("minesweeper.controls"));
    return controls;
}

// Builds the labels empty and keeps pointers to those that change; refreshStatus() fills them in.
// The title, the counts and the progress also get accessible names here, while their current
// values go into the descriptions at each refresh.
QWidget *MinesweeperModule::buildStatus()
{
    auto *status = new QWidget(this);
    auto *row = box(QBoxLayout::LeftToRight, 12, status);
    m_face = new MinesweeperFaceView(MinesweeperPhase::ready, status);
    m_face->setFixedSize(42, 42);
    row->addWidget(m_face, 0, Qt::AlignVCenter);

    auto *text = box(QBoxLayout::TopToBottom, 4);
    m_statusTitle = new ThemedLabel(QString(), Role::cardTitle, PaletteRole::ink, status);
    m_statusTitle->setObjectName(QStringLiteral("minesweeper.status"));
    m_statusTitle->setAccessibleName(QStringLiteral("Minesweeper status"));
    text->addWidget(m_statusTitle);
    m_guidanceLine = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, status);
    m_guidanceLine->setObjectName(QStringLiteral("minesweeper.guidance"));
    m_guidanceLine->setWrapping();
    m_guidanceLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_guidanceLine->setMinimumHeight(30);
    text->addWidget(m_guidanceLine);
    row->addLayout(text, 1);

    auto *counts = box(QBoxLayout::TopToBottom, 4);
    auto *flagRow = box(QBoxLayout::LeftToRight, 4);
    flagRow->addStretch(1);
    flagRow->addWidget(new SymbolView(QStringLiteral("flag"), PaletteRole::ink, 16, status));
    m_remaining = new ThemedLabel(QString(), Role::button, PaletteRole::ink, status);
    m_remaining->setObjectName(QStringLiteral("minesweeper.remaining"));
    m_remaining->setAccessibleName(QStringLiteral("Flags remaining"));
    m_remaining->setMonospacedDigits(true);
    flagRow->addWidget(m_remaining);
    counts->addLayout(flagRow);
    m_mineTotal = new ThemedLabel(QString(), Role::caption, PaletteRole::mutedInk, status);
    m_mineTotal->setObjectName(QStringLiteral("minesweeper.mines"));
    m_mineTotal->setAlignment(Qt::AlignRight);
    m_mineTotal->setMonospacedDigits(true);
    counts->addWidget(m_mineTotal);
    m_progress = new ThemedLabel(QString(), Role::caption, PaletteRole::mutedInk, status);
    m_progress->setObjectName(QStringLiteral("minesweeper.progress"));
    m_progress->setAccessibleName(QStringLiteral("Safe squares revealed"));
    m_progress->setAlignment(Qt::AlignRight);
    m_progress->setMonospacedDigits(true);
    counts->addWidget(m_progress);
    row->addLayout(counts, 0);
    return status;
}

QWidget *MinesweeperModule::buildRules()
{
    auto *rules = new QWidget(this);
    auto *column = box(QBoxLayout::TopToBottom, 8, rules);
    auto *toggle = new QToolButton(rules);
    toggle->setObjectName(QStringLiteral("minesweeper.rules"));
    toggle->setText(QStringLiteral("A small reminder of the rules"));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setCheckable(true);
    ui::bindFont(toggle, Role::callout);
    ui::bindTextColor(toggle, PaletteRole::ink);
    // setShowsRules() casts this pointer back to QToolButton to set its arrow, so it must keep
    // pointing at one.
    m_rulesToggle = toggle;
    m_rulesRefresh = ui::bindToggle(
        toggle, [this] { return m_showsRules; }, [this](bool on) { setShowsRules(on); });
    column->addWidget(toggle, 0, Qt::AlignLeft);

    m_rulesContent = new QWidget(rules);
    m_rulesContent->setObjectName(QStringLiteral("minesweeper.rules.content"));
    auto *paragraphs = box(QBoxLayout::TopToBottom, 8, m_rulesContent);
    for (const QString &text :
        {QStringLiteral("Open every safe square to finish the patch. Each number counts the mines touching it, "
                        "including diagonally."),
            QStringLiteral(
                "Your first revealed square and all of its neighbours are always clear. A blank square opens "
                "the surrounding safe area for you."),
            QStringLiteral("Choose Flag to mark a covered square, then choose Reveal to keep exploring. Right-click a "
                           "covered square for its flag menu. Flags are your notes, not proof that a mine is there."),
            QStringLiteral("When the number of flags around an open number matches it, select that number to clear its "
                           "remaining neighbours. Incorrect flags can still uncover a mine."),
            QStringLiteral("Your patch saves as you explore. No clock, no score, and a fresh start whenever you want "
                           "one.")})
        paragraphs->addWidget(paragraph(text, m_rulesContent));
    // Hidden explicitly: a child that has not been hidden would appear together with its parent.
    m_rulesContent->setVisible(false);
    column->addWidget(m_rulesContent);
    return rules;
}

// Takes the size from the session's game, while the board lays out by m_cellsDifficulty. The two
// agree once rebuildCells() has copied the game's size.
int MinesweeperModule::cellSide() const
{
    return minesweeperCellSide(m_boardWidth, m_session.game().difficulty);
}

// A square's index is also its position in m_cells, because rebuildCells() appends the buttons in
// index order. An index outside the board gives nullptr, not an exception.
MinesweeperCellButton *MinesweeperModule::cellButton(qint64 index) const
{
    if (index < 0 || index >= qint64(m_cells.size()))
        return nullptr;
    return m_cells.at(static_cast<size_t>(index));
}

// Replaces all the buttons and records the size they were made for, which refresh() later compares
// with the game's. The old buttons are deleted at once and not by the event loop, so this must not
// run inside a signal sent by one of them. The board is their parent and owns the new ones.
void MinesweeperModule::rebuildCells()
{
    for (MinesweeperCellButton *button : m_cells)
        delete button;
    m_cells.clear();
    const MinesweeperGame &game = m_session.game();
    m_cellsDifficulty = game.difficulty;
    m_board->setAccessibleName(
        title(game.difficulty) + QStringLiteral(", %1 rows and %1 columns").arg(sideLength(game.difficulty)));
    for (qint64 index = 0; index < qint64(game.cells.size()); ++index) {
        auto *button = new MinesweeperCellButton(index, m_board);
        // The name is set once per rebuild; the state that changes during play goes into the
        // description, in refreshCells().
        button->setAccessibleName(cellName(game, index));
        connect(button, &QAbstractButton::clicked, this, [this, index] { primaryClick(index); });
        connect(button, &MinesweeperCellButton::moveRequested, this,
            [this, index](int rowStep, int columnStep) { moveFocus(index, rowStep, columnStep); });
        connect(button, &MinesweeperCellButton::menuRequested, this, [this, button, index](const QPoint &position) {
            QMenu *menu = makeCellMenu(index, button);
            // An open blank square, a finished game or a pending recovery message gives an empty
            // menu, which is deleted here because it would otherwise stay on as a child of the
            // button.
            if (menu->isEmpty()) {
                delete menu;
                return;
            }
            // popup() returns while the menu is still open, so the menu has to free itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(button->mapToGlobal(position));
        });
        // Each button is chained after the previous one, so Tab follows the rows in index order.
        if (!m_cells.empty())
            setTabOrder(m_cells.back(), button);
        m_cells.push_back(button);
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
    }
    // Needed here because a new game can arrive without a resize, and new buttons have no geometry
    // of their own. A different size can also change the board's height, hence the
    // updateGeometry() after it.
    m_board->placeCells();
    m_board->updateGeometry();
}

void MinesweeperModule::moveFocus(qint64 from, int rowStep, int columnStep)
{
    // To the next square in that direction that can take the focus; open blanks are skipped.
    const int side = sideLength(m_cellsDifficulty);
    // With a side of 16, index 18 is row 1, column 2. A step of one column tries 19, then 20 if 19
    // is disabled, and so on up to column 15; there the focus stays where it was and does not wrap
    // to the next row. At least one of the steps must be non-zero, or the loop would keep testing
    // the same square.
    int row = static_cast<int>(from) / side;
    int column = static_cast<int>(from) % side;
    for (;;) {
        row += rowStep;
        column += columnStep;
        if (row < 0 || row >= side || column < 0 || column >= side)
            return;
        MinesweeperCellButton *target = cellButton(qint64(row) * side + column);
        if (target && target->isEnabled()) {
            target->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Hands back a menu in every case, possibly an empty one, and the caller must check and dispose of
// it. A covered square offers its flag and an open number offers clearing its neighbours. The
// actions call flagAction() and chordAction() directly, so the menu works the same in both click
// modes.
QMenu *MinesweeperModule::makeCellMenu(qint64 index, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("minesweeper.cellMenu"));
    const MinesweeperGame &game = m_session.game();
    if (isFinished(game.phase) || m_session.recoveryMessage() || index < 0 || index >= qint64(game.cells.size()))
        return menu;
    const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
    if (!cell.isRevealed) {
        QAction *flag
            = menu->addAction(cell.isFlagged ? QStringLiteral("Remove flag") : QStringLiteral("Flag this square"));
        flag->setIcon(symbolPixmap(QStringLiteral("flag"), ui::Environment::of(this).palette().ink, 16, 2));
        connect(flag, &QAction::triggered, this, [this, index] { flagAction(index); });
    } else if (cell.adjacentMines >= 1) {
        QAction *chord = menu->addAction(QStringLiteral("Clear neighbouring squares"));
        connect(chord, &QAction::triggered, this, [this, index] { chordAction(index); });
    }
    return menu;
}

void MinesweeperModule::play(InteractionSound cue)
{
    m_sound.playInteractionSound(cue);
}

// An empty value brings back the default line for the phase and mode, which refreshStatus()
// chooses.
void MinesweeperModule::setGuidance(std::optional<QString> guidance)
{
    if (guidance == m_guidance)
        return;
    m_guidance = std::move(guidance);
    refreshStatus();
}

// The mode is looked at before the square, so in flag mode a click goes to flagAction() and opens
// nothing. In reveal mode an open square leads to chordAction() and a covered one to a reveal.
void MinesweeperModule::primaryClick(qint64 index)
{
    const MinesweeperGame &game = m_session.game();
    if (isFinished(game.phase) || index < 0 || index >= qint64(game.cells.size()))
        return;
    if (m_mode == MinesweeperInputMode::flag) {
        flagAction(index);
        return;
    }
    const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
    if (cell.isRevealed) {
        chordAction(index);
        return;
    }
    // A flagged square is held back from a plain click; the flag has to be removed first, and the
    // guidance line is set instead.
    if (cell.isFlagged) {
        setGuidance(minesweeper_texts::flaggedReveal);
        return;
    }
    if (m_session.reveal(index))
        finish(false);
}

// Lets the session decide first and looks for a reason to show only after a refusal.
void MinesweeperModule::flagAction(qint64 index)
{
    if (m_session.toggleFlag(index)) {
        finish(true);
        return;
    }
    const MinesweeperGame &game = m_session.game();
    if (isFinished(game.phase) || m_session.recoveryMessage() || index < 0 || index >= qint64(game.cells.size()))
        return;
    const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
    // The limit explains the refusal only when every flag is in use and this square is covered and
    // unflagged, since taking a flag off needs no spare one. With 10 mines and 10 flags placed, an
    // eleventh flag gets this message.
    if (game.flaggedCount() == mineCount(game.difficulty) && !cell.isFlagged && !cell.isRevealed)
        setGuidance(minesweeper_texts::flagLimit);
}

// Reached from a click and from the menu, so it checks the square again: a blank or covered square
// has no number to match and is left without a message.
void MinesweeperModule::chordAction(qint64 index)
{
    const MinesweeperGame &game = m_session.game();
    if (index < 0 || index >= qint64(game.cells.size()))
        return;
    const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
    if (!cell.isRevealed || cell.adjacentMines < 1)
        return;
    if (m_session.chord(index)) {
        finish(false);
        return;
    }
    if (isFinished(game.phase) || m_session.recoveryMessage())
        return;
    // After a refusal the neighbours decide the message. An open 2 with one flag and three
    // unflagged covered squares around it leaves unresolved true and asks about flags; if all its
    // neighbours are open or flagged, there is nothing left to clear.
    bool unresolved = false;
    for (const qint64 neighbour : game.neighbours(index)) {
        const MinesweeperCell &other = game.cells.at(static_cast<size_t>(neighbour));
        unresolved = unresolved || (!other.isRevealed && !other.isFlagged);
    }
    setGuidance(unresolved ? minesweeper_texts::chordNeedsFlags : minesweeper_texts::chordNothingLeft);
}

// Runs after a successful move, so the phase read here is the one that move led to. Winning or
// losing sets the sound whatever the move was; the argument matters only while the game goes on.
// The squares are not refreshed here: that is left to gameChanged.
void MinesweeperModule::finish(bool flagAction)
{
    setGuidance(std::nullopt);
    switch (m_session.game().phase) {
    case MinesweeperPhase::won:
        play(InteractionSound::success);
        break;
    case MinesweeperPhase::lost:
        play(InteractionSound::panelClose);
        break;
    case MinesweeperPhase::ready:
    case MinesweeperPhase::playing:
        play(flagAction ? InteractionSound::toggle : InteractionSound::buttonPress);
        break;
    }
}

// Starts at once when there is no progress to lose, and otherwise asks first. An empty difficulty
// comes from the New game button and is passed to the session as it is. While a recovery message
// or an earlier question is open the request is dropped, so there is one dialog at a time.
void MinesweeperModule::requestNewGame(std::optional<MinesweeperDifficulty> difficulty)
{
    if (m_session.recoveryMessage() || m_confirmation)
        return;
    m_pendingDifficulty = difficulty;
    if (!hasProgress(m_session.game())) {
        startNewGame(difficulty);
        return;
    }
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("minesweeper.newGameConfirmation"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Start a fresh patch?"));
    dialog->setText(QStringLiteral("Start a fresh patch?"));
    dialog->setInformativeText(newGameMessage(m_pendingDifficulty));
    dialog->setIcon(QMessageBox::Question);
    QPushButton *confirm = dialog->addButton(QStringLiteral("New game"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("minesweeper.confirmNewGame"));
    QPushButton *cancel = dialog->addButton(QStringLiteral("Keep exploring"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("minesweeper.cancelNewGame"));
    dialog->setEscapeButton(cancel);
    dialog->setDefaultButton(cancel); // Return keeps the patch in progress
    m_confirmation = dialog;
    // The answer is read before the dialog is let go, by comparing the clicked button, as both
    // buttons are custom ones. Any other way of closing counts as no and drops the pending size.
    // m_confirmation is cleared first, so a later request is not refused.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm] {
        const bool confirmed = dialog->clickedButton() == confirm;
        m_confirmation = nullptr;
        dialog->deleteLater();
        if (confirmed)
            startNewGame(m_pendingDifficulty);
        else
            m_pendingDifficulty = std::nullopt;
    });
    // open() returns at once, so the sound plays as the dialog appears and the answer arrives
    // through the finished signal above.
    dialog->open();
    play(InteractionSound::panelOpen);
}

// Mode and guidance are set directly, because setMode() would add a refresh and a toggle sound of
// its own. The refresh() here is needed even if the session's signal has already caused one, since
// the mode and guidance are reset after the session call.
void MinesweeperModule::startNewGame(std::optional<MinesweeperDifficulty> difficulty)
{
    m_session.newGame(difficulty);
    m_pendingDifficulty = std::nullopt;
    m_mode = MinesweeperInputMode::reveal;
    m_guidance = std::nullopt;
    refresh();
    play(InteractionSound::buttonPress);
}

// Called from the recovery panel. The page's own state is reset only once the session has
// succeeded, so a failure changes no mode or guidance.
void MinesweeperModule::startFresh()
{
    if (!m_session.startFresh())
        return; // the panel shows the session's new message
    m_pendingDifficulty = std::nullopt;
    m_mode = MinesweeperInputMode::reveal;
    m_guidance = std::nullopt;
    refresh();
    play(InteractionSound::buttonPress);
}

// The squares are refreshed too, because their hints depend on the mode, and open numbers can be
// clicked in reveal mode but not in flag mode.
void MinesweeperModule::setMode(MinesweeperInputMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_guidance = std::nullopt;
    refreshStatus();
    refreshCells();
    play(InteractionSound::toggle);
}

// The state is stored before m_rulesRefresh() runs, because the binding reads m_showsRules to set
// the toggle.
void MinesweeperModule::setShowsRules(bool shows)
{
    if (shows == m_showsRules)
        return;
    m_showsRules = shows;
    m_rulesContent->setVisible(shows);
    static_cast<QToolButton *>(m_rulesToggle)->setArrowType(shows ? Qt::DownArrow : Qt::RightArrow);
    m_rulesRefresh();
    play(shows ? InteractionSound::panelOpen : InteractionSound::panelClose);
}

// Only stores the width; placing the squares is up to the caller. Values that are not finite or
// not positive are ignored and the last good one stays: a board 20 wide would give 20 - 24 = -4.
void MinesweeperModule::measureBoard(double width)
{
    if (!std::isfinite(width) || width <= 0 || width == m_boardWidth)
        return;
    m_boardWidth = width;
}

// Rebuilding comes before refreshCells(), which looks up a game cell for each button and would run
// past the end if a smaller game still had the old buttons.
void MinesweeperModule::refresh()
{
    refreshRecovery();
    if (m_session.game().difficulty != m_cellsDifficulty || m_cells.size() != m_session.game().cells.size())
        rebuildCells();
    refreshStatus();
    refreshCells();
}

// A message hides the controls, status, board and rules, and its removal shows them again. The
// header is not in the list, so the way back to the shelf remains during recovery.
void MinesweeperModule::refreshRecovery()
{
    const std::optional<QString> &message = m_session.recoveryMessage();
    const bool recovering = message.has_value();
    for (QWidget *part : {m_controls, m_status, static_cast<QWidget *>(m_board), m_rules})
        part->setVisible(!recovering);
    // A new message (a failed start fresh) replaces the panel.
    GameSaveRecoveryPanel::follow(
        m_recovery, message, m_page, 1, QStringLiteral("minesweeper"), [this] { startFresh(); }, this);
}

void MinesweeperModule::refreshStatus()
{
    const MinesweeperGame &game = m_session.game();
    {
        // Without the blocker, setting the index would call the box's own handler, which calls
        // this method again and could ask for a new game.
        const QSignalBlocker blocker(m_difficulty);
        m_difficulty->setCurrentIndex(game.difficulty == MinesweeperDifficulty::little ? 0 : 1);
    }
    // Run before the loop below, which reads isChecked() to word each description.
    for (const auto &refreshMode : m_modeRefreshes)
        refreshMode();
    for (QAbstractButton *segment : m_modeButtons) {
        // The object name ends in rawValue(mode), so this suffix must stay in step with the raw
        // value of the reveal mode.
        const bool reveal = segment->objectName().endsWith(QStringLiteral(".reveal"));
        segment->setAccessibleDescription(
            (segment->isChecked() ? QStringLiteral("Selected. ") : QStringLiteral("Not selected. "))
            + (reveal ? QStringLiteral("A primary click opens a square.")
                      : QStringLiteral("A primary click adds or removes a flag.")));
    }
    m_face->setPhase(game.phase);
    m_statusTitle->setText(statusTitle(game.phase));
    m_statusTitle->setAccessibleDescription(statusValue(game.phase));
    m_statusTitle->setColorRole(game.phase == MinesweeperPhase::won ? PaletteRole::green : PaletteRole::ink);
    m_guidanceLine->setText(m_guidance.value_or(defaultGuidance(game.phase, m_mode)));
    const QString remaining = QString::number(flagsRemaining(game));
    m_remaining->setText(remaining);
    m_remaining->setAccessibleDescription(remaining);
    m_mineTotal->setText(QString::number(mineCount(game.difficulty)) + QStringLiteral(" mines"));
    const int revealed = game.revealedSafeCount();
    const int safe = safeCellCount(game.difficulty);
    m_progress->setText(QStringLiteral("%1 / %2 clear").arg(revealed).arg(safe));
    m_progress->setAccessibleDescription(QStringLiteral("%1 of %2").arg(revealed).arg(safe));
}

// Brings every button in line with its cell. The buttons' indices must be valid in the current
// game, which refresh() sees to by rebuilding first.
void MinesweeperModule::refreshCells()
{
    const MinesweeperGame &game = m_session.game();
    const bool finished = isFinished(game.phase);
    for (MinesweeperCellButton *button : m_cells) {
        const qint64 index = button->index();
        const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
        button->setTile(cell, game.phase, game.explodedCellID == cell.id);
        // In a finished game nothing can be clicked. Before that, covered squares are enabled in
        // both modes, an open 3 only in reveal mode, and an open blank in neither, which is why
        // moveFocus() steps over it.
        const bool enabled
            = !finished && (!cell.isRevealed || (m_mode == MinesweeperInputMode::reveal && cell.adjacentMines >= 1));
        button->setEnabled(enabled);
        const QString description = cellValue(game, index) + QStringLiteral(". ") + cellHint(game, m_mode, index);
        // Compared first, so a refresh after one move touches only the descriptions that really
        // changed.
        if (button->accessibleDescription() != description)
            button->setAccessibleDescription(description);
    }
}

} // namespace plenk
