#pragma once

#include "ui/PlenkTheme.h"

#include <QObject>

namespace plenk {

namespace platform {
class UserDefaults;
}

// The persisted reading size under "plenk.reading.textSize". Only the exact string
// "comfortable" reads as comfortable; anything else (missing, another string, another type)
// reads as normal and is left as it is until the user picks a size.
class ReadingPreferences final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadingPreferences)
    Q_PROPERTY(plenk::PlenkTextSize textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)
public:
    static inline const QString textSizeKey = QStringLiteral("plenk.reading.textSize");

    explicit ReadingPreferences(platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] PlenkTextSize textSize() const { return m_textSize; }
    // Writes the raw value only when it differs from the current size.
    void setTextSize(PlenkTextSize size);

Q_SIGNALS:
    void textSizeChanged(plenk::PlenkTextSize size);

private:
    platform::UserDefaults &m_defaults;
    PlenkTextSize m_textSize = PlenkTextSize::normal;
};

} // namespace plenk
