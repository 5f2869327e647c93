/*
 * Keeps the order of the Home cards, the set that is switched on and the quick note, and stores
 * them in the user defaults when there are any. Construction starts from the defaults and lets
 * read() replace the parts that are stored in a usable form. Later changes build a new order or
 * set, pass it to an assign method that announces a real difference, and then save the whole
 * layout. Today keeps its place in the order and its flag, but is left out of the lists for the
 * chooser and for Home.
 */
#include "home/DashboardLayout.h"

#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QCborMap>

#include <array>
#include <utility>

namespace plenk {

namespace {

// Read in both directions, by rawValue and dashboardWidgetFromRaw. These names are what the stored
// layout holds, so a renamed entry would no longer match layouts already saved, and a new kind
// needs its own row here.
constexpr std::array<std::pair<DashboardWidget, const char *>, 6> rawNames {{
    {DashboardWidget::focus, "focus"},
    {DashboardWidget::today, "today"},
    {DashboardWidget::sounds, "sounds"},
    {DashboardWidget::health, "health"},
    {DashboardWidget::note, "note"},
    {DashboardWidget::shelf, "shelf"},
}};

// The cards an array of raw values names, in its order; unknown names and non-strings are skipped.
// Empty when the value is not an array of strings.
std::optional<QList<DashboardWidget>> widgetsOf(const QCborValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QCborArray array = value.toArray();
    QList<DashboardWidget> widgets;
    for (const QCborValue &item : array) {
        // One item that is not a string rejects the whole array, whereas an unknown name drops
        // only itself. Repeated names are kept for the caller to deal with.
        if (!item.isString())
            return std::nullopt;
        if (const std::optional<DashboardWidget> widget = dashboardWidgetFromRaw(item.toString()))
            widgets.append(*widget);
    }
    return widgets;
}

// Only the number 1 reads: an integer or a double equal to it. A boolean is not a number.
bool isVersionOne(const QCborValue &version)
{
    if (version.isInteger())
        return version.toInteger() == 1;
    if (version.isDouble())
        return version.toDouble() == 1.0;
    // A missing version ends here too, since an undefined value is neither an integer nor a
    // double.
    return false;
}

} // namespace

QString rawValue(DashboardWidget widget)
{
    for (const auto &[kind, name] : rawNames) {
        if (kind == widget)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<DashboardWidget> dashboardWidgetFromRaw(const QString &raw)
{
    for (const auto &[kind, name] : rawNames) {
        if (raw == QLatin1String(name))
            return kind;
    }
    return std::nullopt;
}

const QList<DashboardWidget> &allDashboardWidgets()
{
    static const QList<DashboardWidget> all {DashboardWidget::focus, DashboardWidget::today, DashboardWidget::sounds,
        DashboardWidget::health, DashboardWidget::note, DashboardWidget::shelf};
    return all;
}

// Today sits fourth here; move() works round it.
const QList<DashboardWidget> &DashboardLayout::defaultOrder()
{
    static const QList<DashboardWidget> order {DashboardWidget::focus, DashboardWidget::sounds, DashboardWidget::health,
        DashboardWidget::today, DashboardWidget::note, DashboardWidget::shelf};
    return order;
}

const QSet<DashboardWidget> &DashboardLayout::defaultEnabledWidgets()
{
    static const QSet<DashboardWidget> enabled {
        DashboardWidget::focus, DashboardWidget::sounds, DashboardWidget::health};
    return enabled;
}

// The members hold a complete default layout before read() runs, so a failed or partial read still
// leaves a usable one.
DashboardLayout::DashboardLayout(platform::UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_ordered(defaultOrder())
    , m_enabled(defaultEnabledWidgets())
{
    if (m_defaults)
        read();
}

void DashboardLayout::read()
{
    // Read ahead of the layout checks, so a missing or unreadable layout does not cost the user
    // the note.
    m_quickNote = m_defaults->stringValue(quickNoteKey).value_or(QString());

    const std::optional<QCborMap> stored = m_defaults->dictionaryValue(layoutKey);
    if (!stored || stored->isEmpty() || !isVersionOne(stored->value(QStringLiteral("version"))))
        return;

    if (std::optional<QList<DashboardWidget>> ordered = widgetsOf(stored->value(QStringLiteral("ordered")))) {
        // Appending the defaults and keeping first occurrences removes repeats and adds any
        // missing kind at the end. Stored note, focus becomes note, focus, sounds, health, today,
        // shelf. The order therefore holds each kind exactly once, which move() and save() rely
        // on.
        ordered->append(defaultOrder());
        QList<DashboardWidget> unique;
        for (DashboardWidget widget : std::as_const(*ordered)) {
            if (!unique.contains(widget))
                unique.append(widget);
        }
        m_ordered = unique;
    }
    // An empty stored array is a valid choice and switches every card off; a missing or malformed
    // one keeps the default set.
    if (const std::optional<QList<DashboardWidget>> enabled = widgetsOf(stored->value(QStringLiteral("enabled"))))
        m_enabled = QSet<DashboardWidget>(enabled->cbegin(), enabled->cend());
}

QList<DashboardWidget> DashboardLayout::customizableWidgets() const
{
    QList<DashboardWidget> widgets = m_ordered;
    widgets.removeAll(DashboardWidget::today);
    return widgets;
}

QList<DashboardWidget> DashboardLayout::visibleWidgets() const
{
    QList<DashboardWidget> widgets;
    // Going through the customizable cards leaves Today out even when its flag is on.
    for (DashboardWidget widget : customizableWidgets()) {
        if (m_enabled.contains(widget))
            widgets.append(widget);
    }
    return widgets;
}

void DashboardLayout::setQuickNote(const QString &text)
{
    if (text == m_quickNote)
        return;
    // Stored before the signal, so a listener that reads the note back gets the new text.
    m_quickNote = text;
    Q_EMIT quickNoteChanged(m_quickNote);
    if (m_defaults)
        m_defaults->setValue(quickNoteKey, m_quickNote);
}

void DashboardLayout::setEnabled(DashboardWidget widget, bool on)
{
    if (m_enabled.contains(widget) == on)
        return;
    // Changed on a copy, because assignEnabled compares it with the current set to decide whether
    // to announce.
    QSet<DashboardWidget> enabled = m_enabled;
    if (on)
        enabled.insert(widget);
    else
        enabled.remove(widget);
    assignEnabled(enabled);
    save();
}

void DashboardLayout::move(DashboardWidget widget, int offset)
{
    const QList<DashboardWidget> listed = customizableWidgets();
    const qsizetype index = listed.indexOf(widget);
    // Today is not in this list, so asking to move it ends here.
    if (index < 0)
        return;
    // Reduces the offset to its sign: -5 gives -1, 3 gives 1 and 0 gives 0, which then counts as
    // no move.
    const int step = (offset > 0) - (offset < 0);
    const qsizetype target = std::clamp<qsizetype>(index + step, 0, listed.size() - 1);
    if (target == index)
        return;
    QList<DashboardWidget> order = m_ordered;
    // Neighbours are found in the list without Today but swapped in the full order. From the
    // default order, moving health down swaps it with note, at positions 2 and 4, and Today stays
    // at 3 between them.
    order.swapItemsAt(order.indexOf(widget), order.indexOf(listed.at(target)));
    assignOrder(order);
    save();
}

void DashboardLayout::restoreDefaults()
{
    // Must be read before assignEnabled replaces the set, as the default set does not include
    // Today.
    const bool todayOn = m_enabled.contains(DashboardWidget::today);
    assignOrder(defaultOrder());
    assignEnabled(defaultEnabledWidgets());
    if (todayOn) {
        QSet<DashboardWidget> enabled = m_enabled;
        enabled.insert(DashboardWidget::today);
        assignEnabled(enabled);
    }
    save();
}

void DashboardLayout::save()
{
    if (!m_defaults)
        return;
    QCborArray ordered;
    QCborArray enabled;
    for (DashboardWidget widget : std::as_const(m_ordered)) {
        ordered.append(rawValue(widget));
        // Walking the order gives the enabled names a steady sequence, which a QSet would not. An
        // enabled Today is written as well, so its flag survives a reload.
        if (m_enabled.contains(widget))
            enabled.append(rawValue(widget));
    }
    QCborMap map;
    map.insert(QStringLiteral("version"), 1);
    map.insert(QStringLiteral("ordered"), ordered);
    map.insert(QStringLiteral("enabled"), enabled);
    m_defaults->setValue(layoutKey, map);
}

void DashboardLayout::assignOrder(const QList<DashboardWidget> &order)
{
    if (order == m_ordered)
        return;
    // Assigned before the signal, so listeners see the new order; assignEnabled does the same for
    // the set.
    m_ordered = order;
    Q_EMIT layoutChanged();
}

void DashboardLayout::assignEnabled(const QSet<DashboardWidget> &enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT layoutChanged();
}

} // namespace plenk
