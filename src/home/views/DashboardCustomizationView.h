#pragma once

#include "home/DashboardLayout.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QVBoxLayout;

namespace plenk {

class RetroButton;
class SoundService;

// The card chooser: a window-modal sheet that switches Home cards on and off, changes their order
// and restores the default layout. It keeps no state: every row reads and changes the layout,
// and each edit plays its cue first. Done, Return and Escape close it without a cue; the
// presenter decides what closing means (Home plays panelClose).
class DashboardCustomizationView final : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 540;
    static constexpr int compactHeight = 540;
    static constexpr int regularHeight = 650;

    // The height follows the compact-layout flag of the parent's environment.
    DashboardCustomizationView(DashboardLayout &layout, SoundService &sound, QWidget *parent = nullptr);

    // The chooser's title of a card ("Your computer" for health).
    [[nodiscard]] static QString title(DashboardWidget widget);
    [[nodiscard]] static QString symbol(DashboardWidget widget);

private:
    struct Row {
        QWidget *widget = nullptr;
        QCheckBox *toggle = nullptr;
        RetroButton *up = nullptr;
        RetroButton *down = nullptr;
    };

    Row makeRow(DashboardWidget widget, QWidget *parent);
    // Puts the rows in the layout's order and recomputes the ends' disabled buttons.
    void arrangeRows();

    DashboardLayout &m_layout;
    SoundService &m_sound;
    QVBoxLayout *m_list = nullptr;
    QHash<DashboardWidget, Row> m_rows;
};

} // namespace plenk
