/*
 * Keeps one measured width per object, so asking again with the same text and font skips the
 * shaping.
 */
#include "ui/views/MeasuredText.h"

#include <QFontMetrics>

namespace plenk::ui {

int MeasuredText::advance(const QFont &font, const QString &text) const
{
    if (m_advance < 0 || text != m_text || font != m_font) {
        m_advance = QFontMetrics(font).horizontalAdvance(text);
        m_text = text;
        m_font = font;
    }
    return m_advance;
}

} // namespace plenk::ui
