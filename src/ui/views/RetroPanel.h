#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace plenk {

class SymbolView;

// A titled panel: a header (symbol and title in the label role, muted) above the caller's
// content, on a paper-to-panel gradient with a soft shadow. The shadow is drawn inside the
// widget, so the panel body sits within shadowMargins() of its geometry.
class RetroPanel : public QWidget {
    Q_OBJECT
public:
    RetroPanel(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    // Add the panel's content here, in order; 16 pixels apart from the header.
    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_content; }
    void addContent(QWidget *widget);

    [[nodiscard]] QString title() const;
    [[nodiscard]] static QMargins shadowMargins() { return {8, 5, 8, 11}; }
    // The rectangle the panel body occupies.
    [[nodiscard]] QRectF bodyRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    SymbolView *m_symbol;
    QVBoxLayout *m_content;
    PlenkPalette m_palette;
    bool m_increaseContrast = false;
    bool m_reduceTransparency = false;
};

} // namespace plenk
