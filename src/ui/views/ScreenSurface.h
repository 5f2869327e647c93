#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

class QVBoxLayout;

namespace plenk {

// A screen-like surface: a screen-to-screenBottom gradient, scanlines over the content (not
// with Reduce Transparency), a rounded 14-pixel frame with a 3-pixel outline. Text inside is
// phosphor by default.
class ScreenSurface final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenSurface(QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_content; }
    [[nodiscard]] bool showsScanlines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    class Overlay;
    QVBoxLayout *m_content;
    Overlay *m_overlay;
    PlenkPalette m_palette;
    bool m_reduceTransparency = false;
};

} // namespace plenk
