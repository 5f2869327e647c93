/*
 * Builds the solitaire screen and keeps its widgets in step with the session and the screen model.
 * Clicks, drops, keys and menus are passed to the model; signals from the session and model then
 * lead back to the refresh methods. placeBoard decides where each widget goes, refreshBoard what
 * it shows, and refreshFrame updates the controls around the table. Card widgets are made once per
 * card and cached, then moved between the columns and a hidden spare parent. After a change of
 * game the order is placing, refreshing, tab order and then keyboard focus.
 */
#include "games/solitaire/views/SolitaireModule.h"

#include "games/solitaire/views/SolitaireCardButton.h"
#include "games/solitaire/views/SolitaireCardView.h"
#include "games/solitaire/views/SolitaireScreenModel.h"

#include "games/solitaire/SolitaireSession.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/SymbolImages.h"
#include "ui/views/AdaptiveRow.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/GameSaveRecoveryPanel.h"
#include "ui/views/KitLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;
using Dest = SolitaireDestination;

// These distances are used both by heightForWidth, which reserves the board's height, and by
// placeBoard, which fills it. Both must add them up in the same way or the table would be cut off
// or leave a gap.
constexpr int boardPadding = 12;
constexpr int captionHeight = 16;
constexpr int captionGap = 8;
constexpr int rowGap = 20;

// Sets an assistive description only when it changes, so a refresh announces nothing new.
void describe(QWidget *widget, const QString &name, const QString &description)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

// The empty waste: its mark, named for assistive tools but not a button.
class EmptyPile final : public QWidget {
public:
    EmptyPile(const QString &label, QWidget *parent)
        : QWidget(parent)
        , m_label(label)
    {
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_ink = environment.palette().ink;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Calls the static painter that SolitairePilePlaceholder uses for itself, so the empty
        // waste looks like the other marks although it is a different widget.
        SolitairePilePlaceholder::paintPlaceholder(painter, QRectF(rect()), std::nullopt, m_label, m_ink);
    }

private:
    QString m_label;
    QColor m_ink;
};

// The destination rings, drawn over the piles and columns they surround.
class RingOverlay final : public QWidget {
public:
    // The rectangle is in board coordinates, which also serve the overlay because placeBoard gives
    // it the board's whole area.
    struct Ring {
        QRectF rect;
        double width;
    };

    explicit RingOverlay(QWidget *parent)
        : QWidget(parent)
    {
        ui::markDecorative(this);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_green = environment.palette().green;
            update();
        });
    }

    void setRings(std::vector<Ring> rings)
    {
        // The sizes are compared first because std::equal takes its length from the first range
        // and would run past a shorter m_rings. Equal rings return early, so frequent refreshes
        // cause no repaint.
        const bool same = rings.size() == m_rings.size()
            && std::equal(rings.begin(), rings.end(), m_rings.begin(),
                [](const Ring &a, const Ring &b) { return a.rect == b.rect && a.width == b.width; });
        if (same)
            return;
        m_rings = std::move(rings);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const Ring &ring : m_rings) {
            // Flat caps: square ones would lengthen each dash by the line width and close the gaps.
            QPen pen(m_green, ring.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            // Dash lengths are counted in pen widths, so dividing by the width keeps dashes at 4
            // and gaps at 3 units for any ring. A width of 2 gives {2, 1.5}. The width must not be
            // zero.
            pen.setDashPattern({4 / ring.width, 3 / ring.width});
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The stroke is centred on its path, so half its width is taken off each side to keep
            // it within the ring's rectangle.
            const double inset = ring.width / 2;
            painter.drawRoundedRect(ring.rect.adjusted(inset, inset, -inset, -inset), 6 - inset, 6 - inset);
        }
    }

private:
    std::vector<Ring> m_rings;
    QColor m_green;
};

QWidget *caption(const QString &text, QWidget *parent)
{
    auto *label = new ThemedLabel(text, Role::caption, PaletteRole::mutedInk, parent);
    label->setAlignment(Qt::AlignCenter);
    // The piles carry their own accessible names, so the visible captions are left out for
    // assistive tools.
    ui::markDecorative(label);
    return label;
}

} // namespace

// The table: the top row of piles over the seven columns on a faint green ground. Its inner
// width sizes the cards; the piles are placed by hand from the model's geometry.
class SolitaireBoardArea final : public QWidget {
public:
    explicit SolitaireBoardArea(SolitaireModule &module, QWidget *parent)
        : QWidget(parent)
        , m_module(module)
    {
        setObjectName(u"solitaire.board"_s);
        setAccessibleName(u"Solitaire table"_s);
        // With a fixed vertical policy and height for width, the layout gives the board the height
        // that heightForWidth computes instead of stretching it.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_palette = environment.palette();
            update();
        });
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // Takes off the padding on both sides and stops at 1, so the geometry gets a positive
        // width even while the board is narrower than 24.
        const SolitaireGeometry geometry = SolitaireGeometry::forBoardWidth(std::max(1, width - 2 * boardPadding));
        const int card = int(std::lround(geometry.cardHeight));
        // Starts at one card's height, because an empty column still needs room for its
        // placeholder.
        double tallest = geometry.cardHeight;
        for (const auto &column : m_module.m_session.game().tableau)
            tallest = std::max(tallest, geometry.columnHeight(column));
        // Adds up from top to bottom: the fixed parts come to 68, so a card height of 100 with a
        // tallest column of 180 needs 348. The tallest column is rounded up so that its last card
        // is not cut.
        return boardPadding + captionHeight + captionGap + card + rowGap + int(std::ceil(tallest)) + boardPadding;
    }
    [[nodiscard]] QSize sizeHint() const override { return {584, heightForWidth(584)}; }
    // The minimum width is zero so the window may shrink, while the minimum height follows the
    // current width and the longest column.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The model must learn the new width first, because placeBoard takes the card size from
        // the model's geometry.
        m_module.m_model->setBoardWidth(event->size().width() - 2 * boardPadding);
        m_module.placeBoard();
        QWidget::resizeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        QColor ground = m_palette.green;
        ground.setAlphaF(0.07f);
        painter.fillPath(shape, ground);
        QColor line = m_palette.line;
        // Scales the alpha of the palette colour instead of setting it, so a line that is already
        // translucent stays lighter in proportion.
        line.setAlphaF(0.75f * line.alphaF());
        strokeRoundedRectInside(painter, rect(), 12, line, 1);
    }

private:
    SolitaireModule &m_module;
    PlenkPalette m_palette;
};

// A column is both a parent for its card widgets and a drop target. `drop` receives the dropped
// data and reports whether the move was taken. Columns count from 0 in the code and the object
// name, but from 1 in the accessible name.
SolitaireColumnView::SolitaireColumnView(qint64 column, std::function<bool(const QMimeData &)> drop, QWidget *parent)
    : QWidget(parent)
    , m_column(column)
    , m_drop(std::move(drop))
{
    setObjectName(u"solitaire.tableau."_s + QString::number(column));
    setAccessibleName(u"Column "_s + QString::number(column + 1));
    setAcceptDrops(true);
}

void SolitaireColumnView::dragEnterEvent(QDragEnterEvent *event)
{
    acceptSolitaireDrag(event);
}

void SolitaireColumnView::dragMoveEvent(QDragMoveEvent *event)
{
    // A dragged card travels as text, which the drop handler passes to the model, so data without
    // text is refused while still moving.
    event->setAccepted(event->mimeData()->hasText());
}

void SolitaireColumnView::dropEvent(QDropEvent *event)
{
    handleSolitaireDrop(event, m_drop);
}

// The order matters here: the board must exist before buildBoard can put piles on it, and all
// parts must exist before the first refresh touches them. Placing comes before refreshing so that
// face-up cards already have their buttons in the columns, and the tab order is set last.
SolitaireModule::SolitaireModule(
    SolitaireSession &session, SoundService &sound, std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(new SolitaireScreenModel(session, sound, this))
{
    setObjectName(u"solitaire.module"_s);
    m_page = ui::stack(12, this);
    m_page->addWidget(buildHeader(std::move(back)));
    m_toolbar = buildToolbar();
    m_page->addWidget(m_toolbar);
    m_status = buildStatus();
    m_page->addWidget(m_status);
    m_board = new SolitaireBoardArea(*this, this);
    m_page->addWidget(m_board);
    m_rules = buildRules();
    m_page->addWidget(m_rules);
    m_page->addStretch(1);
    buildBoard();

    connect(&m_session, &SolitaireSession::gameChanged, this, &SolitaireModule::onGameChanged);
    // The undo history affects the controls around the table and not the cards, so the lighter
    // refreshFrame is enough.
    connect(&m_session, &SolitaireSession::undoHistoryChanged, this, &SolitaireModule::refreshFrame);
    connect(&m_session, &SolitaireSession::recoveryMessageChanged, this, &SolitaireModule::refresh);
    connect(m_model, &SolitaireScreenModel::changed, this, &SolitaireModule::refresh);
    placeBoard();
    refresh();
    chainTabOrder();
}

SolitaireModule::~SolitaireModule() = default;

QWidget *SolitaireModule::buildHeader(std::function<void()> back)
{
    auto *header = new QWidget(this);
    auto *row = ui::row(0, header);
    auto *title = new ThemedLabel(u"A little solitaire."_s, Role::title, PaletteRole::ink, header);
    title->setObjectName(u"solitaire.title"_s);
    title->setWordWrap(true);
    ui::markHeading(title);
    row->addWidget(title, 1, Qt::AlignBottom);
    row->addSpacing(16);

    auto *button = new QToolButton(header);
    button->setObjectName(u"solitaire.back"_s);
    button->setText(u"App shelf"_s);
    button->setAccessibleName(u"App shelf"_s);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    ui::bindFont(button, Role::callout);
    ui::bindTextColor(button, PaletteRole::green);
    // The icon is rebuilt on an environment change because its colour comes from the palette and
    // its size from the button's font height.
    ui::Environment::follow(button, [button](ui::Environment &environment) {
        const int size = QFontMetrics(button->font()).height();
        button->setIconSize({size, size});
        button->setIcon(symbolPixmap(u"arrow.left"_s, environment.palette().green, size, 2));
    });
    // The callback is moved into the connection, which owns it from then on. An empty one is
    // allowed, and the button then does nothing.
    connect(button, &QToolButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    row->addWidget(button, 0, Qt::AlignBottom);
    return header;
}

QWidget *SolitaireModule::buildToolbar()
{
    auto *buttons = new QWidget(this);
    auto *buttonRow = ui::row(8, buttons);
    // Kept in a local variable, unlike the other three, because refreshFrame never changes whether
    // it is enabled.
    auto *newGame = new RetroButton(u"New game"_s, true, buttons);
    newGame->setObjectName(u"solitaire.newGame"_s);
    connect(newGame, &QAbstractButton::clicked, m_model, &SolitaireScreenModel::requestNewGame);
    m_undo = new RetroButton(u"Undo"_s, false, buttons);
    m_undo->setObjectName(u"solitaire.undo"_s);
    m_undo->setSymbol(u"arrow.uturn.backward"_s);
    connect(m_undo, &QAbstractButton::clicked, m_model, &SolitaireScreenModel::undoMove);
    m_hint = new RetroButton(u"Hint"_s, false, buttons);
    m_hint->setObjectName(u"solitaire.hint"_s);
    m_hint->setSymbol(u"lightbulb"_s);
    connect(m_hint, &QAbstractButton::clicked, m_model, &SolitaireScreenModel::showHint);
    m_restart = new RetroButton(u"Restart"_s, false, buttons);
    m_restart->setObjectName(u"solitaire.restart"_s);
    connect(m_restart, &QAbstractButton::clicked, m_model, &SolitaireScreenModel::requestRestart);
    for (QWidget *button : std::initializer_list<QWidget *> {newGame, m_undo, m_hint, m_restart})
        buttonRow->addWidget(button, 0, Qt::AlignVCenter);

    auto *progress = new QWidget(this);
    auto *progressColumn = ui::stack(4, progress);
    m_progress = new ThemedLabel(QString(), Role::caption, PaletteRole::ink, progress);
    m_progress->setObjectName(u"solitaire.progress"_s);
    // Digits of equal width keep the right-aligned text from shifting as the numbers change.
    m_progress->setMonospacedDigits(true);
    m_progress->setAlignment(Qt::AlignRight);
    progressColumn->addWidget(m_progress);
    m_moves = new ThemedLabel(QString(), Role::caption, PaletteRole::mutedInk, progress);
    m_moves->setObjectName(u"solitaire.moves"_s);
    m_moves->setMonospacedDigits(true);
    m_moves->setAlignment(Qt::AlignRight);
    progressColumn->addWidget(m_moves);

    auto *toolbar = new AdaptiveRow(buttons, progress, this);
    toolbar->setObjectName(u"solitaire.toolbar"_s);
    return toolbar;
}

QWidget *SolitaireModule::buildStatus()
{
    auto *status = new QWidget(this);
    auto *row = ui::row(8, status);
    m_statusText = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, status);
    m_statusText->setObjectName(u"solitaire.status"_s);
    m_statusText->setAccessibleName(u"Solitaire status"_s);
    m_statusText->setWrapping();
    m_statusText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusText->setMinimumHeight(32);
    row->addWidget(m_statusText, 1, Qt::AlignTop);

    m_clearSelection = new QToolButton(status);
    m_clearSelection->setObjectName(u"solitaire.clearSelection"_s);
    m_clearSelection->setText(u"Clear selection"_s);
    m_clearSelection->setAccessibleName(u"Clear selection"_s);
    m_clearSelection->setAutoRaise(true);
    m_clearSelection->setCursor(Qt::PointingHandCursor);
    ui::bindFont(m_clearSelection, Role::callout);
    ui::bindTextColor(m_clearSelection, PaletteRole::green);
    // Hidden (so out of the assistive tree) but still holding its place while nothing is selected.
    QSizePolicy policy = m_clearSelection->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_clearSelection->setSizePolicy(policy);
    // The button itself changes nothing on screen: it asks the model, and refreshFrame hides it
    // again once no card is selected.
    connect(m_clearSelection, &QToolButton::clicked, m_model, &SolitaireScreenModel::clearSelection);
    row->addWidget(m_clearSelection, 0, Qt::AlignTop);
    return status;
}

QWidget *SolitaireModule::buildRules()
{
    auto *rules = new QWidget(this);
    auto *column = ui::stack(8, rules);
    m_rulesToggle = new QToolButton(rules);
    m_rulesToggle->setObjectName(u"solitaire.rules"_s);
    m_rulesToggle->setText(u"A small reminder of the rules"_s);
    m_rulesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rulesToggle->setAutoRaise(true);
    m_rulesToggle->setCheckable(true);
    m_rulesToggle->setArrowType(Qt::RightArrow);
    ui::bindFont(m_rulesToggle, Role::callout);
    ui::bindTextColor(m_rulesToggle, PaletteRole::ink);
    // Ties the toggle to the model's flag in both directions. The returned function is kept
    // because refreshFrame calls it to bring the toggle in line with the model, so buildRules must
    // run before the first refresh.
    m_rulesRefresh = ui::bindToggle(
        m_rulesToggle, [this] { return m_model->showsRules(); }, [this](bool on) { m_model->setShowsRules(on); });
    column->addWidget(m_rulesToggle, 0, Qt::AlignLeft);

    m_rulesContent = new QWidget(rules);
    m_rulesContent->setObjectName(u"solitaire.rules.content"_s);
    auto *paragraphs = ui::stack(8, m_rulesContent);
    for (const QString &text : {u"Bring every card home to the four suit piles, from ace to king."_s,
             u"On the table, build down in alternating red and dark suits. Move a face-up card with the sequence "
             u"below it. Only a king can fill an empty column."_s,
             u"Draw one card at a time from the stock. When it is empty, turn the waste over and go through it "
             u"again. There is no limit on passes."_s,
             u"Click a card, then a highlighted pile, or drag it there. You can move a card back from a suit pile, "
             u"undo a move, or right-click a card to send it home when it fits."_s,
             u"Your game saves as you play. No timer, no hurry. Some deals will not have a winning path; a fresh "
             u"shuffle is always here."_s}) {
        auto *paragraph = new ThemedLabel(text, Role::callout, PaletteRole::mutedInk, m_rulesContent);
        paragraph->setWrapping();
        paragraphs->addWidget(paragraph);
    }
    // Starts closed; from then on refreshFrame sets the visibility and the arrow from the model's
    // flag.
    m_rulesContent->setVisible(false);
    column->addWidget(m_rulesContent);
    return rules;
}

void SolitaireModule::buildBoard()
{
    // A hidden parent for card buttons and frames that are not on the table. Its children are
    // hidden with it, so a widget can be put away and used again without being destroyed.
    m_spare = new QWidget(m_board);
    m_spare->setObjectName(u"solitaire.spare"_s);
    ui::markDecorative(m_spare);
    m_spare->hide();

    // The order must match the captionSlots in placeBoard and, for the suits, the order of
    // m_foundations.
    const std::array<QString, 6> captions {u"Stock"_s, u"Waste"_s, u"♥"_s, u"♦"_s, u"♣"_s, u"♠"_s};
    for (size_t index = 0; index < captions.size(); ++index)
        m_captions.at(index) = caption(captions.at(index), m_board);

    m_stock = new SolitaireCardButton(m_board);
    m_stock->setObjectName(u"solitaire.stock"_s);
    connect(m_stock, &QAbstractButton::clicked, m_model, &SolitaireScreenModel::drawFromStock);

    m_waste = new SolitaireCardButton(m_board);
    m_waste->setObjectName(u"solitaire.waste"_s);
    // Reads the top of the waste at the moment of the click, since this one button stands for
    // whichever card is on top. With an empty waste the click does nothing.
    connect(m_waste, &QAbstractButton::clicked, this, [this] {
        if (!m_session.game().waste.empty())
            m_model->selectCard(m_session.game().waste.back());
    });
    m_wasteEmpty = new EmptyPile(u"One at a time"_s, m_board);
    m_wasteEmpty->setObjectName(u"solitaire.waste.empty"_s);
    m_wasteEmpty->setAccessibleName(u"Waste, empty"_s);

    for (size_t index = 0; index < allCardSuits.size(); ++index) {
        // The button is stored at its position in allCardSuits, while foundationButton looks it up
        // by the suit's numeric value. The two agree only as long as that list follows the enum's
        // order.
        const CardSuit suit = allCardSuits.at(index);
        auto *button = new SolitaireCardButton(m_board);
        button->setObjectName(u"solitaire.foundation."_s + rawValue(suit));
        connect(button, &QAbstractButton::clicked, this,
            [this, suit] { m_model->foundationTapped(suit, m_model->foundationTop(suit)); });
        button->setDropHandler([this, suit](const QMimeData &dropped) {
            return m_model->dropText(dropped.text(), Dest::foundation(suit));
        });
        m_foundations.at(index) = button;
    }

    for (qint64 column = 0; column < klondikeColumnCount; ++column) {
        auto *view = new SolitaireColumnView(
            column,
            [this, column](
                const QMimeData &dropped) { return m_model->dropText(dropped.text(), Dest::tableau(column)); },
            m_board);
        m_columns.at(size_t(column)) = view;
        // Lives inside its column from the start and is shown or hidden by placeBoard, so it is
        // never parked among the spare widgets.
        auto *empty = new SolitaireCardButton(view);
        empty->setObjectName(u"solitaire.tableau."_s + QString::number(column) + u".empty"_s);
        empty->setPlaceholder(std::nullopt, u"King"_s);
        connect(empty, &QAbstractButton::clicked, this, [this, column] { m_model->emptyColumnTapped(column); });
        m_emptyColumns.at(size_t(column)) = empty;
    }

    // These buttons last as long as the board, so keys and menus are connected here once. Card
    // buttons in the columns get the same two connections in tableauButton.
    std::vector<SolitaireCardButton *> piles {m_stock, m_waste};
    piles.insert(piles.end(), m_foundations.begin(), m_foundations.end());
    piles.insert(piles.end(), m_emptyColumns.begin(), m_emptyColumns.end());
    for (SolitaireCardButton *pile : piles) {
        connect(pile, &SolitaireCardButton::moveRequested, this,
            [this, pile](int columnStep, int rowStep) { moveFocus(pile, columnStep, rowStep); });
        connect(pile, &SolitaireCardButton::menuRequested, this,
            [this, pile](const QPoint &position) { showMenu(pile, position); });
    }

    // Made last so that it starts above the other children of the board; placeBoard raises it
    // again after each layout.
    m_rings = new RingOverlay(m_board);
}

// Returns the one button that stands for this card, making it on first use. The button begins
// under m_spare, and placeBoard moves it to the right column. Callers pass face-up cards, so the
// button can be set face up for good.
SolitaireCardButton *SolitaireModule::tableauButton(const PlayingCard &card)
{
    const QString id = card.id();
    // QHash and QMap return a default value for a missing key, here a null pointer, which leads on
    // to making the button.
    if (SolitaireCardButton *existing = m_cardButtons.value(id))
        return existing;
    auto *button = new SolitaireCardButton(m_spare);
    button->setObjectName(u"solitaire.card."_s + id);
    button->setCard(card, true);
    button->setDragCardID(id);
    connect(button, &QAbstractButton::clicked, this, [this, card] {
        // The button outlives many moves, so its column is looked up at each click instead of
        // being captured. A card that is no longer in a column is ignored.
        const std::optional<CardLocation> location = m_session.game().locate(card.id());
        if (location && location->kind == CardLocation::Kind::tableau)
            m_model->tableauCardTapped(location->column, card);
    });
    connect(button, &SolitaireCardButton::moveRequested, this,
        [this, button](int columnStep, int rowStep) { moveFocus(button, columnStep, rowStep); });
    connect(button, &SolitaireCardButton::menuRequested, this,
        [this, button](const QPoint &position) { showMenu(button, position); });
    m_cardButtons.insert(id, button);
    return button;
}

QWidget *SolitaireModule::faceDownFrame(const PlayingCard &card)
{
    // Frames have a cache of their own, apart from the buttons. When a card is turned over,
    // placeBoard uses its button from then on and parks the frame; undoing the move can bring the
    // same frame back.
    const QString id = card.id();
    if (QWidget *existing = m_faceDownFrames.value(id))
        return existing;
    // Only the frame's strip of the card shows: the card view is a whole card inside it.
    auto *frame = new QWidget(m_spare);
    frame->setObjectName(u"solitaire.faceDown."_s + id);
    // The frame owns this view as its child. placeBoard finds it again through findChild, so no
    // separate pointer is kept.
    new SolitaireCardView(card, false, false, frame);
    ui::markDecorative(frame);
    m_faceDownFrames.insert(id, frame);
    return frame;
}

SolitaireCardButton *SolitaireModule::foundationButton(CardSuit suit) const
{
    // Uses the suit's numeric value as the index, so m_foundations has to be filled in the enum's
    // order.
    return m_foundations.at(size_t(suit));
}

SolitaireCardButton *SolitaireModule::cardButton(const QString &cardID) const
{
    SolitaireCardButton *button = m_cardButtons.value(cardID);
    // A cached button may be parked, so its parent decides: null comes back for a card without a
    // button and for one that is not in a column.
    return button && button->parentWidget() != m_spare ? button : nullptr;
}

SolitaireCardButton *SolitaireModule::emptyColumnButton(qint64 column) const
{
    return m_emptyColumns.at(size_t(column));
}

SolitaireColumnView *SolitaireModule::columnView(qint64 column) const
{
    return m_columns.at(size_t(column));
}

QWidget *SolitaireModule::board() const
{
    return m_board;
}

// Sets the position and size of each pile and card from the current game and the model's geometry.
// It may be run repeatedly: widgets already in place keep their parent, new ones are fetched from
// the caches, and those no longer needed are parked at the end. What the cards show is left to
// refreshBoard, apart from the card heights and faces set while they are placed.
void SolitaireModule::placeBoard()
{
    const KlondikeGame &game = m_session.game();
    const SolitaireGeometry geometry = m_model->geometry();
    // Sizes are rounded to whole pixels once and then reused, so piles, captions and columns line
    // up exactly.
    const int cardWidth = int(std::lround(geometry.cardWidth));
    const int cardHeight = int(std::lround(geometry.cardHeight));
    const int inner = m_board->width() - 2 * boardPadding;
    const int rowWidth = 7 * cardWidth + 6 * int(SolitaireGeometry::columnSpacing);
    // Shares the space left over between both sides: an inner width of 560 and a row of 550 start
    // at 12 + 5 = 17. If rounding makes the row wider than the space, it starts at the padding
    // instead of further left.
    const int left = boardPadding + std::max(0, (inner - rowWidth) / 2);
    const auto slotX = [&](int slot) { return left + slot * (cardWidth + int(SolitaireGeometry::columnSpacing)); };
    const int pileY = boardPadding + captionHeight + captionGap;
    // Slot 2 is left out, which makes the gap between the waste and the four suit piles. moveFocus
    // relies on the same numbering.
    const std::array<int, 6> captionSlots {0, 1, 3, 4, 5, 6};
    for (size_t index = 0; index < captionSlots.size(); ++index)
        m_captions.at(index)->setGeometry(slotX(captionSlots.at(index)), boardPadding, cardWidth, captionHeight);
    const auto placePile = [&](QWidget *pile, int slot) {
        pile->setGeometry(slotX(slot), pileY, cardWidth, cardHeight);
        // The empty waste is not a card button, so the cast gives null and it just gets its
        // geometry.
        if (auto *button = qobject_cast<SolitaireCardButton *>(pile))
            button->setCardHeight(cardHeight);
    };
    placePile(m_stock, 0);
    placePile(m_waste, 1);
    // Shares slot 1 with the waste button; refreshBoard shows one of the two at a time.
    placePile(m_wasteEmpty, 1);
    for (size_t index = 0; index < m_foundations.size(); ++index) {
        placePile(m_foundations.at(index), int(index) + 3);
    }

    const int tableY = pileY + cardHeight + rowGap;
    QSet<QWidget *> used;
    for (qint64 column = 0; column < klondikeColumnCount; ++column) {
        const std::vector<TableauCard> &cards = game.tableau.at(size_t(column));
        SolitaireColumnView *view = m_columns.at(size_t(column));
        // A column is at least one card high, so its placeholder fits and an empty column remains
        // a target for drops.
        const int height = int(std::ceil(std::max(geometry.columnHeight(cards), geometry.cardHeight)));
        view->setGeometry(slotX(int(column)), tableY, cardWidth, height);
        SolitaireCardButton *empty = m_emptyColumns.at(size_t(column));
        empty->setVisible(cards.empty());
        empty->setGeometry(0, 0, cardWidth, cardHeight);
        empty->setCardHeight(cardHeight);
        double y = 0;
        for (size_t index = 0; index < cards.size(); ++index) {
            const TableauCard &card = cards.at(index);
            const double slot = geometry.slotHeight(cards, index);
            // Both edges are rounded from the running fractional position, so neighbouring strips
            // meet without gaps or overlaps and errors do not add up. Slots of 18.4 give edges at
            // 0, 18, 37 and 55, so the strips are 18, 19 and 18 high.
            const int top = int(std::lround(y));
            const int bottom = int(std::lround(y + slot));
            QWidget *widget = nullptr;
            if (card.isFaceUp) {
                SolitaireCardButton *button = tableauButton(card.card);
                button->setCardHeight(cardHeight);
                widget = button;
            } else {
                widget = faceDownFrame(card.card);
                // The view keeps the size of a whole card while the frame below is cut to the
                // slot, so just the visible strip of the back is painted.
                widget->findChild<SolitaireCardView *>()->setGeometry(0, 0, cardWidth, cardHeight);
            }
            // Changing the parent hides a widget and takes its focus, so it is done only when the
            // card has come from elsewhere. The show call below is needed after such a move.
            if (widget->parentWidget() != view)
                widget->setParent(view);
            widget->setGeometry(0, top, cardWidth, bottom - top);
            // Raising the cards in order puts each one above the card before it, and all of them
            // above the column's placeholder.
            widget->raise();
            widget->show();
            used.insert(widget);
            y += slot;
        }
    }
    // Runs after all columns are laid out, when `used` is complete. Parking earlier could put away
    // a card that a later column is about to take.
    const auto park = [&](QWidget *widget) {
        if (!used.contains(widget) && widget->parentWidget() != m_spare)
            widget->setParent(m_spare);
    };
    for (SolitaireCardButton *button : std::as_const(m_cardButtons))
        park(button);
    for (QWidget *frame : std::as_const(m_faceDownFrames))
        park(frame);

    m_rings->setGeometry(m_board->rect());
    m_rings->raise();
    // Rings are computed from the geometry of the piles and columns, so they must follow the
    // placing above.
    refreshRings();
    // A longer or shorter column changes the height the board needs. Asking the layout again leads
    // to a resize, and resizeEvent calls placeBoard once more; the comparison ends that cycle when
    // the height fits.
    if (m_board->height() != m_board->heightForWidth(m_board->width()))
        m_board->updateGeometry();
}

void SolitaireModule::onGameChanged()
{
    // A move re-homes the cards' widgets, which takes the keyboard focus off a moved card; the
    // focus returns to the same pile or card, or to what is left of its column.
    QWidget *focused = QApplication::focusWidget();
    // Focus and column are noted before placeBoard, because re-parenting a card's widget clears
    // the focus and changes the parents searched below.
    const bool boardHadFocus = focused && m_board->isAncestorOf(focused);
    qint64 fromColumn = -1;
    // Climbs from the focused widget to the column that holds it. The number stays -1 when the
    // focus was in the top row.
    for (QWidget *parent = focused; boardHadFocus && parent; parent = parent->parentWidget()) {
        if (auto *column = qobject_cast<SolitaireColumnView *>(parent)) {
            fromColumn = column->column();
            break;
        }
    }
    placeBoard();
    refresh();
    // A move can give a column new buttons or a different order, so the chain is rebuilt before
    // the focus is put back.
    chainTabOrder();
    if (!boardHadFocus)
        return;
    // Card widgets are parked, not deleted, so the old pointer can still be asked whether it is on
    // the table and able to take the focus.
    if (focused->isVisible() && focused->isEnabled() && focused->parentWidget() != m_spare) {
        focused->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The stock is the fallback when the focus was on a top pile that can no longer hold it. For a
    // column it is the last card left there, or the empty mark when none is left.
    QWidget *fallback = m_stock;
    if (fromColumn >= 0) {
        const auto &cards = m_session.game().tableau.at(size_t(fromColumn));
        fallback = cards.empty() ? static_cast<QWidget *>(m_emptyColumns.at(size_t(fromColumn)))
                                 : cardButton(cards.back().card.id());
    }
    // cardButton returns null when the last card has no button in a column, and the focus is then
    // left alone.
    if (fallback)
        fallback->setFocus(Qt::OtherFocusReason);
}

// Brings the whole screen in line with the model without moving cards; that is placeBoard's task.
// It runs on each change of the model, so the steps below must stand being repeated.
void SolitaireModule::refresh()
{
    refreshRecovery();
    refreshFrame();
    refreshBoard();
    openConfirmations();
}

void SolitaireModule::refreshRecovery()
{
    const std::optional<QString> &message = m_session.recoveryMessage();
    const bool recovering = message.has_value();
    // A recovery message replaces the game: toolbar, status, table and rules are hidden together
    // and return when the message is gone. The header stays, so the way back to the shelf remains
    // open.
    for (QWidget *part : {m_toolbar, m_status, static_cast<QWidget *>(m_board), m_rules})
        part->setVisible(!recovering);
    // The panel's action goes to the model, and recoveryMessageChanged then brings the screen back
    // here.
    GameSaveRecoveryPanel::follow(
        m_recovery, message, m_page, 1, u"solitaire"_s, [this] { m_model->startFreshFromRecovery(); }, this);
}

// Updates the parts around the table: buttons, progress, status line and rules. It touches no
// card, so it also serves as the handler for changes in the undo history.
void SolitaireModule::refreshFrame()
{
    const bool won = m_model->isWon();
    m_undo->setEnabled(m_model->canUndo());
    m_hint->setEnabled(m_model->canHint());
    m_restart->setEnabled(m_model->canRestart());
    m_progress->setText(m_model->progressText());
    m_progress->setAccessibleName(m_model->progressLabel());
    m_progress->setColorRole(won ? PaletteRole::green : PaletteRole::ink);
    m_moves->setText(m_model->movesText());
    m_statusText->setText(m_model->statusText());
    // Set only when the text differs, so that a repeated refresh does not make assistive tools
    // read the status again.
    if (m_statusText->accessibleDescription() != m_model->statusValue())
        m_statusText->setAccessibleDescription(m_model->statusValue());
    m_statusText->setColorRole(won ? PaletteRole::green : PaletteRole::mutedInk);
    const bool selected = m_model->selectedCardID().has_value();
    m_clearSelection->setEnabled(selected);
    // While hidden, the button still holds its place through its size policy, so the status text
    // does not change width as cards are selected.
    m_clearSelection->setVisible(selected);
    m_rulesRefresh();
    m_rulesContent->setVisible(m_model->showsRules());
    m_rulesToggle->setArrowType(m_model->showsRules() ? Qt::DownArrow : Qt::RightArrow);
}

// Sets the content of each pile and card: face, selection, text for assistive tools and what may
// be dragged. Positions are not changed here. The shared buttons for stock, waste and suit piles
// are given a new card each time, while a column card's button always stands for the same one.
void SolitaireModule::refreshBoard()
{
    const KlondikeGame &game = m_session.game();
    const std::optional<QString> &selected = m_model->selectedCardID();

    if (!game.stock.empty())
        m_stock->setCard(std::nullopt, false);
    else
        m_stock->setPlaceholder(std::nullopt, m_model->stockFaceLabel());
    m_stock->setEnabled(m_model->canDraw());
    describe(
        m_stock, m_model->stockLabel(), SolitaireScreenModel::describe(m_model->stockValue(), m_model->stockHint()));

    m_waste->setVisible(!game.waste.empty());
    m_wasteEmpty->setVisible(game.waste.empty());
    if (!game.waste.empty()) {
        const PlayingCard &top = game.waste.back();
        m_waste->setCard(top, true);
        // `selected` is optional, and an empty optional never equals an id, so no card is marked
        // while nothing is selected.
        m_waste->setSelected(selected == top.id());
        m_waste->setDragCardID(top.id());
        describe(m_waste, m_model->wasteLabel(),
            SolitaireScreenModel::describe(m_model->cardValue(top), SolitaireScreenModel::wasteHint()));
    } else {
        // Clears the id of the card that was last on top, so the hidden button does not keep
        // offering it for a drag.
        m_waste->setDragCardID(std::nullopt);
    }

    for (size_t index = 0; index < m_foundations.size(); ++index) {
        const CardSuit suit = allCardSuits.at(index);
        SolitaireCardButton *button = m_foundations.at(index);
        const std::optional<PlayingCard> top = m_model->foundationTop(suit);
        if (top)
            button->setCard(top, true);
        else
            button->setPlaceholder(suit, u"Ace"_s);
        // `top` is tested first because an empty pile has no id to compare.
        button->setSelected(top && selected == top->id());
        button->setDragCardID(top ? std::optional<QString>(top->id()) : std::nullopt);
        describe(button, m_model->foundationLabel(suit), m_model->foundationHint(suit));
    }

    for (qint64 column = 0; column < klondikeColumnCount; ++column) {
        describe(m_emptyColumns.at(size_t(column)), SolitaireScreenModel::emptyColumnLabel(column),
            m_model->emptyColumnHint(column));
        for (const TableauCard &card : game.tableau.at(size_t(column))) {
            // Face-down cards are plain frames without a button, so there is nothing to select or
            // describe.
            if (!card.isFaceUp)
                continue;
            SolitaireCardButton *button = tableauButton(card.card);
            button->setSelected(selected == card.card.id());
            describe(button, SolitaireScreenModel::tableauCardLabel(column, card.card),
                SolitaireScreenModel::describe(
                    m_model->cardValue(card.card), m_model->tableauCardHint(column, card.card)));
        }
    }

    refreshRings();
}

// Collects a ring for each pile or column that the model marks as a destination. Both refreshBoard
// and placeBoard call it, since either a new selection or a new layout can change the result.
void SolitaireModule::refreshRings()
{
    std::vector<RingOverlay::Ring> rings;
    for (size_t index = 0; index < m_foundations.size(); ++index) {
        const Dest destination = Dest::foundation(allCardSuits.at(index));
        if (m_model->ringIsShown(destination))
            rings.push_back(
                {QRectF(m_foundations.at(index)->geometry()).adjusted(-2, -2, 2, 2), m_model->ringWidth(destination)});
    }
    for (qint64 column = 0; column < klondikeColumnCount; ++column) {
        const Dest destination = Dest::tableau(column);
        if (m_model->ringIsShown(destination))
            rings.push_back({QRectF(m_columns.at(size_t(column))->geometry()).adjusted(-2, -2, 2, 2),
                m_model->ringWidth(destination)});
    }
    // buildBoard stores a RingOverlay in this pointer, which is what makes the static cast valid.
    static_cast<RingOverlay *>(m_rings)->setRings(std::move(rings));
}

// Sets the order for the Tab key: clear selection, stock, waste, suit piles, then each column from
// left to right and top to bottom, and last the rules. Face-down cards are skipped, and an empty
// column is represented by its placeholder.
void SolitaireModule::chainTabOrder()
{
    std::vector<QWidget *> order {m_clearSelection, m_stock, m_waste};
    order.insert(order.end(), m_foundations.begin(), m_foundations.end());
    for (qint64 column = 0; column < klondikeColumnCount; ++column) {
        const auto &cards = m_session.game().tableau.at(size_t(column));
        if (cards.empty())
            order.push_back(m_emptyColumns.at(size_t(column)));
        for (const TableauCard &card : cards) {
            if (card.isFaceUp)
                order.push_back(tableauButton(card.card));
        }
    }
    order.push_back(m_rulesToggle);
    // Links neighbours in pairs, starting at 1 because each step looks back at the widget before
    // it.
    for (size_t index = 1; index < order.size(); ++index)
        setTabOrder(order.at(index - 1), order.at(index));
}

// Moves the focus from a pile or card by arrow steps. The top row and the columns share the slots
// 0 to 6, so a step down or up changes between a pile and the column beneath it. `from` is looked
// up first in the top row and then in the columns; a step with no target leaves the focus where it
// is.
void SolitaireModule::moveFocus(QWidget *from, int columnStep, int rowStep)
{
    const KlondikeGame &game = m_session.game();
    const auto topPile = [this](int slot) -> QWidget * {
        QWidget *pile = nullptr;
        if (slot == 0)
            pile = m_stock;
        else if (slot == 1)
            pile = m_waste;
        else if (slot >= 3 && slot <= 6)
            pile = m_foundations.at(size_t(slot - 3));
        // Slot 2 and piles that are hidden or disabled give null, which callers treat as a place
        // to skip.
        return pile && pile->isVisible() && pile->isEnabled() ? pile : nullptr;
    };
    // Lists where the focus can stop in a column, from top to bottom. Callers take front() and
    // back() without a check, so each column must yield at least one stop: a filled one needs a
    // face-up card, and an empty one gives its placeholder.
    const auto columnStops = [&](int column) {
        std::vector<QWidget *> stops;
        const auto &cards = game.tableau.at(size_t(column));
        if (cards.empty())
            stops.push_back(m_emptyColumns.at(size_t(column)));
        for (const TableauCard &card : cards) {
            if (card.isFaceUp)
                stops.push_back(tableauButton(card.card));
        }
        return stops;
    };
    const auto focus = [](QWidget *target) {
        if (target)
            target->setFocus(Qt::TabFocusReason);
    };

    int slot = -1;
    for (int candidate = 0; candidate < 7 && slot < 0; ++candidate) {
        if (topPile(candidate) == from)
            slot = candidate;
    }
    if (slot >= 0) {
        if (columnStep != 0) {
            // Continues past slots that cannot take the focus: from the waste at 1, a step to the
            // right skips the gap at 2 and lands on the first suit pile at 3. The focus stays put
            // at either end of the row instead of wrapping around.
            for (int next = slot + columnStep; next >= 0 && next < 7; next += columnStep) {
                if (QWidget *pile = topPile(next)) {
                    focus(pile);
                    return;
                }
            }
            return;
        }
        if (rowStep > 0)
            focus(columnStops(slot).front());
        return;
    }

    // Cards and empty marks in the columns are direct children of their column view. A parked
    // button has another parent, so the method ends here.
    auto *column = qobject_cast<SolitaireColumnView *>(from->parentWidget());
    if (!column)
        return;
    const int index = int(column->column());
    if (columnStep != 0) {
        const int next = index + columnStep;
        if (next >= 0 && next < klondikeColumnCount)
            focus(columnStops(next).back());
        return;
    }
    const std::vector<QWidget *> stops = columnStops(index);
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end())
        return;
    // The new place among the stops: from the first card, a step up gives -1 and leads to the pile
    // above the column. Column 2 has no pile above it, so the focus stays there. A step below the
    // last card does nothing.
    const auto position = std::distance(stops.begin(), at) + rowStep;
    if (position < 0)
        focus(topPile(index));
    else if (position < qsizetype(stops.size()))
        focus(stops.at(size_t(position)));
}

// Builds the context menu for a button and returns it in every case. It is empty when nothing can
// be done with the card, which the caller has to check. The menu belongs to `parent` unless it is
// deleted earlier.
QMenu *SolitaireModule::makeCardMenu(SolitaireCardButton *button, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"solitaire.cardMenu"_s);
    const std::optional<PlayingCard> card = button->card();
    // Covers a pending recovery, placeholders, the stock, which has no card attached, and cards
    // that are face down.
    if (m_session.recoveryMessage() || !button->showsCard() || !card || !button->isFaceUp())
        return menu;
    const auto foundation = std::find(m_foundations.begin(), m_foundations.end(), button);
    if (foundation != m_foundations.end()) {
        QAction *select = menu->addAction(u"Select "_s + card->name());
        // The card is captured by value, so the action still refers to the card the menu was
        // opened on, even if the button shows another by then.
        connect(select, &QAction::triggered, this, [this, card] { m_model->selectCard(*card); });
        return menu;
    }
    // Sending home is offered for the top of the waste and for cards that have a button for the
    // columns; other buttons get the empty menu.
    if (button != m_waste && !m_cardButtons.contains(card->id()))
        return menu;
    QAction *send = menu->addAction(u"Send to "_s + rawValue(card->suit));
    // A card that does not fit yet keeps its entry, greyed out, so the menu looks the same from
    // card to card.
    send->setEnabled(m_model->canSendHome(*card));
    connect(send, &QAction::triggered, this, [this, card] { m_model->sendHome(*card); });
    return menu;
}

void SolitaireModule::showMenu(SolitaireCardButton *button, const QPoint &position)
{
    QMenu *menu = makeCardMenu(button, button);
    // An empty menu is never shown and so would never close, which means it has to be deleted
    // here.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // popup returns at once while the menu is still open, so the menu deletes itself on closing.
    // Without this, each use would leave one more child on the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(position));
}

// Opens the dialogs the model asks for. It is called at the end of each refresh, so it has to
// notice a dialog that is already open. The answer goes back to the model, which holds the flag
// that asked for the dialog.
void SolitaireModule::openConfirmations()
{
    const auto open
        = [this](QPointer<QMessageBox> &slot, const QString &prefix, const QString &title, const QString &message,
              const QString &confirmText, std::function<void()> confirmed, std::function<void()> cancelled) {
              auto *dialog = new QMessageBox(this);
              dialog->setObjectName(prefix + u"Confirmation"_s);
              dialog->setWindowModality(Qt::WindowModal);
              dialog->setWindowTitle(title);
              dialog->setText(title);
              dialog->setInformativeText(message);
              dialog->setIcon(QMessageBox::Question);
              QPushButton *confirm = dialog->addButton(confirmText, QMessageBox::DestructiveRole);
              QPushButton *cancel = dialog->addButton(u"Keep playing"_s, QMessageBox::RejectRole);
              // Derives the button names from the prefix: "solitaire.newGame" gives "newGame",
              // then "NewGame", and so "solitaire.confirmNewGame". The prefix needs at least one
              // character after its first dot, because name.at(0) is read.
              const QString name = prefix.mid(prefix.indexOf(u'.') + 1);
              const QString capitalised = name.at(0).toUpper() + name.mid(1);
              confirm->setObjectName(u"solitaire.confirm"_s + capitalised);
              cancel->setObjectName(u"solitaire.cancel"_s + capitalised);
              // Escape counts as the cancel button, so leaving the dialog that way keeps the game.
              dialog->setEscapeButton(cancel);
              dialog->setDefaultButton(cancel); // Return keeps the game in progress
              slot = dialog;
              connect(dialog, &QMessageBox::finished, this, [&slot, dialog, confirm, confirmed, cancelled] {
                  // Any ending other than a click on the confirm button is treated as a
                  // cancellation, so the model always gets an answer.
                  const bool yes = dialog->clickedButton() == confirm;
                  // Cleared before the callbacks run, because they change the model and can lead
                  // back to this method, which must not mistake the finished dialog for an open
                  // one.
                  slot = nullptr;
                  // The dialog is still sending its signal, so its deletion waits for the event
                  // loop.
                  dialog->deleteLater();
                  if (yes)
                      confirmed();
                  else
                      cancelled();
              });
              // Returns at once and leaves the event loop running, so the result arrives through
              // the finished signal above.
              dialog->open();
          };
    // The flag stays set while the dialog is open and refreshes may go on meanwhile; testing the
    // pointer keeps a second dialog from opening over the first.
    if (m_model->showsNewGameConfirmation() && !m_newGameDialog) {
        open(
            m_newGameDialog, u"solitaire.newGame"_s, u"Deal a fresh game?"_s,
            u"This will replace your current game. Your next game will save as you play."_s, u"New game"_s,
            [this] { m_model->startNewGame(); }, [this] { m_model->cancelNewGame(); });
    }
    if (m_model->showsRestartConfirmation() && !m_restartDialog) {
        open(
            m_restartDialog, u"solitaire.restart"_s, u"Start this deal again?"_s,
            u"The same cards will return to their starting places."_s, u"Restart this deal"_s,
            [this] { m_model->restartDeal(); }, [this] { m_model->cancelRestart(); });
    }
}

} // namespace plenk
