#include "games/minesweeper/views/MinesweeperCellButton.h"

#include "games/minesweeper/views/MinesweeperDrawing.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace plenk {

MinesweeperCellButton::MinesweeperCellButton(qint64 index, QWidget *parent)
    : QAbstractButton(parent)
    , m_index(index)
{
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("minesweeper.cell.") + QString::number(index));
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

void MinesweeperCellButton::setTile(const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded)
{
    if (cell == m_cell && phase == m_phase && isExploded == m_exploded)
        return;
    m_cell = cell;
    m_phase = phase;
    m_exploded = isExploded;
    update();
}

void MinesweeperCellButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawMinesweeperTile(painter, m_cell, m_phase, m_exploded, width(), height());
    const double side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    if (isEnabled() && isDown()) {
        // A brightness change of -0.04: every channel loses about 10 of 255 inside the tile.
        QPainterPath shape;
        shape.addRoundedRect(square, side * 0.1, side * 0.1);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillPath(shape, QColor(10, 10, 10));
        painter.restore();
    }
    if (isEnabled() && (m_hovered || hasFocus())) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        strokeRoundedRectInside(painter, square, 3, m_palette.green, 2);
    }
}

void MinesweeperCellButton::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey
        = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        Q_EMIT menuRequested(rect().center());
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            Q_EMIT moveRequested(0, -1);
            return;
        case Qt::Key_Right:
            Q_EMIT moveRequested(0, 1);
            return;
        case Qt::Key_Up:
            Q_EMIT moveRequested(-1, 0);
            return;
        case Qt::Key_Down:
            Q_EMIT moveRequested(1, 0);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        default:
            break;
        }
    }
    QAbstractButton::keyPressEvent(event);
}

void MinesweeperCellButton::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT menuRequested(event->pos());
    event->accept();
}

void MinesweeperCellButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MinesweeperCellButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MinesweeperCellButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace plenk
