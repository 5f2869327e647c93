#pragma once

#include <QFont>
#include <QString>

namespace plenk::ui {

// The advance of a one-line text in a font, measured again only when the text or the font
// changes. Layouts ask a control for its size hint many times while a window is built, and each
// measurement shapes the whole text.
class MeasuredText {
public:
    [[nodiscard]] int advance(const QFont &font, const QString &text) const;

private:
    mutable QFont m_font;
    mutable QString m_text;
    mutable int m_advance = -1;
};

} // namespace plenk::ui
