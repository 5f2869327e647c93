#pragma once

#include <QWidget>

class QLabel;

namespace plenk {

class RetroButton;
class SoundService;
class SystemHealthService;

namespace health {
class ReadingTile;
}

// The System screen: a heading, the current reading's title and detail with its time and a
// Refresh button, then five reading tiles. It keeps no state: every text follows the service's
// snapshot, and Refresh plays its cue and takes one reading.
class SystemModule final : public QWidget {
    Q_OBJECT
public:
    SystemModule(SystemHealthService &health, SoundService &sound, QWidget *parent = nullptr);

private:
    void refresh();

    SystemHealthService &m_health;
    SoundService &m_sound;
    QLabel *m_summary = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_updatedAt = nullptr;
    RetroButton *m_refresh = nullptr;
    health::ReadingTile *m_pressure = nullptr;
    health::ReadingTile *m_storage = nullptr;
    health::ReadingTile *m_battery = nullptr;
    health::ReadingTile *m_load = nullptr;
    health::ReadingTile *m_uptime = nullptr;
};

} // namespace plenk
