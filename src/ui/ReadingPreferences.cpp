/*
 * Reads the stored reading size once at construction, then serves it from memory and writes it
 * back on change.
 */
#include "ui/ReadingPreferences.h"

#include "platform/UserDefaults.h"

namespace plenk {

ReadingPreferences::ReadingPreferences(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const auto stored = m_defaults.stringValue(textSizeKey);
    if (stored && *stored == rawValue(PlenkTextSize::comfortable))
        m_textSize = PlenkTextSize::comfortable;
}

void ReadingPreferences::setTextSize(PlenkTextSize size)
{
    if (size == m_textSize)
        return;
    m_textSize = size;
    // Listeners already see the new textSize(), but this call stores it only after they return.
    Q_EMIT textSizeChanged(size);
    m_defaults.setValue(textSizeKey, QCborValue(rawValue(size)));
}

} // namespace plenk
