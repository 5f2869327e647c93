#pragma once

#include "games/minesweeper/MinesweeperGame.h"

#include <QCborValue>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The one live Minesweeper game, kept under "plenk.minesweeper.session.v1" so it survives a
// restart. A stored game that cannot be read is left untouched: play is refused and nothing is
// saved until the player starts fresh, which first keeps a verified copy of the old value.
class MinesweeperSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinesweeperSession)
public:
    static inline const QString storageKey = QStringLiteral("plenk.minesweeper.session.v1");
    static inline const QString unreadableMessage = QStringLiteral(
        "This saved game can’t be opened by this version of Plenk. Your saved data has been left unchanged.");
    static inline const QString copyFailedMessage = QStringLiteral(
        "Your saved data changed, or Plenk couldn’t keep a copy. It has not been replaced. Close and reopen Plenk "
        "before trying again.");

    // Gives the order in which squares are tried as mines at the first reveal (tests only).
    using CandidateOrder = std::function<std::vector<qint64>(int squareCount)>;

    explicit MinesweeperSession(platform::UserDefaults &defaults, CandidateOrder candidateOrder = {},
                                QObject *parent = nullptr);

    [[nodiscard]] const MinesweeperGame &game() const { return m_game; }
    [[nodiscard]] const std::optional<QString> &recoveryMessage() const { return m_recoveryMessage; }

    bool reveal(qint64 index);
    bool toggleFlag(qint64 index);
    bool chord(qint64 index);
    void newGame(std::optional<MinesweeperDifficulty> difficulty = std::nullopt);
    bool startFresh();

Q_SIGNALS:
    void gameChanged();
    void recoveryMessageChanged();

private:
    void setGame(const MinesweeperGame &game);
    void setRecoveryMessage(std::optional<QString> message);
    void save();
    bool play(const std::function<bool(MinesweeperGame &)> &rule);

    platform::UserDefaults &m_defaults;
    CandidateOrder m_candidateOrder;
    MinesweeperGame m_game = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    std::optional<QString> m_recoveryMessage;
    QCborValue m_unreadableSave;
};

} // namespace plenk
