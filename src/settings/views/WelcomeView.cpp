/*
 * Runs the two-step welcome sheet around one working copy of the choices, m_draft. A control
 * copies the draft, changes one field and hands the copy to setDraft, which ends a running
 * preview, fades the palette if the Space changed and calls refresh to write the draft back into
 * the widgets. Both pages are built once in the constructor, and setStep only shows and hides
 * their parts. Whether a preview plays is not stored here: it is asked of SoundService, whose
 * signals lead to refreshPreview. enter and reject share m_didFinish, so at most one of the two
 * callbacks runs, and only once.
 */
#include "settings/views/WelcomeView.h"

#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"
#include "space/views/SpaceAccessibility.h"
#include "space/views/SpaceSceneArtwork.h"
#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/Binding.h"
#include "ui/views/KitLayout.h"
#include "ui/views/PageHeading.h"
#include "ui/views/PaletteFade.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"
#include "ui/views/ThemedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>

#include <cmath>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// Seconds handed to applyAmbient when stopPreview brings the ambience back.
constexpr double stopFadeSeconds = 1.6;
// Artwork heights in pixels for step 1 and step 2. The sheet has a fixed size, so the shorter
// picture frees 52 pixels for the sound controls.
constexpr int artworkHeightSpaces = 164;
constexpr int artworkHeightAtmosphere = 112;

// The artwork card speaks as one picture: its title, the Space as value, the line as hint.
class ArtworkCard final : public QWidget {
public:
    using QWidget::QWidget;
    // A starting value only: buildArtworkCard overwrites it at once. Later refresh compares it
    // with the draft to tell whether assistive technology must hear of a change.
    SpacePreset space = SpacePreset::morningCafe;
};

class ArtworkCardAccessible final : public QAccessibleWidget {
public:
    explicit ArtworkCardAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Graphic)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // The cast holds because artworkCardFactory creates this interface for an ArtworkCard and
        // nothing else. The Space is read on each query, so the answer follows the draft without
        // any copy kept here.
        const SpacePreset space = static_cast<ArtworkCard *>(widget())->space;
        switch (t) {
        case QAccessible::Name:
            return title(space) + QStringLiteral(" artwork preview");
        case QAccessible::Value:
            return title(space);
        case QAccessible::Description:
            return subtitle(space);
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // These three overrides must agree: no count, no child, no index. Otherwise a screen reader
    // could walk into the labels inside the card and read the title and line a second time.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// Qt offers objects of many classes to an installed factory, and null tells it to look elsewhere.
// ArtworkCard has no Q_OBJECT, so its class name reads as QWidget and the name argument can't pick
// it out; the dynamic_cast does that.
QAccessibleInterface *artworkCardFactory(const QString &, QObject *object)
{
    if (auto *card = dynamic_cast<ArtworkCard *>(object))
        return new ArtworkCardAccessible(card);
    return nullptr;
}

// Makes the box and its look but connects nothing. buildAtmosphere ties it to a draft field with
// ui::bindToggle.
QCheckBox *makeToggle(const QString &text, const QString &identifier, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(identifier);
    ui::bindFont(box, Role::body);
    ui::bindNativePalette(box); // the tick takes the accent
    return box;
}

struct StepHeading {
    QString eyebrow;
    QString title;
    QString subtitle;
};

// Steps are numbered 1 and 2. Anything but 1 gets the second heading here, while setStep shows the
// atmosphere page for exactly 2, so a third step would need changes in both places.
StepHeading headingFor(int step)
{
    if (step == 1)
        return {QStringLiteral("01 / MAKE YOURSELF AT HOME"), QStringLiteral("welcome to plenk."),
            QStringLiteral("Choose a Space and make yourself at home.")};
    return {QStringLiteral("02 / A LITTLE ATMOSPHERE"), QStringLiteral("Find your kind of quiet."),
        QStringLiteral("A soft soundtrack, a few little clicks, or room for silence.")};
}

} // namespace

// MARK: - Space button

WelcomeSpaceButton::WelcomeSpaceButton(SpacePreset space, QWidget *parent)
    : QAbstractButton(parent)
    , m_space(space)
{
    setObjectName(QStringLiteral("welcome.space.") + rawValue(space));
    setText(title(space));
    setAccessibleName(title(space));
    setAccessibleDescription(subtitle(space));
    setAccessibleValue(this, QStringLiteral("Not selected"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = ui::row(8, this);
    row->setContentsMargins(12, 12, 12, 12);
    auto *symbol = new SymbolView(symbolName(space), PaletteRole::ink, 16, this);
    symbol->setFixedWidth(20);
    row->addWidget(symbol);
    row->addWidget(new ThemedLabel(title(space), Role::navigation, PaletteRole::ink, this));
    row->addSpacing(4);
    row->addStretch(1);
    m_check = new SymbolView(QStringLiteral("circle"), PaletteRole::mutedInk, 16, this);
    row->addWidget(m_check);
    // Comes after the last child is added, since findChildren sees only those that exist by now.
    // The button itself already carries the name, description and value for assistive technology.
    for (QWidget *child : findChildren<QWidget *>())
        ui::markDecorative(child);
}

// Shows a state decided elsewhere. A click does not select the button; it goes through the sheet's
// setDraft, and refresh then calls this on every button, which also clears the one chosen before.
void WelcomeSpaceButton::setSelected(bool selected)
{
    m_selected = selected;
    m_check->setSymbol(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_check->setRole(selected ? PaletteRole::green : PaletteRole::mutedInk);
    setAccessibleValue(this, selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    update();
}

// The vertical size policy is Fixed, so this height is the one the button gets. The constructor
// installs the layout, so it is there to ask.
QSize WelcomeSpaceButton::sizeHint() const
{
    return layout()->sizeHint();
}

void WelcomeSpaceButton::paintEvent(QPaintEvent *)
{
    const ui::Environment &environment = ui::Environment::of(this);
    const PlenkPalette &palette = environment.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.9);
    const bool hovered = underMouse();
    const qreal border = m_selected ? 2.0 : 1.0;
    // The outline lies inside the shape's edge.
    const QRectF shape = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor outline = palette.line;
    // Selection comes before increased contrast, so a selected button keeps its green outline in
    // that mode and only the unselected ones turn to ink.
    if (m_selected)
        outline = palette.green;
    else if (environment.increaseContrast())
        outline = palette.ink;
    painter.setPen(QPen(outline, border));
    painter.setBrush(m_selected || hovered ? palette.paper : palette.panel);
    painter.drawRoundedRect(shape, 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(palette.green, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(3, 3, -3, -3), 4, 4);
    }
}

// paintEvent picks the fill with underMouse, so crossing the edge in either direction needs a
// repaint.
void WelcomeSpaceButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void WelcomeSpaceButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// MARK: - Sheet

WelcomeView::WelcomeView(const WelcomeDraft &draft, SoundService &sound, bool canDismiss,
    std::function<void(const WelcomeDraft &)> onComplete, std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent)
    , m_sound(sound)
    , m_canDismiss(canDismiss)
    , m_onComplete(std::move(onComplete))
    , m_onCancel(std::move(onCancel))
    , m_draft(draft)
{
    // Accessibility factories belong to the whole process, so the static initialiser installs this
    // one for the first sheet and later sheets skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(artworkCardFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(QStringLiteral("welcome"));
    setWindowTitle(QStringLiteral("Welcome"));
    // Set before setModal, which keeps a modality already chosen. On its own, setModal would
    // normally block the whole application rather than the parent window.
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setFixedSize(sheetSize);
    // The whole sheet, every control in it, takes the draft's Space; the window keeps the store's.
    m_environment = ui::Environment::of(parent ? static_cast<QObject *>(parent) : this)
                        .derivePinned(this, PlenkPalette::forSpace(m_draft.space));
    m_environment->attachTo(this);
    m_fade = new PaletteFade(*m_environment, this);
    ui::bindNativePalette(this);
    ui::bindTextColor(this, PaletteRole::ink);
    ui::bindFont(this, Role::body);
    // paintEvent takes its gradient from the environment's palette, so the sheet must repaint on
    // each palette change. qOverload picks the update that takes no arguments.
    connect(m_environment, &ui::Environment::paletteChanged, this, qOverload<>(&QWidget::update));

    auto *column = ui::stack(24, this);
    column->setContentsMargins(28, 28, 28, 28);
    const StepHeading heading = headingFor(1);
    m_heading = new PageHeading(heading.eyebrow, heading.title, heading.subtitle, this);
    m_heading->setObjectName(QStringLiteral("welcome.heading"));
    column->addWidget(m_heading);

    // The scroll area takes the height left between heading and buttons, so those two stay in
    // place whichever page is shown.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("welcome.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    auto *stack = ui::stack(16, content);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->addWidget(buildArtworkCard(content));
    m_spaces = buildSpaces(content);
    stack->addWidget(m_spaces);
    m_atmosphere = buildAtmosphere(content);
    stack->addWidget(m_atmosphere);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on; the sheet's gradient shows through
    column->addWidget(m_scroll, 1);

    auto *buttons = ui::row(12);
    m_back = new RetroButton(QStringLiteral("Back"), false, this);
    m_back->setObjectName(QStringLiteral("welcome.back"));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        stopPreview();
        setStep(1);
    });
    buttons->addWidget(m_back);
    // m_cancel stays null when the sheet can't be dismissed, so check it before any new use.
    if (m_canDismiss) {
        m_cancel = new RetroButton(QStringLiteral("Cancel"), false, this);
        m_cancel->setObjectName(QStringLiteral("welcome.cancel"));
        connect(m_cancel, &QAbstractButton::clicked, this, &WelcomeView::reject);
        buttons->addWidget(m_cancel);
    }
    buttons->addSpacing(8);
    buttons->addStretch(1);
    m_continue = new RetroButton(QStringLiteral("Continue"), true, this);
    m_continue->setObjectName(QStringLiteral("welcome.continue"));
    connect(m_continue, &QAbstractButton::clicked, this, [this] {
        stopPreview();
        setStep(2);
    });
    buttons->addWidget(m_continue);
    m_enter = new RetroButton(QStringLiteral("Enter Plenk"), true, this);
    m_enter->setObjectName(QStringLiteral("welcome.enter"));
    connect(m_enter, &QAbstractButton::clicked, this, &WelcomeView::enter);
    buttons->addWidget(m_enter);
    column->addLayout(buttons);

    // A preview can also end or fail without a press here. These two signals bring the button and
    // status line up to date in that case.
    connect(&m_sound, &SoundService::welcomePreviewTrackChanged, this, &WelcomeView::refreshPreview);
    connect(&m_sound, &SoundService::welcomePreviewIssueChanged, this, &WelcomeView::refreshPreview);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stopPreview();
    });

    // Both calls reach widgets from every part built above, so they come last. m_step is already
    // 1, so this setStep only fills in the heading, visibility, default button and focus.
    setStep(1);
    refresh();
}

WelcomeView::~WelcomeView() = default;

QWidget *WelcomeView::buildArtworkCard(QWidget *parent)
{
    auto *card = new ArtworkCard(parent);
    card->space = m_draft.space;
    m_card = card;
    card->setObjectName(QStringLiteral("welcome.artwork"));
    card->setAttribute(Qt::WA_StyledBackground, false);
    auto *column = ui::stack(0, card);
    column->setContentsMargins(1, 1, 1, 1); // inside the border
    m_artwork = new SpaceSceneArtwork(m_draft.space, card);
    m_artwork->setFixedHeight(artworkHeightSpaces);
    column->addWidget(m_artwork);
    auto *text = ui::stack(4);
    text->setContentsMargins(12, 12, 12, 12);
    m_cardTitle = new ThemedLabel(QString(), Role::cardTitle, PaletteRole::ink, card);
    m_cardDescription = ui::wrappedLabel(QString(), Role::callout, PaletteRole::mutedInk, card);
    text->addWidget(m_cardTitle);
    text->addWidget(m_cardDescription);
    column->addLayout(text);
    for (QWidget *child : card->findChildren<QWidget *>())
        ui::markDecorative(child);

    // Paper, rounded 12, with a hairline inside its edge; the artwork is clipped to the same shape.
    class CardPainter final : public QObject {
    public:
        using QObject::QObject;
        // Returning false lets the card's own paint and resize handling run as well. The
        // background is drawn before the children paint, so the artwork and labels lie on top of
        // it.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *widget = static_cast<QWidget *>(watched);
            if (event->type() == QEvent::Paint) {
                const PlenkPalette &palette = ui::Environment::of(widget).palette();
                QPainter painter(widget);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette.paper);
                painter.drawRoundedRect(QRectF(widget->rect()), 12, 12);
            } else if (event->type() == QEvent::Resize) {
                QPainterPath path;
                path.addRoundedRect(QRectF(widget->rect()), 12, 12);
                // A mask clips the child widgets too, which a rounded background alone would not
                // do. It depends on the size, so each resize builds it again.
                widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
            }
            return false;
        }
    };
    card->installEventFilter(new CardPainter(card));
    // The hairline has a widget of its own because children paint over their parent: drawn by the
    // card, it would lie under whatever reaches the edge. On each resize of the card this widget
    // covers it again and goes back to the top.
    class BorderPainter final : public QWidget {
    public:
        explicit BorderPainter(QWidget *card)
            : QWidget(card)
        {
            // Marks itself, as it is created after the loop that marks the card's other children.
            ui::markDecorative(this);
            card->installEventFilter(this);
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize) {
                setGeometry(parentWidget()->rect());
                raise();
            }
            return false;
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ui::Environment::of(this).palette().line, 1));
            painter.setBrush(Qt::NoBrush);
            // Insetting by half the 1 pixel pen keeps the whole line inside the card, where the
            // mask does not cut it.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        }
    };
    new BorderPainter(card);
    return card;
}

QWidget *WelcomeView::buildSpaces(QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(8);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setColumnMinimumWidth(0, 10);
    layout->setColumnMinimumWidth(1, 10);
    int index = 0;
    for (SpacePreset space : allSpacePresets) {
        auto *button = new WelcomeSpaceButton(space, grid);
        connect(button, &QAbstractButton::clicked, this, [this, space] {
            // The change is made on a copy because setDraft compares its argument with m_draft.
            // Editing m_draft in place would look like no change, and neither the preview nor the
            // screen would follow.
            WelcomeDraft next = m_draft;
            next.space = space;
            setDraft(next);
        });
        // Fills the two columns row by row: index 3 gives row 1, column 1.
        layout->addWidget(button, index / 2, index % 2);
        m_spaceButtons.append(button);
        ++index;
    }
    return grid;
}

QWidget *WelcomeView::buildAtmosphere(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = ui::stack(16, page);

    auto *controls = ui::row(24);
    auto *volumeColumn = ui::stack(8);
    auto *volumeRow = ui::row(8);
    volumeRow->addWidget(new ThemedLabel(QStringLiteral("Sound volume"), Role::cardTitle, PaletteRole::ink, page));
    volumeRow->addStretch(1);
    m_percent = new ThemedLabel(QString(), Role::button, PaletteRole::mutedInk, page);
    m_percent->setObjectName(QStringLiteral("welcome.volume.value"));
    // Digits of equal width keep the text from shifting while the slider moves, for example from
    // 11 to 18.
    m_percent->setMonospacedDigits(true);
    ui::markDecorative(m_percent); // the slider speaks the level
    volumeRow->addWidget(m_percent);
    volumeColumn->addLayout(volumeRow);
    auto *sliderRow = ui::row(8);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker"), PaletteRole::mutedInk, 16, page));
    m_volume = new QSlider(Qt::Horizontal, page);
    m_volume->setObjectName(QStringLiteral("welcome.volume"));
    m_volume->setAccessibleName(QStringLiteral("Sound volume"));
    m_volume->setRange(0, 100);
    m_volume->setPageStep(10);
    ui::bindNativePalette(m_volume);
    sliderRow->addWidget(m_volume, 1);
    sliderRow->addWidget(new SymbolView(QStringLiteral("speaker.wave.2"), PaletteRole::mutedInk, 16, page));
    volumeColumn->addLayout(sliderRow);
    controls->addLayout(volumeColumn, 1);

    auto *toggles = ui::stack(8);
    m_mute = makeToggle(QStringLiteral("Mute all sounds"), QStringLiteral("welcome.mute"), page);
    m_ambience = makeToggle(QStringLiteral("Play Space ambience"), QStringLiteral("welcome.ambientEnabled"), page);
    toggles->addWidget(m_mute);
    toggles->addWidget(m_ambience);
    controls->addLayout(toggles);
    column->addLayout(controls);

    // The slider works in whole percent and the draft in fractions: position 35 is stored as 0.35.
    // lround is needed on the way back because a product such as 0.29 * 100 can fall just short of
    // 29, and plain truncation would show 28. The returned function is kept so that refresh can
    // bring the slider into line with the draft.
    m_refreshes.push_back(ui::bindSlider(
        m_volume, [this] { return int(std::lround(m_draft.volume * 100)); },
        [this](int value) {
            WelcomeDraft next = m_draft;
            next.volume = value / 100.0;
            setDraft(next);
        }));
    m_refreshes.push_back(ui::bindToggle(
        m_mute, [this] { return m_draft.isMuted; },
        [this](bool on) {
            WelcomeDraft next = m_draft;
            next.isMuted = on;
            setDraft(next);
        }));
    m_refreshes.push_back(ui::bindToggle(
        m_ambience, [this] { return m_draft.isAmbientEnabled; },
        [this](bool on) {
            WelcomeDraft next = m_draft;
            next.isAmbientEnabled = on;
            setDraft(next);
        }));

    auto *previewRow = ui::row(12);
    m_preview = new RetroButton(QStringLiteral("Preview 6 seconds"), false, page);
    m_preview->setObjectName(QStringLiteral("welcome.preview"));
    m_preview->setAccessibleDescription(
        QStringLiteral("Briefly plays this Space at your chosen volume without saving your choices."));
    connect(m_preview, &QAbstractButton::clicked, this, &WelcomeView::pressPreview);
    // Keeps the button level with the first line when the status text wraps.
    previewRow->addWidget(m_preview, 0, Qt::AlignTop);
    m_status = new ThemedLabel(QString(), Role::callout, PaletteRole::mutedInk, page);
    m_status->setObjectName(QStringLiteral("welcome.preview.status"));
    m_status->setWrapping();
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    previewRow->addWidget(m_status, 1);
    column->addLayout(previewRow);

    column->addWidget(ui::wrappedLabel(QStringLiteral("Your choices are saved when you enter Plenk. "
                                                      "You can adjust them any time in Sounds."),
        Role::callout, PaletteRole::mutedInk, page));
    return page;
}

// The order matters. The first three cases are the ones in which canPreview is false, so a
// disabled button comes with what to change. With sound muted and the volume at 0, the mute
// message shows first. An issue from the service appears only once the settings allow a preview.
QString WelcomeView::statusText() const
{
    if (m_draft.isMuted)
        return QStringLiteral("Sounds are muted. Turn off mute to preview.");
    if (m_draft.volume == 0.0)
        return QStringLiteral("Raise the volume a little to preview.");
    if (!m_draft.isAmbientEnabled)
        return QStringLiteral("Turn on Space ambience to preview.");
    if (const std::optional<QString> issue = m_sound.welcomePreviewIssue())
        return *issue;
    if (!m_sound.welcomePreviewTrack())
        return QStringLiteral("A brief listen, only when you press play.");
    return QStringLiteral("A little of ") + title(m_draft.space) + QStringLiteral(". This preview stops on its own.");
}

// Must match the first three cases of statusText; a new condition belongs in both, or the button
// would be disabled without a reason on screen.
bool WelcomeView::canPreview() const
{
    return !m_draft.isMuted && m_draft.volume > 0.0 && m_draft.isAmbientEnabled;
}

void WelcomeView::setDraft(const WelcomeDraft &draft)
{
    // Also ends any echo: if refresh sets a control and the control reports that same value back,
    // nothing more happens.
    if (draft == m_draft)
        return;
    // Compared before the assignment, which overwrites the old Space. The assignment in turn
    // precedes stopPreview, so a refreshPreview caused by the track change already reads the new
    // draft.
    const bool spaceChanged = draft.space != m_draft.space;
    m_draft = draft;
    // A preview never goes on with settings other than those it started with.
    stopPreview();
    // The flag is true only for a visible sheet with reduced motion off.
    if (spaceChanged)
        m_fade->fadeTo(PlenkPalette::forSpace(m_draft.space), !m_environment->reduceMotion() && isVisible());
    refresh();
}

// Focus and default move to the button that leads on, because the one just pressed may be hidden
// by this very call, as Back is on the return to step 1.
void WelcomeView::setStep(int step)
{
    const bool changed = step != m_step;
    m_step = step;
    if (changed)
        stopPreview();
    const StepHeading heading = headingFor(step);
    m_heading->eyebrowLabel()->setText(heading.eyebrow);
    m_heading->titleLabel()->setText(heading.title);
    m_heading->subtitleLabel()->setText(heading.subtitle);
    m_artwork->setFixedHeight(step == 1 ? artworkHeightSpaces : artworkHeightAtmosphere);
    m_spaces->setVisible(step == 1);
    m_atmosphere->setVisible(step == 2);
    m_back->setVisible(step == 2);
    m_continue->setVisible(step == 1);
    m_enter->setVisible(step == 2);
    // Return presses the step's way on.
    (step == 1 ? m_enter : m_continue)->setDefault(false);
    (step == 1 ? m_continue : m_enter)->setDefault(true);
    (step == 1 ? m_continue : m_enter)->setFocus(Qt::OtherFocusReason);
}

void WelcomeView::stopPreview()
{
    // Many events end in a call here, often with nothing playing. Without this check each of them
    // would apply the ambience again.
    if (!m_sound.welcomePreviewTrack())
        return;
    m_sound.cancelWelcomePreview();
    m_sound.applyAmbient(true, stopFadeSeconds);
}

void WelcomeView::pressPreview()
{
    // One button both starts and stops, and the service's state decides which. The draft is passed
    // along because its choices are not saved yet.
    if (m_sound.welcomePreviewTrack()) {
        stopPreview();
        return;
    }
    if (canPreview())
        m_sound.startWelcomePreview(m_draft);
}

void WelcomeView::enter()
{
    if (m_didFinish)
        return;
    // Set before the callback runs. If that leads to a close request, reject finds the sheet
    // finished and does not report a cancel after the completion.
    m_didFinish = true;
    m_enter->setEnabled(false);
    // The store's completion ends a running preview.
    m_onComplete(m_draft);
}

// Does not call QDialog::reject, so the sheet is not hidden here; taking it down is left to
// whoever receives onCancel. The preview is ended before that callback runs.
void WelcomeView::reject()
{
    if (!m_canDismiss || m_didFinish)
        return; // the first welcome has one way out, "Enter Plenk"
    m_didFinish = true;
    m_enter->setEnabled(false);
    stopPreview();
    m_onCancel();
}

void WelcomeView::refresh()
{
    auto *card = static_cast<ArtworkCard *>(m_card);
    // Equal on the first refresh, so building the sheet announces nothing. Later the event goes
    // out only while assistive technology is active; the name contains the Space's title and so
    // changes with it.
    if (card->space != m_draft.space) {
        card->space = m_draft.space;
        if (QAccessible::isActive()) {
            QAccessibleEvent event(card, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_artwork->setSpace(m_draft.space);
    m_cardTitle->setText(title(m_draft.space));
    m_cardDescription->setText(subtitle(m_draft.space));
    for (WelcomeSpaceButton *button : std::as_const(m_spaceButtons))
        button->setSelected(button->space() == m_draft.space);
    for (const auto &refreshControl : m_refreshes)
        refreshControl();
    m_percent->setText(wholePercentText(m_draft.volume));
    ui::setSpokenValue(m_volume, wholePercentText(m_draft.volume));
    refreshPreview();
}

void WelcomeView::refreshPreview()
{
    const bool playing = m_sound.welcomePreviewTrack().has_value();
    m_preview->setText(playing ? QStringLiteral("Stop preview") : QStringLiteral("Preview 6 seconds"));
    // This does not lock the button during a preview started here: it needs canPreview to start,
    // and a changed draft stops it, so Stop preview stays within reach.
    m_preview->setEnabled(canPreview());
    setAccessibleValue(m_preview, playing ? QStringLiteral("Playing") : QStringLiteral("Stopped"));
    m_status->setText(statusText());
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    const PlenkPalette &palette = m_environment->palette();
    QPainter painter(this);
    // The gradient spans the full height rather than the area being repainted, so a partial
    // repaint matches what is around it.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, palette.panel);
    gradient.setColorAt(1, palette.casing);
    painter.fillRect(rect(), gradient);
}

void WelcomeView::closeEvent(QCloseEvent *event)
{
    // The host closes the sheet when the store stops showing it; a close request is a cancel.
    event->ignore();
    reject();
}

// Covers every way the sheet can disappear, including being hidden by its host without a cancel.
// If the preview has already ended, stopPreview returns at once.
void WelcomeView::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    stopPreview();
}

} // namespace plenk
