/*
 * Lays out the full health screen and keeps it in step with the health service. The constructor
 * creates every label and tile without readings, fills them once from the current snapshot, and
 * then listens for changes. Pressing Refresh does not touch the labels directly: it asks the
 * service for a reading, and the texts change when the service signals a new snapshot. One method
 * rewrites all the texts, so title, time and tiles come from the same snapshot.
 */
#include "utilities/health/views/SystemModule.h"

#include "utilities/health/views/HealthViewParts.h"
#include "utilities/health/views/SystemHealthTexts.h"

#include "utilities/health/SystemHealthService.h"

#include "sound/SoundService.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"
#include "ui/views/RetroPanel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// The row has no parent yet; the page layout takes ownership when the row is added to it.
QHBoxLayout *tileRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    return row;
}

} // namespace

// The service and the sound player are held by reference and not owned, so both must outlive this
// widget.
SystemModule::SystemModule(SystemHealthService &health, SoundService &sound, QWidget *parent)
    : QWidget(parent)
    , m_health(health)
    , m_sound(sound)
{
    setObjectName(QStringLiteral("system.module"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);
    page->addWidget(new PageHeading(QStringLiteral("SYSTEM"), QStringLiteral("A little peace of mind."),
        QStringLiteral("Your computer, with room to breathe."), this));

    auto *panel = new RetroPanel(QStringLiteral("Your computer"), QStringLiteral("desktopcomputer"), this);
    panel->setObjectName(QStringLiteral("system.panel"));
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_summary = health::makeLabel(QString(), Role::cardTitle, PaletteRole::ink, panel, true);
    m_summary->setObjectName(QStringLiteral("system.summary"));
    m_summary->setAccessibleName(QStringLiteral("Computer status"));
    panel->addContent(m_summary);
    m_detail = health::makeLabel(QString(), Role::body, PaletteRole::mutedInk, panel, true);
    m_detail->setObjectName(QStringLiteral("system.detail"));
    panel->addContent(m_detail);

    auto *updatedRow = new QHBoxLayout;
    updatedRow->setContentsMargins(0, 0, 0, 0);
    updatedRow->setSpacing(16);
    m_updatedAt = health::makeLabel(QString(), Role::caption, PaletteRole::mutedInk, panel);
    m_updatedAt->setObjectName(QStringLiteral("system.updatedAt"));
    m_updatedAt->setAccessibleName(QStringLiteral("Last updated"));
    updatedRow->addWidget(m_updatedAt, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, keeping the time at the left and the button at the right.
    updatedRow->addStretch(1);
    m_refresh = new RetroButton(QStringLiteral("Refresh"), false, panel);
    m_refresh->setObjectName(QStringLiteral("system.refresh"));
    m_refresh->setSymbol(QStringLiteral("arrow.clockwise"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setAutoDefault(true); // Return presses it, as Space does
    // The cue first, then the reading; a refused cue still reads.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        m_sound.playInteractionCue(InteractionSound::buttonPress);
        m_health.refresh();
    });
    updatedRow->addWidget(m_refresh, 0, Qt::AlignVCenter);
    panel->contentLayout()->addLayout(updatedRow);
    page->addWidget(panel);

    // Each identifier becomes the object name of the tile's value label and the prefix for the
    // names of its other parts, so it has to stay unique on the screen.
    m_pressure = new health::ReadingTile(
        QStringLiteral("Memory pressure"), QStringLiteral("memorychip"), QStringLiteral("system.pressure"), this);
    m_storage = new health::ReadingTile(
        QStringLiteral("Storage available"), QStringLiteral("internaldrive"), QStringLiteral("system.storage"), this);
    m_battery = new health::ReadingTile(
        QStringLiteral("Battery"), QStringLiteral("battery.100percent"), QStringLiteral("system.battery"), this);
    m_load = new health::ReadingTile(
        QStringLiteral("System load"), QStringLiteral("cpu"), QStringLiteral("system.load"), this);
    m_uptime = new health::ReadingTile(
        QStringLiteral("Uptime"), QStringLiteral("clock"), QStringLiteral("system.uptime"), this);

    auto *first = tileRow();
    // Equal stretch gives both tiles the same share of the width. Top alignment lets a tile with
    // fewer lines keep its own height instead of growing to match its neighbour.
    first->addWidget(m_pressure, 1, Qt::AlignTop);
    first->addWidget(m_storage, 1, Qt::AlignTop);
    page->addLayout(first);
    auto *second = tileRow();
    second->addWidget(m_battery, 1, Qt::AlignTop);
    second->addWidget(m_load, 1, Qt::AlignTop);
    page->addLayout(second);
    page->addWidget(m_uptime);
    // Spare height collects below the last tile instead of spreading the rows apart.
    page->addStretch(1);

    // Fills the screen at once, since the signal reports only later changes. It has to follow the
    // creation of the labels and tiles, which it uses without null checks.
    refresh();
    connect(&m_health, &SystemHealthService::snapshotChanged, this, &SystemModule::refresh);
}

// Runs for the first fill and for each change the service signals. It rewrites every text without
// comparing old and new, so calling it again with the same snapshot does no harm.
void SystemModule::refresh()
{
    const SystemHealthSnapshot &snapshot = m_health.snapshot();
    m_summary->setText(snapshot.title);
    // The summary has a fixed accessible name, which stands in for the label's text. The text is
    // therefore repeated as the description, or assistive tools would announce only "Computer
    // status". The time label below needs the same.
    health::setAccessibleValue(m_summary, snapshot.title);
    m_detail->setText(snapshot.detail);
    const QString updated = health::updatedLine(snapshot.updatedAt);
    m_updatedAt->setText(updated);
    health::setAccessibleValue(m_updatedAt, updated);
    m_pressure->display(health::pressureTile(snapshot));
    m_storage->display(health::storageTile(snapshot));
    m_battery->display(health::batteryTile(snapshot));
    m_load->display(health::loadTile(snapshot));
    m_uptime->display(health::uptimeTile(snapshot));
}

} // namespace plenk
