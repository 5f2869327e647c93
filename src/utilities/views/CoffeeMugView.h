#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

namespace plenk {

// The drawn mug of the coffee mug screen: a mug on its saucer, steaming while warm. Its body is
// always in the linen colours; the shadow and the steam follow the environment's palette.
class CoffeeMugView final : public QWidget {
    Q_OBJECT
public:
    explicit CoffeeMugView(bool isWarm = false, QWidget *parent = nullptr);

    [[nodiscard]] bool isWarm() const { return m_warm; }
    void setWarm(bool warm);

    // The mug is designed on a 240 by 240 square, scaled uniformly into `size` and centred.
    static void paint(QPainter &painter, QSizeF size, bool warm, const PlenkPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_warm;
    PlenkPalette m_palette;
};

} // namespace plenk
