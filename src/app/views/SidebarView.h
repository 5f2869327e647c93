#pragma once

#include "app/PlenkModule.h"
#include "ui/PlenkPalette.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QVariantAnimation;
class QScrollArea;

namespace plenk {

class PlenkStore;

// One module row of the sidebar: symbol, title and, when it is the highlighted module, a dot.
// It draws its own keyboard focus (a 2-pixel accent border) instead of the style's ring.
class SidebarRow final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(PlenkModule module, QWidget *parent = nullptr);

    [[nodiscard]] PlenkModule module() const { return m_module; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Return on the focused row, with no modifier held; the sidebar decides whether it counts.
    void returnPressed(QKeyEvent *event);
    void gainedFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void animate(QVariantAnimation *animation, double target, int milliseconds);

    PlenkModule m_module;
    bool m_selected = false;
    bool m_hovered = false;
    PlenkPalette m_palette;
    bool m_reduceMotion = false;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_pressAnimation;
    double m_hoverProgress = 0; // 0: resting, 1: hovered
    double m_pressProgress = 0; // 0: resting, 1: pressed
};

// The navigation sidebar, 220 pixels wide, the same in the rail and in the drawer: the wordmark,
// the navigation groups in a scroll area, the Settings row pinned below them, the tagline and a
// decorative footer. Choosing a row goes through the store; the sidebar keeps no state but the
// row that has keyboard focus.
class SidebarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 220;

    // `consumeFocusRequest` answers whether a focus request is pending and consumes it;
    // `onChoose` runs after a row asked the store to select its module.
    SidebarView(PlenkStore &store, std::function<bool()> consumeFocusRequest, std::function<void(PlenkModule)> onChoose,
        QWidget *parent = nullptr);

    [[nodiscard]] SidebarRow *row(PlenkModule module) const { return m_rows.value(module); }
    [[nodiscard]] QScrollArea *navigationScroll() const { return m_scroll; }

    // Clicks and Return count only while this holds.
    [[nodiscard]] bool canNavigate() const;
    void choose(PlenkModule module);
    // Consumes a pending request and, when there was one, focuses the highlighted row.
    void applyFocusRequest();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildNavigationList();
    QWidget *buildTagline();
    SidebarRow *addRow(PlenkModule module, QWidget *parent);
    void showHighlight();
    void scrollTo(PlenkModule module, bool animated = false);

    PlenkStore &m_store;
    std::function<bool()> m_consumeFocusRequest;
    std::function<void(PlenkModule)> m_onChoose;
    QHash<PlenkModule, SidebarRow *> m_rows;
    QScrollArea *m_scroll = nullptr;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    PlenkModule m_highlighted;
    PlenkPalette m_palette;
};

} // namespace plenk
