#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

namespace plenk {

// The little game cartridge at the top of a game tile: a ridged strip, a paper window with a
// scene from the game drawn by the game's own card and square drawings, and a row of contacts,
// on a casing with a hard shadow. Decoration only: hidden from assistive tools.
class ShelfCartridgeArtwork final : public QWidget {
    Q_OBJECT
public:
    enum class Game { solitaire, minesweeper };

    // 168 pixels of content plus 12 of padding each side; the hard shadow adds 2 below.
    static constexpr int casingWidth = 192;
    static constexpr int casingHeight = 168;
    static constexpr int shadowOffset = 2;

    explicit ShelfCartridgeArtwork(Game game, QWidget *parent = nullptr);

    [[nodiscard]] Game game() const { return m_game; }
    [[nodiscard]] QSize sizeHint() const override { return {casingWidth, casingHeight + shadowOffset}; }

    // Draws the cartridge with its casing's top-left corner at `origin`.
    static void paint(QPainter &painter, const PlenkPalette &palette, Game game, QPointF origin = {});
    // The window's rectangle relative to the casing's top-left corner.
    [[nodiscard]] static QRectF windowRect();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Game m_game;
    PlenkPalette m_palette;
};

} // namespace plenk
