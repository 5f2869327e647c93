#pragma once

#include "games/minesweeper/views/MinesweeperTexts.h"

#include "games/minesweeper/MinesweeperGame.h"
#include "sound/InteractionSound.h"

#include "ui/views/GameSaveRecoveryPanel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLabel;
class QMenu;
#include <QMessageBox>

namespace plenk {

class GameSaveRecoveryPanel;
class MinesweeperBoardArea;
class MinesweeperCellButton;
class MinesweeperFaceView;
class MinesweeperSession;
class SoundService;
class ThemedLabel;

// The Minesweeper screen. It turns clicks, keys and assistive actions into the session's rules,
// picks the cue and the one line of guidance from each outcome, and tells assistive tools what
// every square is. Its own state (mode, guidance, a pending size, the dialog, the rules
// reminder) starts afresh each time the screen is built. `back` opens the App shelf.
class MinesweeperModule final : public QWidget {
    Q_OBJECT
public:
    MinesweeperModule(
        MinesweeperSession &session, SoundService &sound, std::function<void()> back, QWidget *parent = nullptr);
    ~MinesweeperModule() override;

    [[nodiscard]] MinesweeperInputMode mode() const { return m_mode; }
    [[nodiscard]] const std::optional<QString> &guidance() const { return m_guidance; }
    [[nodiscard]] std::optional<MinesweeperDifficulty> pendingDifficulty() const { return m_pendingDifficulty; }
    [[nodiscard]] double boardWidth() const { return m_boardWidth; }
    [[nodiscard]] int cellSide() const;
    [[nodiscard]] MinesweeperCellButton *cellButton(qint64 index) const;
    // The open new-game dialog, if any.
    [[nodiscard]] QMessageBox *newGameConfirmation() const { return m_confirmation; }
    // The menu a secondary click on square `index` shows (empty when it offers nothing); the
    // caller owns it.
    [[nodiscard]] QMenu *makeCellMenu(qint64 index, QWidget *parent);

    // The screen's operations, as the controls run them.
    void primaryClick(qint64 index);
    void flagAction(qint64 index);
    void chordAction(qint64 index);
    void requestNewGame(std::optional<MinesweeperDifficulty> difficulty);
    void setMode(MinesweeperInputMode mode);
    void setShowsRules(bool shows);

private:
    friend class MinesweeperBoardArea;

    QWidget *buildHeader();
    QWidget *buildControls();
    QWidget *buildStatus();
    QWidget *buildRules();
    void rebuildCells();
    void startNewGame(std::optional<MinesweeperDifficulty> difficulty);
    void startFresh();
    void finish(bool flagAction);
    void play(InteractionSound cue);
    void setGuidance(std::optional<QString> guidance);
    void measureBoard(double width);
    void moveFocus(qint64 from, int rowStep, int columnStep);
    void refresh();
    void refreshRecovery();
    void refreshStatus();
    void refreshCells();

    MinesweeperSession &m_session;
    SoundService &m_sound;
    std::function<void()> m_back;

    MinesweeperInputMode m_mode = MinesweeperInputMode::reveal;
    double m_boardWidth = 560;
    std::optional<QString> m_guidance;
    std::optional<MinesweeperDifficulty> m_pendingDifficulty;
    QPointer<QMessageBox> m_confirmation;
    bool m_showsRules = false;

    QWidget *m_controls = nullptr;
    QBoxLayout *m_controlsLayout = nullptr;
    QWidget *m_newGameGroup = nullptr;
    QWidget *m_modeSwitch = nullptr;
    QComboBox *m_difficulty = nullptr;
    std::vector<std::function<void()>> m_modeRefreshes;
    std::vector<QAbstractButton *> m_modeButtons;
    QWidget *m_status = nullptr;
    MinesweeperFaceView *m_face = nullptr;
    ThemedLabel *m_statusTitle = nullptr;
    ThemedLabel *m_guidanceLine = nullptr;
    ThemedLabel *m_remaining = nullptr;
    ThemedLabel *m_mineTotal = nullptr;
    ThemedLabel *m_progress = nullptr;
    MinesweeperBoardArea *m_board = nullptr;
    QWidget *m_rules = nullptr;
    QAbstractButton *m_rulesToggle = nullptr;
    std::function<void()> m_rulesRefresh;
    QWidget *m_rulesContent = nullptr;
    QPointer<GameSaveRecoveryPanel> m_recovery;
    QBoxLayout *m_page = nullptr;
    std::vector<MinesweeperCellButton *> m_cells;
    MinesweeperDifficulty m_cellsDifficulty = MinesweeperDifficulty::little;
};

} // namespace plenk
