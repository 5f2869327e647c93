#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace plenk {

namespace platform {
class UserDefaults;
}

// The kinds of Home card. The raw values are what the stored layout lists.
enum class DashboardWidget { focus, today, sounds, health, note, shelf };

QString rawValue(DashboardWidget widget);
// Exact, case-sensitive; any other text names no card.
std::optional<DashboardWidget> dashboardWidgetFromRaw(const QString &raw);
// Every kind in declaration order.
const QList<DashboardWidget> &allDashboardWidgets();

inline size_t qHash(DashboardWidget widget, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(widget), seed);
}

// Which Home cards are shown, in which order, and the quick note. Read once from the user
// defaults; the order and the enabled set are written whole by each operation that changes them,
// the quick note on every change of its text. Main thread only.
class DashboardLayout final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardLayout)
    Q_PROPERTY(QString quickNote READ quickNote WRITE setQuickNote NOTIFY quickNoteChanged)
public:
    static inline const QString layoutKey = QStringLiteral("plenk.dashboard.layout.v1");
    static inline const QString quickNoteKey = QStringLiteral("plenk.dashboard.quickNote");

    static const QList<DashboardWidget> &defaultOrder();
    static const QSet<DashboardWidget> &defaultEnabledWidgets();

    // Without a store everything lives in memory. Reads both stored values; writes nothing.
    explicit DashboardLayout(platform::UserDefaults *defaults, QObject *parent = nullptr);
    explicit DashboardLayout(platform::UserDefaults &defaults, QObject *parent = nullptr)
        : DashboardLayout(&defaults, parent)
    {
    }

    [[nodiscard]] QList<DashboardWidget> orderedWidgets() const { return m_ordered; }
    [[nodiscard]] QSet<DashboardWidget> enabledWidgets() const { return m_enabled; }
    [[nodiscard]] bool isEnabled(DashboardWidget widget) const { return m_enabled.contains(widget); }
    [[nodiscard]] QString quickNote() const { return m_quickNote; }

    // The order without Today: the cards the chooser lists.
    [[nodiscard]] QList<DashboardWidget> customizableWidgets() const;
    // The switched-on customizable cards, in order: what Home shows. Never Today.
    [[nodiscard]] QList<DashboardWidget> visibleWidgets() const;

    // An equal text is neither announced nor written.
    void setQuickNote(const QString &text);

    void setEnabled(DashboardWidget widget, bool on);
    // One step among the customizable cards, whatever the size of the offset; Today keeps its place.
    void move(DashboardWidget widget, int offset);
    // The default order and enabled set; the Today flag is kept. Saves even when nothing changed.
    void restoreDefaults();
    void save();

Q_SIGNALS:
    // Any change of the order or of the enabled set.
    void layoutChanged();
    void quickNoteChanged(const QString &text);

private:
    void read();
    // Assignments that announce only a real change; neither saves.
    void assignOrder(const QList<DashboardWidget> &order);
    void assignEnabled(const QSet<DashboardWidget> &enabled);

    platform::UserDefaults *m_defaults;
    QList<DashboardWidget> m_ordered;
    QSet<DashboardWidget> m_enabled;
    QString m_quickNote;
};

} // namespace plenk
