/*
 * Gives marked widgets their own screen-reader interfaces through Qt's accessibility factory. A
 * mark is a dynamic property on the widget, and the factory reads it to choose the interface
 * class; unmarked widgets get null and keep Qt's stock one. The marking functions install the
 * factory, set the property and then drop an interface of the wrong kind, in that order, so that
 * the next query finds both in place.
 */
#include "ui/views/Accessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QSlider>

namespace plenk::ui {

namespace {

constexpr char decorativeProperty[] = "plenkDecorative";
constexpr char spokenValueProperty[] = "plenkSpokenValue";
constexpr char headingProperty[] = "plenkHeading";

// Hides a widget from assistive technology by reporting no role, an invisible state and no
// children, which cuts off everything below it as well.
class DecorativeAccessible final : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
};

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {
    }
    // An explicit accessible name wins, then a label's own text; other widgets and other text
    // kinds use the base class.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (auto *label = qobject_cast<QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// A slider whose value text is the spoken one; the numeric value stays available.
class SpokenSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpokenSliderAccessible(QSlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Assistive technology reaches the numeric methods only through this cast. The class has
        // two bases, so the pointer must be converted to the value interface before it becomes
        // void*.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        // Read from the property on each query, so a new spoken text needs no new interface.
        if (t == QAccessible::Value)
            return widget()->property(spokenValueProperty).toString();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->value(); }
    // setValue clamps to the slider's range and signals the change as usual.
    void setCurrentValue(const QVariant &value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    // The cast holds because the constructor accepts only a QSlider.
    QSlider *slider() const { return static_cast<QSlider *>(widget()); }
};

// The order of tests sets precedence: a widget marked decorative is hidden even if it also has a
// spoken value or a heading mark.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->property(decorativeProperty).toBool())
        return new DecorativeAccessible(widget);
    // Tests for presence, not content, so a slider with an empty spoken text still gets this
    // interface.
    if (auto *slider = qobject_cast<QSlider *>(widget); slider && slider->property(spokenValueProperty).isValid())
        return new SpokenSliderAccessible(slider);
    if (widget->property(headingProperty).toBool())
        return new HeadingAccessible(widget);
    return nullptr;
}

void ensureFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// An interface made before the widget was marked (the accessibility layer creates them on
// events such as a name change) would keep the stock behaviour; drop it so the next query
// goes through the factory.
template<typename Wanted> void dropStockInterface(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    // The query creates an interface if there is none. The property is already set by then, so a
    // fresh one is of the wanted type and stays.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<Wanted *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace

void markDecorative(QWidget *widget)
{
    ensureFactory();
    widget->setProperty(decorativeProperty, true);
    dropStockInterface<DecorativeAccessible>(widget);
    // Clicks pass through to whatever lies beneath, and the widget cannot take the focus.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

bool isDecorative(const QWidget *widget)
{
    return widget->property(decorativeProperty).toBool();
}

void setSpokenValue(QSlider *slider, const QString &spoken)
{
    ensureFactory();
    // Both flags must be read before setProperty overwrites the old value. A missing property
    // reads as an empty string, so a first call with empty text is first but not changed, and
    // sends no event.
    const bool first = !slider->property(spokenValueProperty).isValid();
    const bool changed = slider->property(spokenValueProperty).toString() != spoken;
    slider->setProperty(spokenValueProperty, spoken);
    if (first)
        dropStockInterface<SpokenSliderAccessible>(slider);
    if (changed && QAccessible::isActive()) {
        // The event carries the numeric value and is sent even if the slider has not moved, since
        // it is the text that changed.
        QAccessibleValueChangeEvent event(slider, slider->value());
        QAccessible::updateAccessibility(&event);
    }
}

void markHeading(QWidget *widget)
{
    ensureFactory();
    widget->setProperty(headingProperty, true);
    dropStockInterface<HeadingAccessible>(widget);
}

} // namespace plenk::ui
