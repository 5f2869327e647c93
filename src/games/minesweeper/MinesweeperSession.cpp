#include "games/minesweeper/MinesweeperSession.h"

#include "games/common/PreserveUnreadableSave.h"
#include "games/minesweeper/MinesweeperSave.h"
#include "platform/UserDefaults.h"

namespace plenk {

MinesweeperSession::MinesweeperSession(platform::UserDefaults &defaults, CandidateOrder candidateOrder,
                                       QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_candidateOrder(std::move(candidateOrder))
{
    const QCborValue stored = m_defaults.value(storageKey);
    if (stored.isUndefined()) {
        save(); // the key exists from the first launch on
        return;
    }
    std::optional<MinesweeperGame> game;
    if (stored.isByteArray())
        game = decodeMinesweeperSave(stored.toByteArray());
    if (game) {
        m_game = *game;
        return;
    }
    m_unreadableSave = stored;
    m_recoveryMessage = unreadableMessage;
}

void MinesweeperSession::setGame(const MinesweeperGame &game)
{
    if (game == m_game)
        return;
    m_game = game;
    Q_EMIT gameChanged();
}

void MinesweeperSession::setRecoveryMessage(std::optional<QString> message)
{
    if (message == m_recoveryMessage)
        return;
    m_recoveryMessage = std::move(message);
    Q_EMIT recoveryMessageChanged();
}

void MinesweeperSession::save()
{
    if (m_recoveryMessage)
        return;
    m_defaults.setValue(storageKey, QCborValue(encodeMinesweeperSave(m_game)));
}

bool MinesweeperSession::play(const std::function<bool(MinesweeperGame &)> &rule)
{
    if (m_recoveryMessage)
        return false;
    MinesweeperGame copy = m_game;
    if (!rule(copy))
        return false;
    setGame(copy);
    save();
    return true;
}

bool MinesweeperSession::reveal(qint64 index)
{
    return play([this, index](MinesweeperGame &game) {
        std::optional<std::vector<qint64>> candidates;
        const bool onBoard = index >= 0 && index < qint64(game.cells.size());
        if (game.phase == MinesweeperPhase::ready && onBoard && !game.cells[size_t(index)].isFlagged
            && m_candidateOrder)
            candidates = m_candidateOrder(int(game.cells.size()));
        return game.reveal(index, candidates);
    });
}

bool MinesweeperSession::toggleFlag(qint64 index)
{
    return play([index](MinesweeperGame &game) { return game.toggleFlag(index); });
}

bool MinesweeperSession::chord(qint64 index)
{
    return play([index](MinesweeperGame &game) { return game.chord(index); });
}

void MinesweeperSession::newGame(std::optional<MinesweeperDifficulty> difficulty)
{
    if (m_recoveryMessage)
        return;
    setGame(MinesweeperGame::newBoard(difficulty.value_or(m_game.difficulty)));
    save(); // written even when the new board equals the old one
}

bool MinesweeperSession::startFresh()
{
    if (!m_recoveryMessage || m_unreadableSave.isUndefined())
        return false;
    if (!preserveUnreadableSave(m_unreadableSave, m_defaults, storageKey)) {
        setRecoveryMessage(copyFailedMessage);
        return false;
    }
    m_unreadableSave = QCborValue();
    setRecoveryMessage(std::nullopt);
    setGame(MinesweeperGame::newBoard(m_game.difficulty));
    save();
    return true;
}

} // namespace plenk
