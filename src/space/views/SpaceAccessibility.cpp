/*
 * Stores a spoken value as a dynamic property on the widget and serves it to assistive technology
 * through a custom accessible interface. setAccessibleValue installs the factory on its first call
 * and writes the property; the factory then builds the interface when Qt asks for one, and that
 * interface reads the property afresh at each query. The property is the one shared state, and its
 * presence decides whether a widget gets the custom interface.
 */
#include "space/views/SpaceAccessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace plenk {

namespace {

constexpr char valueProperty[] = "plenkAccessibleValue";

class ValuedAccessible final : public QAccessibleWidget {
public:
    ValuedAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
        if (role == QAccessible::Button)
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        // An explicit accessible name wins; without one, the visible text of the button or label
        // serves as the name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget()))
                return button->text();
            if (auto *label = qobject_cast<QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (role() == QAccessible::Button)
            s.focusable = widget()->focusPolicy() != Qt::NoFocus;
        return s;
    }
    QStringList actionNames() const override
    {
        if (role() == QAccessible::Button)
            return QStringList(pressAction()) + QAccessibleWidget::actionNames();
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        auto *button = qobject_cast<QAbstractButton *>(widget());
        if (button && action == pressAction() && button->isEnabled())
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Qt asks the factory about objects of the whole application, so widgets without a value are
    // turned down here. An empty string still counts as a value.
    if (!widget || !widget->property(valueProperty).isValid())
        return nullptr;
    if (qobject_cast<QAbstractButton *>(widget))
        return new ValuedAccessible(widget, QAccessible::Button);
    return new ValuedAccessible(widget, QAccessible::StaticText);
}

} // namespace

void setAccessibleValue(QWidget *widget, const QString &value)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    // isValid() tells a value never set from an empty one: a first call with an empty string must
    // still store it, or the factory would go on refusing the widget.
    if (widget->property(valueProperty).isValid() && widget->property(valueProperty).toString() == value)
        return;
    // Stored even while accessibility is off, so the value is there once a screen reader starts.
    widget->setProperty(valueProperty, value);
    if (!QAccessible::isActive())
        return;
    // An interface made before the value existed (a name change makes one) keeps the stock
    // behaviour; drop it so the next query comes here.
    if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
        existing && !dynamic_cast<ValuedAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

QString accessibleValue(const QWidget *widget)
{
    return widget->property(valueProperty).toString();
}

} // namespace plenk
