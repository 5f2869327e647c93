#pragma once

#include <QString>

class QWidget;

namespace plenk {

// Gives a button or a label a spoken value ("Paused", "Selected", a status badge). A button
// keeps its Press action; the value is announced when it changes.
void setAccessibleValue(QWidget *widget, const QString &value);
[[nodiscard]] QString accessibleValue(const QWidget *widget);

} // namespace plenk
