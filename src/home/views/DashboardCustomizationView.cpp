/*
 * Builds the dialog in which Home cards are switched and reordered. The constructor makes one row
 * per customizable card and keeps its widgets in m_rows; arrangeRows() then places the rows in
 * m_list and runs again at layoutChanged. Clicks go one way, into DashboardLayout, and the order
 * is read back from it, so no click handler moves a row itself. The rows have to exist before
 * arrangeRows() runs for the first time.
 */
#include "home/views/DashboardCustomizationView.h"

#include "home/views/RoundedFrame.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/KitLayout.h"
#include "ui/views/Binding.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace plenk {

QString DashboardCustomizationView::title(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::focus:
        return QStringLiteral("Focus");
    case DashboardWidget::today:
        return QStringLiteral("Today");
    case DashboardWidget::sounds:
        return QStringLiteral("Sounds");
    case DashboardWidget::health:
        return QStringLiteral("Your computer");
    case DashboardWidget::note:
        return QStringLiteral("Quick note");
    case DashboardWidget::shelf:
        return QStringLiteral("App shelf");
    }
    // The switch has no default, so a compiler can warn when a new card lacks a title. Only a
    // value without a case gets here.
    return {};
}

QString DashboardCustomizationView::symbol(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::focus:
        return QStringLiteral("hourglass");
    case DashboardWidget::today:
        return QStringLiteral("calendar");
    case DashboardWidget::sounds:
        return QStringLiteral("waveform");
    case DashboardWidget::health:
        return QStringLiteral("desktopcomputer");
    case DashboardWidget::note:
        return QStringLiteral("note.text");
    case DashboardWidget::shelf:
        return QStringLiteral("square.grid.2x2");
    }
    return {};
}

DashboardCustomizationView::DashboardCustomizationView(DashboardLayout &layout, SoundService &sound, QWidget *parent)
    : QDialog(parent)
    , m_layout(layout)
    , m_sound(sound)
{
    setObjectName(QStringLiteral("dashboard.customize"));
    setWindowTitle(QStringLiteral("Customize Home"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    ui::bindNativePalette(this);
    // Starting from the current palette leaves the roles other than Window and WindowText as they
    // were. The size is set in the same callback because it depends on the environment too: 540
    // high when compact, otherwise 650.
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, environment.palette().casing);
        colours.setColor(QPalette::WindowText, environment.palette().ink);
        setPalette(colours);
        setFixedSize(sheetWidth, environment.isCompactLayout() ? compactHeight : regularHeight);
    });

    auto *sheet = ui::stack(24, this);
    sheet->setContentsMargins(28, 28, 28, 28);

    auto *heading = ui::stack(8);
    auto *title = ui::wrappedLabel(
        QStringLiteral("Make yourself at home."), PlenkTheme::FunctionalText::title, PaletteRole::ink, this);
    title->setObjectName(QStringLiteral("dashboard.title"));
    ui::markHeading(title);
    heading->addWidget(title);
    heading->addWidget(
        ui::wrappedLabel(QStringLiteral("Choose your cards and their order. We’ll keep everything neatly in place."),
            PlenkTheme::FunctionalText::body, PaletteRole::mutedInk, this));
    sheet->addLayout(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboard.widgetList"));
    scroll->setAccessibleName(QStringLiteral("Cards"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A permanent scroll bar keeps the rows equally wide whether or not they fit the height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport and the content both leave their background unpainted, so the dialog's own
    // colour shows between the rows.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_list = ui::stack(8, content);
    // makeRow() creates the widgets under content but does not put them in m_list; arrangeRows()
    // does that.
    for (DashboardWidget widget : m_layout.customizableWidgets())
        m_rows.insert(widget, makeRow(widget, content));
    // Takes the spare height below the rows. arrangeRows() inserts by index from 0, which keeps
    // this stretch last.
    m_list->addStretch(1);
    scroll->setWidget(content);
    sheet->addWidget(scroll, 1);

    auto *buttons = ui::row(8);
    auto *restore = new RetroButton(QStringLiteral("Restore layout"), false, this);
    restore->setObjectName(QStringLiteral("dashboard.reset"));
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over Return
    // while focused. Turning it off here and on the move buttons leaves Return to Done.
    restore->setAutoDefault(false);
    connect(restore, &QAbstractButton::clicked, this, [this] {
        m_sound.playInteractionSound(InteractionSound::buttonPress);
        m_layout.restoreDefaults();
    });
    auto *done = new RetroButton(QStringLiteral("Done"), true, this);
    done->setObjectName(QStringLiteral("dashboard.done"));
    done->setDefault(true);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(restore);
    buttons->addStretch(1);
    buttons->addWidget(done);
    sheet->addLayout(buttons);

    // The direct call gives the initial order, the connection the later ones.
    arrangeRows();
    connect(&m_layout, &DashboardLayout::layoutChanged, this, &DashboardCustomizationView::arrangeRows);
    done->setFocus();
}

// The returned Row holds plain pointers and owns nothing: the frame belongs to parent, and the
// toggle and both buttons belong to the frame.
DashboardCustomizationView::Row DashboardCustomizationView::makeRow(DashboardWidget widget, QWidget *parent)
{
    Row row;
    row.widget = new RoundedFrame(PaletteRole::panel, 12, parent);
    row.widget->setObjectName(rawValue(widget));
    auto *line = ui::row(12, row.widget);
    line->setContentsMargins(12, 12, 12, 12);

    auto *icon = new SymbolView(symbol(widget), PaletteRole::green, 20, row.widget);
    icon->setFixedWidth(44);
    line->addWidget(icon);

    const QString name = title(widget);
    row.toggle = new QCheckBox(name, row.widget);
    row.toggle->setObjectName(QStringLiteral("dashboard.toggle.") + rawValue(widget));
    ui::bindFont(row.toggle, PlenkTheme::FunctionalText::body);
    ui::bindNativePalette(row.toggle);
    // The getter asks the layout and the setter writes to it, so the check box is no second source
    // of truth. Both lambdas outlive this call and therefore copy widget.
    ui::bindToggle(
        row.toggle, &m_layout, &DashboardLayout::layoutChanged, [this, widget] { return m_layout.isEnabled(widget); },
        [this, widget](bool on) {
            m_sound.playInteractionSound(InteractionSound::toggle);
            m_layout.setEnabled(widget, on);
        });
    line->addWidget(row.toggle);
    line->addStretch(1);
    line->addSpacing(8);

    // Capturing by reference works because moveButton is called only inside makeRow(). The click
    // handler within it lives longer, so it copies widget and offset.
    const auto moveButton = [&](const QString &arrow, const QString &identifier, const QString &spoken, int offset) {
        auto *button = new RetroButton(QString(), false, row.widget);
        button->setSymbol(arrow);
        button->setAutoDefault(false);
        button->setObjectName(identifier + rawValue(widget));
        button->setAccessibleName(spoken);
        button->setToolTip(spoken);
        connect(button, &QAbstractButton::clicked, this, [this, widget, offset] {
            m_sound.playInteractionSound(InteractionSound::buttonPress);
            m_layout.move(widget, offset);
        });
        line->addWidget(button);
        return button;
    };
    row.up = moveButton(QStringLiteral("arrow.up"), QStringLiteral("dashboard.up."),
        QStringLiteral("Move ") + name + QStringLiteral(" earlier"), -1);
    row.down = moveButton(QStringLiteral("arrow.down"), QStringLiteral("dashboard.down."),
        QStringLiteral("Move ") + name + QStringLiteral(" later"), 1);
    return row;
}

void DashboardCustomizationView::arrangeRows()
{
    const QList<DashboardWidget> listed = m_layout.customizableWidgets();
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // For an unknown card value() returns a Row of null pointers, so customizableWidgets()
        // must list only cards that got a row in the constructor. Binding the result to a const
        // reference keeps the temporary alive for this pass.
        const Row &row = m_rows.value(listed.at(i));
        // After step i, positions 0 to i hold their final rows. Going from A, B, C to B, A, C,
        // step 0 takes B out and inserts it at 0; the later steps put A and C back in place. On
        // the first run the rows are not in m_list yet, so there is nothing to remove.
        m_list->removeWidget(row.widget);
        m_list->insertWidget(int(i), row.widget);
        // The first row cannot go earlier, nor the last one later. Of three rows, i = 2 gives 2 +
        // 1 < 3, which is false, so its down button is off. A single row has both off.
        row.up->setEnabled(i > 0);
        row.down->setEnabled(i + 1 < listed.size());
    }
    // Tab follows the shown order.
    for (qsizetype i = 1; i < listed.size(); ++i)
        QWidget::setTabOrder(m_rows.value(listed.at(i - 1)).down, m_rows.value(listed.at(i)).toggle);
}

} // namespace plenk
