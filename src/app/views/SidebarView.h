#pragma once

#include "ui/PlenkModule.h"
#include "ui/PlenkPalette.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QVariantAnimation;
class QScrollArea;

namespace plenk {

class PlenkStore;
class SidebarRow;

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
