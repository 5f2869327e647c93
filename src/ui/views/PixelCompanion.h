#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace plenk {

// A tiny pixel figure: rows of characters where "1" lights a cell in the palette's phosphor.
// The grid is 12 cells across the shorter side of whatever frame the caller gives it.
class PixelCompanion final : public QWidget {
    Q_OBJECT
public:
    explicit PixelCompanion(const QStringList &pixels, QWidget *parent = nullptr);

    [[nodiscard]] const QStringList &pixels() const { return m_pixels; }
    void setPixels(const QStringList &pixels);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_pixels;
    QColor m_lit;
};

} // namespace plenk
