/*
 * Draws one app of the shelf as a card and reports clicks through callbacks. setState() replaces
 * the whole state and apply() derives texts, visibility and enabled flags from it, so the tile
 * decides nothing about the store. The launch button has the icon plate, the name and a state line
 * as its children and fades or shifts them together. Button and tile share the focus display: the
 * button records keyboard focus and asks its parent to repaint, and the tile draws the ring around
 * it.
 */
#include "shelf/views/PersonalAppShelfTile.h"

#include "shelf/views/ShelfSurfaces.h"

#include "platform/StrictJson.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/PlenkTheme.h"
#include "ui/SymbolImages.h"
#include "ui/views/Accessibility.h"
#include "ui/views/KitLayout.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// Accepts Return and the keypad's Enter. Keypad keys carry KeypadModifier, so that one is masked
// out first; Ctrl+Return still fails the test. Auto-repeat is refused, so that holding the key
// down clicks once.
bool isReturnKey(const QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat();
}

// The launch button for assistive tools: a button with a value (the app's state) beside its
// name and hint.
class PersonalAppButtonAccessible final : public QAccessibleWidget {
public:
    explicit PersonalAppButtonAccessible(PersonalAppButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // The button is not a numeric control, so its state is given as the Value text; other
        // kinds of text come from the base class.
        if (t == QAccessible::Value)
            return button()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The base class knows no press action for a plain widget, so it is added here and carried
        // out in doAction().
        names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override
    {
        // The press goes through click(), so an assistive tool sets off the same signals as the
        // mouse. The action is listed for a disabled button too, and then does nothing.
        if (actionName == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    PersonalAppButton *button() const { return static_cast<PersonalAppButton *>(widget()); }
};

// Qt calls this with class names, starting at the object's own class and going up through its
// bases. The name includes the namespace and must match exactly. Null means that this factory does
// not answer for the class, and Qt goes on looking.
QAccessibleInterface *launchButtonFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("plenk::PersonalAppButton")) {
        if (auto *button = qobject_cast<PersonalAppButton *>(object))
            return new PersonalAppButtonAccessible(button);
    }
    return nullptr;
}

// The app's name as stored: at most two lines, the second cut short with an ellipsis, and at
// least 42 pixels high.
class AppNameView final : public QWidget {
public:
    explicit AppNameView(QWidget *parent)
        : QWidget(parent)
    {
        ui::markDecorative(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::Environment::follow(this, [this](ui::Environment &environment) {
            m_ink = environment.palette().ink;
            setFont(environment.font(Role::cardTitle));
            // Room for two lines is kept even for a short name, so that names of different length
            // leave the tiles equally high. A line spacing of 20 gives 40 and is raised to 42; a
            // spacing of 24 gives 48.
            setFixedHeight(std::max(42, 2 * QFontMetrics(font()).lineSpacing()));
            update();
        });
    }
    void setText(const QString &text)
    {
        // apply() sends the name with each state, so an unchanged one must not cause a repaint.
        if (text == m_text)
            return;
        m_text = text;
        update();
    }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override { return {120, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_ink);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        QTextLayout layout(m_text, font());
        // QTextLayout makes its lines one by one, and may do so only between beginLayout() and
        // endLayout().
        layout.beginLayout();
        double y = 0;
        for (int lineIndex = 0; lineIndex < 2; ++lineIndex) {
            QTextLine line = layout.createLine();
            // An invalid line means that the text has run out; a name that fits on one line stops
            // here on the second pass.
            if (!line.isValid())
                break;
            line.setLineWidth(width());
            // True for a second line that does not reach the end of the name. Say the name has 30
            // characters and the second line starts at 12 with 10 of them: 22 is less than 30, so
            // it must be cut short.
            const bool last = lineIndex == 1 && line.textStart() + line.textLength() < m_text.size();
            if (last) {
                // The whole rest of the name is passed on, not just this line's share. The share
                // alone would fit the width and get no ellipsis.
                const QString rest = metrics.elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width());
                // drawText() takes the baseline, while a text line is placed by its top edge;
                // adding the ascent makes the two agree.
                painter.drawText(QPointF(0, y + metrics.ascent()), rest);
            } else {
                line.setPosition(QPointF(0, y));
                line.draw(&painter, QPointF());
            }
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }

private:
    QString m_text;
    QColor m_ink;
};

} // namespace

// ---- launch button ----

PersonalAppButton::PersonalAppButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_pressAnimation(new QVariantAnimation(this))
{
    // The factory is global to the application. The function-local static installs it with the
    // first button and not again with later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(launchButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pressAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation just supplies numbers; setOpacityValue() turns them into an effect, in the
    // same way as a change without a fade.
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setOpacityValue(value.toDouble()); });
    // isDown() already has its new value when these signals arrive, so applyState() can read it
    // directly.
    connect(this, &QAbstractButton::pressed, this, &PersonalAppButton::applyState);
    connect(this, &QAbstractButton::released, this, &PersonalAppButton::applyState);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_reduceMotion = environment.reduceMotion();
        applyState();
    });
}

// Stores the spoken state and reports a real change. The event is built only while an assistive
// tool is listening; one that starts later reads the stored value.
void PersonalAppButton::setAccessibleValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

// Disabled wins over pressed: a button disabled while held down goes to 0.65, not 0.75.
double PersonalAppButton::targetOpacity() const
{
    if (!isEnabled())
        return 0.65;
    return isDown() ? 0.75 : 1.0;
}

// Full opacity is kept as the absence of an effect, hence 1.0 without one.
double PersonalAppButton::opacity() const
{
    return m_opacity ? m_opacity->opacity() : 1.0;
}

void PersonalAppButton::paintEvent(QPaintEvent *)
{
    // The label is drawn by the children; the tile draws the focus ring around the button.
}

void PersonalAppButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    applyState();
}

void PersonalAppButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    applyState();
}

void PersonalAppButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Focus gained by Tab or from code counts as keyboard focus, a mouse click does not. The ring
    // lies outside this button's own area, so the parent is the one to repaint.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    if (parentWidget())
        parentWidget()->update();
}

void PersonalAppButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_keyboardFocus = false;
    if (parentWidget())
        parentWidget()->update();
}

void PersonalAppButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Catches enabling and disabling, including that caused by a parent, and brings the opacity up
    // to date.
    if (event->type() == QEvent::EnabledChange)
        applyState();
}

// Adds Return to the keys that click the button. Other keys, Space among them, stay with the base
// class.
void PersonalAppButton::keyPressEvent(QKeyEvent *event)
{
    if (isReturnKey(event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Works out shift and opacity from the button's present state and moves towards them. Hover,
// press, focusless enabling and theme changes may call it at any time, since it returns early when
// the goal is already reached or under way.
void PersonalAppButton::applyState()
{
    const bool enabled = isEnabled();
    // Hovering lifts the label by one pixel, pressing lowers it by one. Reduced motion and a
    // disabled button keep it at rest.
    const int offset = m_reduceMotion || !enabled ? 0 : (isDown() ? 1 : (m_hovered ? -1 : 0));
    if (offset != m_offset) {
        m_offset = offset;
        // The two margins add up to 2 whatever the offset, so the label moves without changing the
        // button's height. Hovered they are 0 and 2, at rest 1 and 1, pressed 2 and 0.
        if (layout())
            layout()->setContentsMargins(0, 1 + offset, 0, 1 - offset);
    }
    const double target = targetOpacity();
    // A fade already heading for this target runs on. Without this, moving the pointer in the
    // middle of it would start it afresh. Comparing the doubles exactly works because the end
    // value came from targetOpacity() too.
    if (m_pressAnimation->state() == QAbstractAnimation::Running && m_pressAnimation->endValue().toDouble() == target)
        return;
    // A fade towards another target must stop before anything is set, or its next step would
    // overwrite the new value.
    m_pressAnimation->stop();
    if (opacity() == target)
        return;
    // Only the press fades; entering or leaving the disabled state shows at once.
    const bool pressChange = enabled && (target == 0.75 || opacity() == 0.75);
    // Fading needs a visible, enabled button, motion allowed, and 0.75 at one end. Pressing takes
    // 1.0 to 0.75 over 100 milliseconds; enabling goes from 0.65 to 1.0 in one step.
    if (m_reduceMotion || !isVisible() || !pressChange) {
        setOpacityValue(target);
        return;
    }
    m_pressAnimation->setDuration(100);
    // Starts from the opacity now on screen, so that there is no jump.
    m_pressAnimation->setStartValue(opacity());
    m_pressAnimation->setEndValue(target);
    m_pressAnimation->start();
}

// Applies an opacity by creating, changing or dropping the effect. At 1.0 the effect is removed
// altogether, so that a resting button is painted directly and not through an offscreen picture.
void PersonalAppButton::setOpacityValue(double opacity)
{
    if (opacity >= 1.0) {
        // The widget owns its effect and deletes it here, so the pointer must be cleared straight
        // after.
        setGraphicsEffect(nullptr);
        m_opacity = nullptr;
        return;
    }
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    m_opacity->setOpacity(opacity);
}

// ---- manage controls ----

PersonalAppControl::PersonalAppControl(const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

// The control shows a symbol without text, so the name serves both the screen reader and the
// pointer's tooltip.
void PersonalAppControl::setName(const QString &name)
{
    setAccessibleName(name);
    setToolTip(name);
}

// As on the launch button, disabled goes before pressed. This value is applied while painting and
// needs no effect or animation.
double PersonalAppControl::currentOpacity() const
{
    if (!isEnabled())
        return 0.35;
    return isDown() ? 0.65 : 1.0;
}

void PersonalAppControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Set before the first shape, so that ground, outline and symbol are dimmed alike.
    painter.setOpacity(currentOpacity());
    const QRectF shape = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_palette.paper);
    painter.drawRoundedRect(shape, 6, 6);
    // The flag is written when focus arrives and keeps its value when focus leaves, so hasFocus()
    // has to be asked as well. The ring replaces the thin outline inside the control's own edge.
    const bool focusRing = m_keyboardFocus && hasFocus();
    strokeRoundedRectInside(painter, shape, 6, focusRing ? m_palette.green : m_palette.line, focusRing ? 2 : 1);
    // The pixmap is made for the screen's pixel ratio, so that the symbol stays sharp on a scaled
    // display.
    painter.drawPixmap(QPointF(8, 8), symbolPixmap(m_symbol, m_palette.ink, 18, devicePixelRatioF()));
}

void PersonalAppControl::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Remembers how focus came, so that a click with the mouse does not bring up the ring.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
}

void PersonalAppControl::keyPressEvent(QKeyEvent *event)
{
    if (isReturnKey(event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- icon plate ----

PersonalAppIconPlate::PersonalAppIconPlate(QWidget *parent)
    : QWidget(parent)
{
    ui::markDecorative(this);
    setFixedSize(sizeHint());
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

void PersonalAppIconPlate::setIcon(const QImage &icon)
{
    // Each new tile state brings its icon along, changed or not; an equal one costs no repaint.
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void PersonalAppIconPlate::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    update();
}

// Draws the 96 by 96 plate from its arguments alone, without reading the widget's members, so it
// can serve another painter and position too. The painter's state is saved and restored, which
// lets the caller go on with its own settings.
void PersonalAppIconPlate::paint(
    QPainter &painter, const PlenkPalette &palette, const QImage &icon, bool ready, QPointF origin)
{
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF frame(0, 0, 96, 96);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shelfPlateShadowColor(palette));
    // The shadow is the same shape two pixels lower and has to come first: the plate then covers
    // all of it but a strip at the bottom.
    painter.drawRoundedRect(frame.translated(0, 2), 6, 6);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, palette.panel);
    fill.setColorAt(1, palette.casing);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 6, 6);
    strokeRoundedRectInside(painter, frame, 6, palette.line, 1);

    // "P / APP" and the state light over the icon box, the pair centred in the frame.
    QFont micro = PlenkTheme::microLabel();
    micro.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QFontMetricsF metrics(micro);
    // The row is never lower than the 5 pixel state light that it holds.
    const double rowHeight = std::max(metrics.height(), 5.0);
    const double stackHeight = rowHeight + 8 + 52;
    // With a text height of 12 the stack is 12 + 8 + 52 = 72, so top is (96 - 72) / 2 = 12. The
    // row then runs from 12 to 24 and the icon box from 32 to 84, which leaves 12 below as well.
    const double top = (frame.height() - stackHeight) / 2;
    const QRectF row(8, top, frame.width() - 16, rowHeight);
    painter.setFont(micro);
    painter.setPen(palette.mutedInk);
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("P / APP"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ready ? palette.green : palette.mutedInk);
    // QRectF's right() is the true edge, here 8 + 80 = 88, so the light fills 83 to 88 and ends
    // flush with the row.
    painter.drawRect(QRectF(row.right() - 5, row.center().y() - 2.5, 5, 5));

    const QRectF box((frame.width() - 52) / 2, row.bottom() + 8, 52, 52);
    if (!icon.isNull()) {
        // Fits the icon into the box without distorting it. One of 128 by 64 becomes 52 by 26 and
        // is centred with 13 pixels above and below; a 16 by 16 one is enlarged to 52 by 52.
        const QSizeF fitted = QSizeF(icon.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
            fitted.width(), fitted.height());
        painter.drawImage(target, icon);
    } else {
        // Without an icon a dashed symbol stands in, set 8 pixels in from each side and so 36
        // pixels wide.
        const QRectF inset = box.adjusted(8, 8, -8, -8);
        // The ratio comes from whatever is being painted on, not from this widget; 1.0 serves when
        // the painter has no device.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        painter.drawPixmap(inset.topLeft(),
            symbolPixmap(QStringLiteral("app.dashed"), palette.mutedInk, static_cast<int>(inset.width()), ratio));
    }
    painter.restore();
}

void PersonalAppIconPlate::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, m_palette, m_icon, m_ready);
}

// ---- tile ----

PersonalAppShelfTile::PersonalAppShelfTile(PersonalAppTileState state, PersonalAppTileActions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_actions(std::move(actions))
    , m_launch(new PersonalAppButton(this))
    , m_plate(new PersonalAppIconPlate(m_launch))
    , m_name(new AppNameView(m_launch))
    , m_plateText(new ThemedLabel(QString(), Role::label, PaletteRole::green, m_launch))
    , m_plateSymbol(new SymbolView(QString(), PaletteRole::green, 12, m_launch))
    , m_helpText(ui::wrappedLabel(QString(), Role::callout, PaletteRole::mutedInk, this))
    , m_helpButtons(new QWidget(this))
    , m_locate(new RetroButton(QStringLiteral("Locate app"), false, m_helpButtons))
    , m_retry(new RetroButton(QStringLiteral("Try again"), false, m_helpButtons))
    , m_manageRow(new QWidget(this))
    , m_moveEarlier(new PersonalAppControl(QStringLiteral("arrow.left"), m_manageRow))
    , m_moveLater(new PersonalAppControl(QStringLiteral("arrow.right"), m_manageRow))
    , m_remove(new PersonalAppControl(QStringLiteral("minus"), m_manageRow))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = ui::stack(12, this);
    layout->setContentsMargins(16, 16, 16, 16);
    // When the grid gives the tile more height than it needs, the content stays at the top and the
    // spare room falls below.
    layout->setAlignment(Qt::AlignTop);

    // The launch button's label: plate, name and state, one control for every input.
    auto *label = ui::stack(12, m_launch);
    // One pixel above and below is the room in which applyState() shifts the label.
    label->setContentsMargins(0, 1, 0, 1);
    label->addWidget(m_plate, 0, Qt::AlignHCenter);
    label->addWidget(m_name);
    auto *stateRow = ui::row(6);
    stateRow->addWidget(m_plateText);
    stateRow->addStretch(1);
    stateRow->addWidget(m_plateSymbol, 0, Qt::AlignVCenter);
    label->addLayout(stateRow);
    ui::markDecorative(m_plateText);
    // Inside a button a label would take the button's text colour; the plate keeps its own.
    m_plateText->setForegroundRole(QPalette::WindowText);
    // Clicks on the text have to reach the button beneath it.
    m_plateText->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_launch);

    layout->addWidget(m_helpText);
    auto *helpLayout = ui::stack(8, m_helpButtons);
    helpLayout->addWidget(m_locate, 0, Qt::AlignLeft);
    helpLayout->addWidget(m_retry, 0, Qt::AlignLeft);
    layout->addWidget(m_helpButtons);

    auto *manage = ui::row(8, m_manageRow);
    manage->addWidget(m_moveEarlier);
    manage->addWidget(m_moveLater);
    manage->addStretch(1);
    manage->addWidget(m_remove);
    m_remove->setAccessibleDescription(QStringLiteral("Only removes this shortcut. The app stays on your computer."));
    layout->addWidget(m_manageRow);

    // Calling an empty std::function throws, so a callback that was left out is skipped.
    const auto run = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    // The lambdas read m_actions at the time of the click, through the tile, which is also the
    // context that ends the connection.
    connect(m_launch, &QAbstractButton::clicked, this, [this, run] { run(m_actions.onLaunch); });
    // Trying again is the same action as launching; the launch button itself is disabled while the
    // app needs help.
    connect(m_retry, &QAbstractButton::clicked, this, [this, run] { run(m_actions.onLaunch); });
    connect(m_locate, &QAbstractButton::clicked, this, [this, run] { run(m_actions.onLocate); });
    const auto move = [this](int offset) {
        if (m_actions.onMove)
            m_actions.onMove(offset);
    };
    connect(m_moveEarlier, &QAbstractButton::clicked, this, [move] { move(-1); });
    connect(m_moveLater, &QAbstractButton::clicked, this, [move] { move(1); });
    connect(m_remove, &QAbstractButton::clicked, this, [this, run] { run(m_actions.onRemove); });
    // The focus ring is painted by the tile around the button's place, so the tile has to know
    // when the button moves or changes size.
    m_launch->installEventFilter(this);

    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
    // Comes last because apply() reaches into each of the widgets made above.
    apply();
}

// Decides between a card that opens the app and one with the help block. An app not yet checked
// counts as fine, so that it can be launched before the first check is done. The switch has no
// default, which lets a compiler point out a kind added later.
bool PersonalAppShelfTile::needsHelp(const PersonalShelfAppStatus &status)
{
    switch (status.kind()) {
    case PersonalShelfAppStatus::Kind::missing:
    case PersonalShelfAppStatus::Kind::needsAccess:
    case PersonalShelfAppStatus::Kind::launchFailed:
        return true;
    case PersonalShelfAppStatus::Kind::unchecked:
    case PersonalShelfAppStatus::Kind::ready:
        break;
    }
    return false;
}

// Gives the wording for each kind. The tile uses it twice: as the visible help text and as the
// value that a screen reader hears.
QString PersonalAppShelfTile::statusText(const PersonalShelfAppStatus &status)
{
    // The text a failed launch carries is the store's message, not the tile's.
    switch (status.kind()) {
    case PersonalShelfAppStatus::Kind::unchecked:
        return QStringLiteral("Not yet checked");
    case PersonalShelfAppStatus::Kind::ready:
        return QStringLiteral("Ready to open");
    case PersonalShelfAppStatus::Kind::missing:
        return QStringLiteral("This app may have moved or been removed. Locate it to bring it back.");
    case PersonalShelfAppStatus::Kind::needsAccess:
        return QStringLiteral("Choose this app again so Plenk can open it.");
    case PersonalShelfAppStatus::Kind::launchFailed:
        return QStringLiteral("This app couldn\u2019t open. Try again, or locate it on your computer.");
    }
    // Reached just for a value outside the listed kinds, for which the text is empty.
    return {};
}

// Takes the state whole and applies it without comparing. The section calls this for each kept
// tile on each refresh.
void PersonalAppShelfTile::setState(const PersonalAppTileState &state)
{
    m_state = state;
    apply();
}

// Sets each child from m_state. Nothing carries over from the state before, because both sides of
// each choice are written out: a text set for one mode is replaced in the others.
void PersonalAppShelfTile::apply()
{
    const PersonalShelfApp &app = m_state.app;
    const bool help = needsHelp(m_state.status);
    const bool managing = m_state.isManaging;
    const bool busy = m_state.isBusy;
    const QString status = statusText(m_state.status);
    const QString &id = app.bundleIdentifier;

    // The tile is named by the entry's own id, its controls by the app's bundle identifier.
    setObjectName(QStringLiteral("shelf.personal.") + platform::uuidText(app.id));
    m_launch->setObjectName(QStringLiteral("shelf.launch.") + id);
    m_locate->setObjectName(QStringLiteral("shelf.locate.") + id);
    m_retry->setObjectName(QStringLiteral("shelf.retry.") + id);
    m_moveEarlier->setObjectName(QStringLiteral("shelf.moveEarlier.") + id);
    m_moveLater->setObjectName(QStringLiteral("shelf.moveLater.") + id);
    m_remove->setObjectName(QStringLiteral("shelf.remove.") + id);

    // Launch button.
    m_launch->setEnabled(!busy && !managing && !help);
    // The name promises "Open" only in a mode where the button opens the app; otherwise it is the
    // plain app name.
    m_launch->setAccessibleName(managing || help ? app.name : QStringLiteral("Open ") + app.name);
    // In manage mode the value has two parts, for example "On your shelf. Ready to open".
    m_launch->setAccessibleValue(managing ? QStringLiteral("On your shelf. ") + status : status);
    if (managing)
        m_launch->setAccessibleDescription(QStringLiteral("Use the controls below to arrange or remove this app."));
    else if (help)
        m_launch->setAccessibleDescription(QStringLiteral("Use Locate app or Try again below."));
    else
        m_launch->setAccessibleDescription(QStringLiteral("Opens this app on your computer."));
    const bool ready = !help;
    m_plate->setIcon(m_state.icon);
    m_plate->setReady(ready);
    static_cast<AppNameView *>(m_name)->setText(app.name);
    // Manage mode goes before help: a missing app reads "ON YOUR SHELF" while the shelf is being
    // arranged, though its help block stays in view.
    if (managing) {
        m_plateText->setText(QStringLiteral("ON YOUR SHELF"));
        m_plateSymbol->setSymbol(QString());
    } else if (help) {
        m_plateText->setText(QStringLiteral("NEEDS A LITTLE HELP"));
        m_plateSymbol->setSymbol(QStringLiteral("exclamationmark.circle"));
    } else {
        m_plateText->setText(QStringLiteral("OPEN"));
        m_plateSymbol->setSymbol(QStringLiteral("arrow.up.right"));
    }
    // Manage mode sets an empty symbol, and the view is then hidden so that it takes no room in
    // the row.
    m_plateSymbol->setVisible(!m_plateSymbol->symbol().isEmpty());
    // Green marks a card that can open its app; manage mode and a need for help both mute it.
    const PaletteRole plateColour = !managing && ready ? PaletteRole::green : PaletteRole::mutedInk;
    m_plateText->setColorRole(plateColour);
    m_plateSymbol->setRole(plateColour);

    // Help block.
    m_helpText->setText(status);
    m_helpText->setVisible(help);
    m_helpButtons->setVisible(help);
    // While managing, the help buttons can be seen but not used, so the arrows and the remove
    // button are the ones that act.
    m_locate->setEnabled(!managing && !busy);
    m_retry->setEnabled(!managing && !busy);
    m_locate->setAccessibleName(QStringLiteral("Locate ") + app.name);
    m_retry->setAccessibleName(QStringLiteral("Try opening ") + app.name + QStringLiteral(" again"));

    // Manage row.
    m_manageRow->setVisible(managing);
    // The section has worked out from the list position whether a move is possible; here that is
    // joined with the busy state.
    m_moveEarlier->setEnabled(m_state.canMoveEarlier && !busy);
    m_moveLater->setEnabled(m_state.canMoveLater && !busy);
    m_remove->setEnabled(!busy);
    // The app's name is part of each control's name, so that the same buttons on different tiles
    // can be told apart by ear.
    m_moveEarlier->setName(QStringLiteral("Move ") + app.name + QStringLiteral(" earlier"));
    m_moveLater->setName(QStringLiteral("Move ") + app.name + QStringLiteral(" later"));
    m_remove->setName(QStringLiteral("Remove ") + app.name + QStringLiteral(" from shelf"));
}

void PersonalAppShelfTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintShelfCardGround(painter, rect(), m_palette);
    if (m_launch->hasKeyboardFocus()) {
        // The ring stands 6 pixels outside the button, within the tile's margin of 16, and is
        // drawn here because the button cannot paint beyond its own edges.
        const QRectF ring = QRectF(m_launch->geometry()).adjusted(-6, -6, 6, 6);
        strokeRoundedRectInside(painter, ring, 8, m_palette.green, 2);
    }
}

bool PersonalAppShelfTile::eventFilter(QObject *watched, QEvent *event)
{
    // Just watches: the event goes on to the button as usual, and the repaint takes the ring along
    // with it.
    if (watched == m_launch && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace plenk
