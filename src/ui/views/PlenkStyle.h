#pragma once

#include <QProxyStyle>

namespace plenk::ui {

// The desktop's own widget style with one change: the menu bar's overflow button draws its
// chevron itself. Qt's stock icon is a PNG, and reading it loads every image format plugin (with
// the TIFF, WebP and SVG libraries behind them) while the first window is still being built.
class PlenkStyle final : public QProxyStyle {
public:
    PlenkStyle() = default;

    [[nodiscard]] QIcon standardIcon(
        StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const override;
};

} // namespace plenk::ui
