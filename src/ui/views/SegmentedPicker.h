#pragma once

#include "ui/PlenkPalette.h"

#include <QAbstractButton>

class QHBoxLayout;

namespace plenk {

// A segmented picker: segments side by side on a rounded panel-coloured ground, the chosen one on
// the accent. Each segment is a checkable button, so a click, Space and an assistive tool's
// Toggle all choose it; the caller binds each to its model (ui::bindToggle).
class SegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(QWidget *parent = nullptr);

    // Adds a segment labelled `text` (also its accessible name), named `objectName`.
    QAbstractButton *addSegment(const QString &text, const QString &objectName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_layout;
    PlenkPalette m_palette;
};

} // namespace plenk
