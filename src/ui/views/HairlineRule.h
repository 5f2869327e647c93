#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

namespace plenk::ui {

// A 1-pixel rule in the palette's line colour, between rows or beside a rail. Decorative.
class HairlineRule final : public QWidget {
public:
    explicit HairlineRule(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace plenk::ui
