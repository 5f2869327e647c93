#pragma once

#include "utilities/health/SystemHealthSnapshot.h"

#include "ui/views/RetroPanel.h"

#include <functional>

class QLabel;

namespace plenk {

class RetroButton;
class SymbolView;

// Home's "Your computer" card: a live dot, the reading's title and detail, and a button that
// opens the System screen through `openSystem` (the store's navigation, which plays its own cue).
// It shows the snapshot it is given; Home hands it each new one.
class SystemHealthCard final : public RetroPanel {
    Q_OBJECT
public:
    SystemHealthCard(const SystemHealthSnapshot &snapshot, std::function<void()> openSystem, QWidget *parent = nullptr);

    void setSnapshot(const SystemHealthSnapshot &snapshot);

private:
    std::function<void()> m_openSystem;
    SymbolView *m_liveDot;
    QLabel *m_title;
    QLabel *m_detail;
    RetroButton *m_open;
};

} // namespace plenk
